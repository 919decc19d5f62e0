#pragma once

#include "environment.h"

#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QGridLayout;
class QLabel;

namespace velmora::store {
class Recorder;
struct BettingRow;
} // namespace velmora::store

namespace velmora::machine {
class ModelTrainer;
} // namespace velmora::machine

namespace velmora::ui {

// The betting game's part of the statistics window: per group of recorded
// betting games, the betting estimate in bits per letter with its two-stage
// bootstrap interval, beside people's U and L of the guessing games on the
// same letters. Hidden while the record holds no bets. Read from the
// record's thread at each refresh.
class BettingSection : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::size_t kColumnCount = 7;
    struct RowTexts;

    BettingSection(Environment environment, store::Recorder *recorder, QWidget *parent = nullptr);

    void refresh();
    // The machine's trainer and the built-in texts: from then on each
    // refresh shows the machine's bits per letter on the letters bet on,
    // scored on the background pool.
    void setMachine(std::shared_ptr<machine::ModelTrainer> trainer,
                    std::map<QString, std::u32string> builtInTexts);
    // The text of the figure called `name` (e.g. "bettingAllEstimate"), for
    // tests.
    QString figure(const QString &name) const;

signals:
    // The record's bets have been read and shown.
    void figuresChanged();

private:
    void show(const std::vector<RowTexts> &rows);

    Environment m_environment;
    store::Recorder *m_recorder;
    QGridLayout *m_grid = nullptr;
    // The headings, made with the first rows; a row's name and figures.
    std::vector<QLabel *> m_headings;
    struct RowLabels
    {
        QLabel *name = nullptr;
        std::array<QLabel *, kColumnCount> values{};
    };
    std::vector<RowLabels> m_rows;
    std::shared_ptr<machine::ModelTrainer> m_trainer;
    std::shared_ptr<const std::map<QString, std::u32string>> m_builtInTexts;
    bool m_reading = false;
    bool m_readAgain = false;
};

} // namespace velmora::ui
