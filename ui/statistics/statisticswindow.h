#pragma once

#include "environment.h"
#include "statisticspanel.h"
#include "velmora/statistics.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBarSet;
class QChart;
class QChartView;
class QGridLayout;
class QLabel;
class QLineSeries;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QValueAxis;

namespace velmora {
class Game;
namespace store {
class Record;
class Recorder;
class Store;
struct GameCounts;
} // namespace store
namespace server {
class ServerLink;
}
} // namespace velmora

namespace velmora::ui {

class FigureGrid;
struct RecordFigures;

// "Στατιστικά": both bounds on the entropy with their intervals for this
// game, for every recorded game and per text, the number of distinct texts
// played and both bounds pooled per passage set, a chart of the bounds after
// each letter of this game, a chart of the shares q_k beside those of all
// games, and the export of the record as CSV.
//
// Figures for this game come from the engine's game; those of all games
// from the recorder's store (none when nothing is recorded). Intervals over
// many games are computed on a worker thread and appear when ready.
class StatisticsWindow : public QWidget, public StatisticsPanel
{
    Q_OBJECT
public:
    StatisticsWindow(Environment environment, const Game &game, store::Recorder *recorder,
                     QWidget *parent = nullptr);
    ~StatisticsWindow() override;

    // Adds the section of the class on the shared server, and the class's
    // q_k to the chart.
    void setServerLink(server::ServerLink *link);
    class ServerSection *serverSection() const { return m_server; }
    class MachineSection *machineSection() const { return m_machine; }
    class BettingSection *bettingSection() const { return m_betting; }
    class StatisticsSaving *saving() const { return m_saving; }

    // Where "Εξαγωγή…" writes; asks with a file dialog unless replaced.
    void setExportFileChooser(std::function<QString()> chooser);

    // The text of a figure by its object name, e.g. "allUpper", for tests.
    QString figure(const QString &name) const;
    QChartView *boundsChart() const { return m_boundsView; }
    QChartView *sharesChart() const { return m_sharesView; }
    // True while intervals over games are being computed.
    bool intervalsPending() const { return m_pending > 0; }
    // True while the record is being read for the figures of all games.
    bool recordPending() const { return m_reading; }

    QWidget *widget() override { return this; }
    // Placed on the screen and made no larger than its free area when
    // shown; the scroll area reaches what is cut off.
    void setVisible(bool visible) override;

public slots:
    void showStatistics() override;
    void refreshIfVisible() override;
    void exportRecord();

signals:
    // The figures of the recorded games have been shown (U and L; the
    // intervals over games follow).
    void recordShown();
    // The intervals over games have been shown.
    void intervalsReady();
    // The export chosen last has been written, or its failure told.
    void exportFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildControls();
    QSize preferredSize() const;
    void fitToScreen();
    QGridLayout *buildTable();
    QChartView *buildBoundsChart();
    QChartView *buildSharesChart();
    void refresh();
    void readRecord();
    void showRecord(RecordFigures recorded);
    void refreshCharts(const std::vector<Bounds> &series, const PressCounts &game,
                       const PressCounts &all);
    QString number(long double value) const;
    void showClassCounts(const PressCounts &counts);
    // On the record's thread: writes the export to `path`; the failure in
    // words, or nothing.
    static QString writeExport(store::Record &record, const QString &path);
    void showMachineInCharts();

    Environment m_environment;
    const Game &m_game;
    store::Recorder *m_recorder;
    std::function<QString()> m_chooseExportFile;
    std::unique_ptr<FigureGrid> m_table; // this game's row, then the record's
    QScrollArea *m_scrollArea = nullptr;
    QVBoxLayout *m_content = nullptr; // the layout of what scrolls
    QLabel *m_note = nullptr;
    QLabel *m_passageSets = nullptr;
    QPushButton *m_export = nullptr;
    QChartView *m_boundsView = nullptr;
    QChartView *m_sharesView = nullptr;
    QLineSeries *m_upperSeries = nullptr;
    QLineSeries *m_lowerSeries = nullptr;
    QValueAxis *m_boundsX = nullptr;
    QBarSet *m_gameShares = nullptr;
    QBarSet *m_allShares = nullptr;
    QValueAxis *m_sharesY = nullptr;
    class ServerSection *m_server = nullptr;
    class MachineSection *m_machine = nullptr;
    class BettingSection *m_betting = nullptr;
    class StatisticsSaving *m_saving = nullptr;
    QLineSeries *m_machineUpperSeries = nullptr;
    QLineSeries *m_machineLowerSeries = nullptr;
    QBarSet *m_machineShares = nullptr;
    // What the charts show of the machine.
    std::vector<Bounds> m_shownMachineSeries;
    std::optional<PressCounts> m_shownMachineAll;
    QBarSet *m_classShares = nullptr;
    std::optional<PressCounts> m_classCounts;
    // What the charts show now, to redraw them when the class's counts come.
    std::vector<Bounds> m_shownSeries;
    PressCounts m_shownGame{};
    PressCounts m_shownAll{};
    int m_generation = 0;
    int m_pending = 0;
    bool m_reading = false;
    bool m_readAgain = false;
    std::uint64_t m_readFrom = 0; // what the record had been handed at the read
};

} // namespace velmora::ui
