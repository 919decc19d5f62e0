#pragma once

#include "environment.h"

#include <QWidget>

#include <map>
#include <memory>
#include <string>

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
    BettingSection(Environment environment, store::Recorder *recorder, QWidget *parent = nullptr);

    void refresh();
    // The machine's trainer and the built-in texts: from then on each
    // refresh shows the machine's bits per letter on the letters bet on,
    // scored on the background pool.
    void setMachine(std::shared_ptr<machine::ModelTrainer> trainer,
                    std::map<QString, std::u32string> builtInTexts);
    // The text of the figure called `name` (e.g. "bettingAllEstimate").
    QString figure(const QString &name) const;

signals:
    // The record's bets have been read and shown.
    void figuresChanged();

private:
    void show(const std::vector<store::BettingRow> &rows);

    Environment m_environment;
    store::Recorder *m_recorder;
    QGridLayout *m_grid = nullptr;
    std::map<QString, QLabel *> m_figures;
    std::shared_ptr<machine::ModelTrainer> m_trainer;
    std::shared_ptr<const std::map<QString, std::u32string>> m_builtInTexts;
    bool m_reading = false;
    bool m_readAgain = false;
};

} // namespace velmora::ui
