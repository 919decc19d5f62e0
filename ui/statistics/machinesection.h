#pragma once

#include "environment.h"
#include "velmora/charactermodel.h"
#include "velmora/contextlength.h"
#include "velmora/machinegame.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QChartView;
class QGridLayout;
class QTimer;
class QLabel;
class QLineSeries;
class QProgressBar;

namespace velmora {
class Game;
namespace store {
class Recorder;
struct PlayedGame;
} // namespace store
namespace machine {
class ModelTrainer;
struct ScoredGame;
} // namespace machine
} // namespace velmora

namespace velmora::ui {

class FigureGrid;
struct MachineGameRow;
struct MachineRows;

// The machine's part of the statistics window: a character model trained on
// the built-in texts, the passages in use and the corpus plays the same
// letters as the people. Its rows (this game, all games, each text) give U,
// L and the cross-entropy with their intervals, with the size of its
// training; a table and a chart give people's and the machine's bounds by
// the number of letters known before the guess; after a finished game one
// line sets the player against the machine.
//
// The model is trained, and the record's games scored, on worker threads:
// the windows' thread only shows the results.
class MachineSection : public QWidget
{
    Q_OBJECT
public:
    MachineSection(Environment environment, const Game &game, store::Recorder *recorder,
                   QWidget *parent = nullptr);
    ~MachineSection() override;

    // Shows this game at once, and the record's games when scored: read
    // again when the record is marked stale, and when a game begins or
    // ends, not at every letter, since reading every guess of a large
    // record takes the record's thread a while.
    void refresh();
    void markRecordStale() { m_recordStale = true; }

    // The text of a figure by its object name, e.g. "machineAllUpper", for
    // tests.
    QString figure(const QString &name) const;
    // Plays the class's games (read from the server) once the model is
    // trained, off the windows' thread; answered by classScored.
    void scoreClass(std::shared_ptr<const std::vector<store::PlayedGame>> games);
    QChartView *contextChart() const { return m_contextView; }
    // True while the model is trained or the record scored.
    bool pending() const
    {
        return m_training || m_scoring > 0 || m_reading || m_gameScoring || m_showing;
    }
    // The machine's bounds after each letter of this game, and its counts
    // over all games, for the window's charts.
    const std::vector<Bounds> &gameSeries() const { return m_gameSeries; }
    const PressCounts &allCounts() const { return m_allCounts; }
    // The trainer of the machine's models, null until trained, and the
    // built-in texts by key, for other sections that score texts.
    std::shared_ptr<machine::ModelTrainer> trainer() const;
    std::map<QString, std::u32string> builtInTexts() const;

signals:
    // The model is trained: trainer() gives it.
    void machineTrained();
    // New figures are shown (this game's, or the record's).
    void figuresChanged();
    // The rows of the record's groups have been scored and shown.
    void rowsScored();
    // The record's games have been scored and shown, the table and the
    // chart by letters known too.
    void recordScored();
    // The machine's figures over the class's games.
    void classScored(const velmora::MachineFigures &figures);

private:
    struct Trained;

    void buildControls();
    void train();
    void showGame();
    void showGameRow(const MachineGameRow &scored);
    void readRecord();
    // Shows the record's figures a few at a time, then the chart.
    void showScored(std::shared_ptr<const MachineRows> scored, int generation);
    void showStep(int generation);
    // The second stage: the table and the chart by letters known.
    void scoreByContext(std::shared_ptr<const std::vector<store::PlayedGame>> games,
                        std::shared_ptr<const std::vector<machine::ScoredGame>> machine,
                        int generation);
    void scoreClassNow();
    // "εκπαίδευση: N γράμματα", of the model that scored what is shown,
    // the corpus it read and, when it read little, a note saying so.
    void showTrainingSize(std::int64_t letters);
    // The rows of the record's passage sets, made as they first come.
    void showSetRows(const std::vector<QString> &names);
    // The bar shows while the model trains or the record is played.
    std::function<void(double)> progressReporter() const;
    void startProgress();
    void updateProgress();

    Environment m_environment;
    const Game &m_game;
    store::Recorder *m_recorder;
    std::shared_ptr<const Trained> m_trained;
    // This game's row, the record's groups, then its passage sets.
    std::unique_ptr<FigureGrid> m_rows;
    std::unique_ptr<FigureGrid> m_context; // by the number of letters known
    QLabel *m_trainingSize = nullptr;
    QLabel *m_trainingSource = nullptr;
    QLabel *m_littleRead = nullptr;
    QTimer *m_progressTimer = nullptr;
    std::shared_ptr<std::atomic<int>> m_progressShare = std::make_shared<std::atomic<int>>(0);
    std::int64_t m_trainingLetters = -1;
    QProgressBar *m_progress = nullptr;
    QLabel *m_versus = nullptr;
    QChartView *m_contextView = nullptr;
    std::array<QLineSeries *, 4> m_contextSeries{};
    std::vector<Bounds> m_gameSeries;
    PressCounts m_allCounts{};
    std::shared_ptr<const MachineRows> m_showing; // the record's figures being shown
    int m_showingGeneration = 0;
    std::size_t m_shownRows = 0;
    std::shared_ptr<const std::vector<store::PlayedGame>> m_classGames; // waiting to be scored
    // The texts known whole: those trained on and the record's, once read.
    std::shared_ptr<const std::map<QString, std::u32string>> m_wholeTexts;
    bool m_classScoring = false;
    bool m_gameScoring = false;
    bool m_gameAgain = false;
    int m_generation = 0;
    int m_scoring = 0;
    bool m_training = false;
    bool m_reading = false;
    bool m_readAgain = false;
    bool m_recordStale = true;
};

} // namespace velmora::ui
