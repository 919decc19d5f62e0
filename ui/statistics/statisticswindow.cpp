/*
 * Shows the figures of the current game and of the recorded games in a table and two charts, with
 * sections for the machine, the bets and the shared server. refresh() takes this game straight
 * from the engine and asks the recorder for the rest, which arrives later in showRecord(); the
 * intervals over games follow from a worker thread. Because these parts arrive apart,
 * refreshCharts() remembers what it last drew, and its callers pass that back for the parts they
 * have no news of. Work on other threads hands over finished values and leaves the widgets to the
 * window's thread.
 */
#include "statisticswindow.h"
#include "backgroundpool.h"
#include "bettingsection.h"
#include "csv.h"
#include "figuregrid.h"
#include "figurelabel.h"
#include "figuretext.h"
#include "machinesection.h"
#include "placement.h"
#include "poolparallel.h"
#include "recorder.h"
#include "recordfigures.h"
#include "serversection.h"
#include "statisticssaving.h"
#include "velmora/game.h"
#include "velmora/groupinterval.h"
#include "velmora/textgroups.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStandardPaths>
#include <QToolButton>
#include <QValueAxis>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace velmora::ui {

namespace {

// About 4.64 bits, the least height of the bounds chart's axis; refreshCharts() raises it when a
// bound lies higher.
const long double kMaxBits = std::log2(25.0L);

// The rows of the table: what each one covers, its caption and the prefix
// of its figures' object names; this game's row, then the record's groups
// in the order of RecordFigures.
struct Row
{
    const char16_t *caption;
    const char *prefix;
};
// Row 0 is filled by refresh(), the others by showRecord(), which puts entry i of the record's
// rows into row i + 1; a row added or moved here must move in RecordFigures too.
constexpr std::array<Row, 5> kRows{{
        {u"Αυτό το παιχνίδι", "game"},
        {u"Όλα τα παιχνίδια", "all"},
        {u"Κείμενο 0", "text0"},
        {u"Κείμενο 1", "text1"},
        {u"Κείμενο 2", "text2"},
}};
constexpr std::size_t kGameRow = 0;
// The place of "Interval" in kColumns, where showRecord() puts the late results; it must follow
// when columns move.
constexpr std::size_t kIntervalColumn = 4;

constexpr std::array<FigureColumn, 5> kColumns{{
        {u"Παιχνίδια", "Games", kWidestCount},
        {u"Γράμματα", "Letters", kWidestCount},
        {u"Άνω όριο U", "Upper", kWidestFigure},
        {u"Κάτω όριο L", "Lower", kWidestFigure},
        {u"Διάστημα 95% του U", "Interval", kWidestInterval},
}};

} // namespace

StatisticsWindow::StatisticsWindow(Environment environment, const Game &game,
                                   store::Recorder *recorder, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_environment(std::move(environment)),
      m_game(game),
      m_recorder(recorder)
{
    setObjectName(QStringLiteral("StatisticsWindow"));
    setWindowTitle(QStringLiteral("Στατιστικά"));
    m_chooseExportFile = [this] {
        return QFileDialog::getSaveFileName(
                this, QStringLiteral("Εξαγωγή"),
                QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                        .filePath(QStringLiteral("velmora.csv")),
                QStringLiteral("CSV (*.csv)"));
    };
    // The record is read on its own thread while the window is built.
    if (m_recorder)
        readRecord();
    // The answer to the read above ends in showRecord(), which fills widgets made here, so it must
    // not be delivered before this is done. The size comes after, since preferredSize() asks the
    // scroll area's content.
    buildControls();
    resize(preferredSize());
}

// Defined here, where FigureGrid is a complete type, as the owning pointer m_table needs for
// deleting it.
StatisticsWindow::~StatisticsWindow() = default;

void StatisticsWindow::setExportFileChooser(std::function<QString()> chooser)
{
    m_chooseExportFile = std::move(chooser);
}

void StatisticsWindow::buildControls()
{
    // Everything scrolls inside the window, so that the window can be made
    // as small as the screen and its scroll bars still reach every control.
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("statisticsScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("statisticsContent"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scrollArea);
    auto *layout = new QVBoxLayout(content);
    m_content = layout;
    layout->addLayout(buildTable());
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    layout->addWidget(m_note);
    m_passageSets = new QLabel(this);
    m_passageSets->setObjectName(QStringLiteral("passageSets"));
    m_passageSets->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_passageSets);
    // The machine on the same letters, and the bounds by letters known.
    m_machine = new MachineSection(m_environment, m_game, m_recorder, this);
    layout->addWidget(m_machine);
    connect(m_machine, &MachineSection::figuresChanged, this,
            &StatisticsWindow::showMachineInCharts);
    // The betting game's figures, when the record holds bets.
    m_betting = new BettingSection(m_environment, m_recorder, this);
    layout->addWidget(m_betting);
    // Connected only now that m_betting exists, as the slot uses it. The trained machine and its
    // texts pass from one section to the other through this window.
    connect(m_machine, &MachineSection::machineTrained, this,
            [this] { m_betting->setMachine(m_machine->trainer(), m_machine->builtInTexts()); });

    auto *charts = new QHBoxLayout;
    charts->addWidget(buildBoundsChart());
    charts->addWidget(buildSharesChart());
    layout->addLayout(charts, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // The statistics as PDF, each chart as an image.
    m_saving = new StatisticsSaving(m_environment, this);
    m_saving->addChart(QStringLiteral("Γράφημα ορίων"), m_boundsView);
    m_saving->addChart(QStringLiteral("Γράφημα μεριδίων q_k"), m_sharesView);
    m_saving->addChart(QStringLiteral("Γράφημα ανά γνωστά γράμματα"), m_machine->contextChart());
    buttons->addWidget(m_saving->button());
    m_export = new QPushButton(QStringLiteral("Εξαγωγή…"), this);
    m_export->setObjectName(QStringLiteral("exportButton"));
    connect(m_export, &QPushButton::clicked, this, &StatisticsWindow::exportRecord);
    buttons->addWidget(m_export);
    layout->addLayout(buttons);
    m_scrollArea->setWidget(content);
}

// Works only after buildControls(), which gives the scroll area its widget. Content of 1000 by 900
// gives 1200 by 900.
QSize StatisticsWindow::preferredSize() const
{
    // As wide as designed, or as the content needs, and as tall as the
    // content: fitToScreen() makes it smaller where the screen is.
    const QSize content = m_scrollArea->widget()->sizeHint();
    return {std::max(1200, content.width()), std::max(720, content.height())};
}

// show() ends up here, so the window is fitted before it appears instead of jumping afterwards.
// Showing a window that is already visible leaves its place alone.
void StatisticsWindow::setVisible(bool visible)
{
    if (visible && !isVisible())
        fitToScreen();
    QWidget::setVisible(visible);
}

void StatisticsWindow::fitToScreen()
{
    // Until the window system has framed the window once, take the frame
    // to be a usual title bar and border.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // windowHandle() is null until the native window exists, so a first show takes this estimate:
    // left 5, top 30, right 5, bottom 5.
    if (frame.isNull())
        frame = QMargins(5, 30, 5, 5);
    // pos() counts the frame of a window but size() does not, so the margins are added here: 1200
    // by 720 becomes 1210 by 755 with the estimate.
    const QRect outer(pos(), size().grownBy(frame));
    QScreen *screen = QGuiApplication::screenAt(outer.center());
    if (screen == nullptr)
        screen = this->screen();
    if (screen == nullptr)
        return;
    const QRect fitted = fitToArea(outer, screen->availableGeometry());
    if (fitted == outer)
        return;
    move(fitted.topLeft());
    // resize() wants the size without the frame: a fitted 1210 by 700 gives 1200 by 665.
    resize(fitted.size().shrunkBy(frame));
}

// The figures, a row per group of games and a column per figure.
QGridLayout *StatisticsWindow::buildTable()
{
    auto *table = new QGridLayout;
    m_table = std::make_unique<FigureGrid>(table, kColumns, this);
    for (const Row &row : kRows)
        m_table->addRow(QString::fromUtf16(row.caption), QString::fromLatin1(row.prefix));
    return table;
}

// U and L after each letter of this game.
QChartView *StatisticsWindow::buildBoundsChart()
{
    auto *boundsChart = new QChart;
    boundsChart->setTitle(QStringLiteral("Όρια μετά από κάθε γράμμα αυτού του παιχνιδιού"));
    m_upperSeries = new QLineSeries;
    m_upperSeries->setName(QStringLiteral("Άνω όριο U"));
    m_lowerSeries = new QLineSeries;
    m_lowerSeries->setName(QStringLiteral("Κάτω όριο L"));
    boundsChart->addSeries(m_upperSeries);
    boundsChart->addSeries(m_lowerSeries);
    m_machineUpperSeries = new QLineSeries;
    m_machineUpperSeries->setName(QStringLiteral("Μηχανή U"));
    m_machineLowerSeries = new QLineSeries;
    m_machineLowerSeries->setName(QStringLiteral("Μηχανή L"));
    boundsChart->addSeries(m_machineUpperSeries);
    boundsChart->addSeries(m_machineLowerSeries);
    m_boundsX = new QValueAxis;
    m_boundsX->setTitleText(QStringLiteral("Γράμματα"));
    m_boundsX->setLabelFormat(QStringLiteral("%d"));
    // Whole numbers of letters as ticks, whole bits up the side.
    m_boundsX->setTickType(QValueAxis::TicksDynamic);
    // With dynamic ticks the marks stand at this anchor plus multiples of the interval, which
    // refreshCharts() sets to suit the number of letters.
    m_boundsX->setTickAnchor(0);
    auto *boundsY = new QValueAxis;
    boundsY->setTitleText(QStringLiteral("bit ανά γράμμα"));
    boundsY->setRange(0, static_cast<double>(kMaxBits));
    boundsY->setTickType(QValueAxis::TicksDynamic);
    boundsY->setTickAnchor(0);
    boundsY->setTickInterval(1);
    boundsY->setLabelFormat(QStringLiteral("%d"));
    boundsChart->addAxis(m_boundsX, Qt::AlignBottom);
    boundsChart->addAxis(boundsY, Qt::AlignLeft);
    // A series can be attached to an axis only once both belong to the chart, hence addSeries()
    // and addAxis() before this.
    for (QLineSeries *series :
         {m_upperSeries, m_lowerSeries, m_machineUpperSeries, m_machineLowerSeries}) {
        series->attachAxis(m_boundsX);
        series->attachAxis(boundsY);
    }
    m_boundsView = new QChartView(boundsChart, this);
    m_boundsView->setObjectName(QStringLiteral("boundsChart"));
    m_boundsView->setAccessibleName(boundsChart->title());
    m_boundsView->setRenderHint(QPainter::Antialiasing);
    m_boundsView->setMinimumSize(420, 320);
    return m_boundsView;
}

// q_k, this game beside all games.
QChartView *StatisticsWindow::buildSharesChart()
{
    auto *sharesChart = new QChart;
    sharesChart->setTitle(QStringLiteral("Μερίδιο q_k των γραμμάτων που βρέθηκαν στην k-οστή "
                                         "προσπάθεια"));
    // Bar sets are matched to the categories by position: the value at index i stands over
    // category i + 1, so refreshCharts() and showMachineInCharts() append their shares in the
    // order of k.
    m_gameShares = new QBarSet(QStringLiteral("Αυτό το παιχνίδι"));
    m_allShares = new QBarSet(QStringLiteral("Όλα τα παιχνίδια"));
    auto *bars = new QBarSeries;
    bars->append(m_gameShares);
    bars->append(m_allShares);
    m_machineShares = new QBarSet(QStringLiteral("Μηχανή, όλα τα παιχνίδια"));
    bars->append(m_machineShares);
    sharesChart->addSeries(bars);
    auto *sharesX = new QBarCategoryAxis;
    QStringList categories;
    for (int k = 1; k <= 25; ++k)
        categories << QString::number(k);
    sharesX->append(categories);
    sharesX->setTitleText(QStringLiteral("Προσπάθειες k"));
    // 25 categories: small labels, never cut to an ellipsis, so that each
    // number shows under its bars.
    QFont small = sharesX->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    sharesX->setLabelsFont(small);
    sharesX->setTruncateLabels(false);
    m_sharesY = new QValueAxis;
    m_sharesY->setRange(0, 1);
    m_sharesY->setTitleText(QStringLiteral("q_k"));
    sharesChart->addAxis(sharesX, Qt::AlignBottom);
    sharesChart->addAxis(m_sharesY, Qt::AlignLeft);
    bars->attachAxis(sharesX);
    bars->attachAxis(m_sharesY);
    m_sharesView = new QChartView(sharesChart, this);
    m_sharesView->setObjectName(QStringLiteral("sharesChart"));
    m_sharesView->setAccessibleName(sharesChart->title());
    m_sharesView->setRenderHint(QPainter::Antialiasing);
    m_sharesView->setMinimumSize(420, 320);
    return m_sharesView;
}

QString StatisticsWindow::figure(const QString &name) const
{
    const auto *label = findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

void StatisticsWindow::showMachineInCharts()
{
    // Only a chart whose figures changed is drawn again: this game's and
    // the record's arrive apart.
    const auto same = [](const Bounds &a, const Bounds &b) {
        return a.letters == b.letters && a.upper == b.upper && a.lower == b.lower;
    };
    // The four-iterator form also compares the lengths, so a series that only grew by a letter
    // counts as changed.
    if (!std::equal(m_machine->gameSeries().begin(), m_machine->gameSeries().end(),
                    m_shownMachineSeries.begin(), m_shownMachineSeries.end(), same)) {
        m_shownMachineSeries = m_machine->gameSeries();
        QList<QPointF> upper, lower;
        for (const Bounds &b : m_shownMachineSeries) {
            upper.append(QPointF(static_cast<double>(b.letters), static_cast<double>(b.upper)));
            lower.append(QPointF(static_cast<double>(b.letters), static_cast<double>(b.lower)));
        }
        m_machineUpperSeries->replace(upper);
        m_machineLowerSeries->replace(lower);
    }
    const PressCounts &all = m_machine->allCounts();
    // m_shownMachineAll is unset until the first call gets past here, so the first counts are
    // drawn even when all are zero.
    if (m_shownMachineAll && *m_shownMachineAll == all)
        return;
    m_shownMachineAll = all;
    const std::int64_t letters = letterCount(all);
    QList<qreal> shares;
    // Shares of all letters: 12 of 40 gives 0.3; with no letters every bar is 0 instead of a
    // division by zero.
    for (std::int64_t count : all)
        shares << (letters ? static_cast<double>(count) / static_cast<double>(letters) : 0.0);
    m_machineShares->remove(0, m_machineShares->count());
    m_machineShares->append(shares);
}

QString StatisticsWindow::number(long double value) const
{
    return figureText(value, m_environment.decimalSeparator());
}

void StatisticsWindow::showStatistics()
{
    show(); // an open window is up to date already
    raise();
    activateWindow();
}

// Spontaneous events come from the window system, such as a restore after minimising, and do not
// read everything anew. The server section is woken in both cases, since hideEvent() puts it to
// rest in both.
void StatisticsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        m_machine->markRecordStale();
        refresh();
    }
    if (m_server)
        m_server->setActive(true);
}

void StatisticsWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_server)
        m_server->setActive(false);
}

// Only the first link that is not null counts; later calls return at once, so there is one server
// section at most.
void StatisticsWindow::setServerLink(server::ServerLink *link)
{
    if (m_server || !link)
        return;
    m_server = new ServerSection(m_environment, link, this);
    // Below the table of this machine's figures, above the charts.
    m_content->insertWidget(2, m_server);
    m_classShares = new QBarSet(QStringLiteral("Η τάξη"));
    // Relies on the bar series being the chart's first, as buildSharesChart() adds it. From here
    // on m_classShares is not null, which makes refreshCharts() fill and describe the class's
    // bars.
    static_cast<QBarSeries *>(m_sharesView->chart()->series().constFirst())->append(m_classShares);
    connect(m_server, &ServerSection::classCountsChanged, this, &StatisticsWindow::showClassCounts);
    connect(m_server, &ServerSection::classGamesRead, m_machine, &MachineSection::scoreClass);
    connect(m_machine, &MachineSection::classScored, m_server, &ServerSection::showMachine);
    // A hidden window is sized anew to hold the section; a visible one keeps its size, and the
    // section is made active below because no showEvent() will follow.
    if (!isVisible())
        resize(preferredSize());
    if (isVisible())
        m_server->setActive(true);
}

// Only the class's bars are new; the rest is drawn again from the remembered values. The counts
// are kept, as later refreshes draw them too.
void StatisticsWindow::showClassCounts(const PressCounts &counts)
{
    m_classCounts = counts;
    refreshCharts(m_shownSeries, m_shownGame, m_shownAll);
}

void StatisticsWindow::refreshIfVisible()
{
    if (isVisible())
        refresh();
}

void StatisticsWindow::closeEvent(QCloseEvent *event)
{
    // The close box only hides the window.
    event->accept();
    hide();
}

void StatisticsWindow::refresh()
{
    // This game, from the engine.
    const std::vector<int> &presses = m_game.solvedPresses();
    const PressCounts gameCounts = countsOf(presses);
    m_table->showRow(kGameRow,
                     RecordFigures::gameRow(gameCounts, m_environment.decimalSeparator()));
    // This game is drawn at once, beside the record's counts as last shown; showRecord() draws
    // again when fresh ones arrive.
    refreshCharts(boundsAfterEachLetter(presses), gameCounts, m_shownAll);

    // Every recorded game, from the record's thread; the machine's reading
    // of the record queues behind it.
    if (m_recorder)
        readRecord();
    else
        showRecord(RecordFigures::of(std::nullopt, m_environment.decimalSeparator()));
    m_machine->refresh();
    m_betting->refresh();
}

// A request during a read starts nothing by itself: it asks for one more read only if handedOver()
// has changed since the running one began. So the refresh at the first show can share the read
// begun in the constructor.
void StatisticsWindow::readRecord()
{
    // One read at a time; the guesses made meanwhile are read by one more.
    if (m_reading) {
        m_readAgain = m_readAgain || m_recorder->handedOver() != m_readFrom;
        return;
    }
    m_reading = true;
    m_readAgain = false;
    m_readFrom = m_recorder->handedOver();
    const char32_t separator = m_environment.decimalSeparator();
    // The outer function runs on the record's thread and the one it returns on the window's; only
    // the returned one may use this.
    m_recorder->read(this, [this, separator](store::Record *record) -> store::Recorder::ReadResult {
        // On the record's thread: nothing of the window is touched here. The
        // games are grouped and their figures written out here too, so that
        // a large record keeps the windows' thread free.
        std::optional<std::vector<store::GameCounts>> games;
        // No record and a failed read both leave games empty, and RecordFigures::of() is then
        // called just as for a window without a recorder.
        if (record) {
            if (auto read = record->gameCounts())
                games = std::move(*read);
        }
        // Held by a shared pointer because a plain by-value capture would be const inside the
        // returned function and could not be moved out of it.
        auto figures = std::make_shared<RecordFigures>(RecordFigures::of(games, separator));
        return [this, figures] {
            // Cleared before the readRecord() below, which would otherwise return without starting
            // a read.
            m_reading = false;
            showRecord(std::move(*figures));
            if (m_readAgain)
                readRecord();
        };
    });
}

void StatisticsWindow::showRecord(RecordFigures recorded)
{
    // Numbers this showing, so that intervals computed for an older one are dropped: if the
    // watcher noted 3 and m_generation has reached 4, its result is ignored.
    const int generation = ++m_generation;
    for (std::size_t i = 0; i < recorded.rows.size(); ++i)
        m_table->showRow(i + 1, recorded.rows[i]);
    m_export->setEnabled(recorded.recorded);
    m_passageSets->setText(recorded.passageSets.text);
    m_passageSets->setToolTip(recorded.passageSets.tip);
    m_note->setText(recorded.note);
    refreshCharts(m_shownSeries, m_shownGame, recorded.allCounts);
    emit recordShown();

    // The intervals over games on a worker thread; a later refresh makes
    // this one's result stale.
    if (!recorded.recorded || !recorded.anyInterval())
        return;
    ++m_pending;
    auto *watcher = new QFutureWatcher<FigureText>(this);
    connect(watcher, &QFutureWatcher<FigureText>::finished, this, [this, watcher, generation] {
        --m_pending;
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        // A group too small for an interval keeps the reason as its
        // tooltip.
        for (int i = 0; i < watcher->future().resultCount(); ++i)
            m_table->showFigure(std::size_t(i) + 1, kIntervalColumn, watcher->future().resultAt(i));
        emit intervalsReady();
    });
    // The groups' bootstraps spread over the pool's threads.
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [groups = std::move(recorded.groups),
                                                            separator
                                                            = m_environment.decimalSeparator()](
                                                                   QPromise<FigureText> &promise) {
        // The spans point into groups, which this function object owns while it runs. A result is
        // added for a group even where it has no interval, so that result i belongs to row i + 1.
        std::vector<std::span<const PressCounts>> spans(groups.begin(), groups.end());
        const auto intervals = groupIntervalsOf(spans, parallelOn(backgroundPool()));
        for (std::size_t i = 0; i < intervals.size() && i < spans.size(); ++i)
            promise.addResult(RecordFigures::interval(
                    spans[i], intervals[i] ? std::optional(intervals[i]->upper) : std::nullopt,
                    separator));
    }));
}

// Draws both charts from the arguments and m_classCounts. The arguments may be the m_shown members
// themselves, as in showClassCounts(); assigning those to themselves changes nothing.
void StatisticsWindow::refreshCharts(const std::vector<Bounds> &series, const PressCounts &game,
                                     const PressCounts &all)
{
    m_shownSeries = series;
    m_shownGame = game;
    m_shownAll = all;
    QList<QPointF> upper, lower;
    upper.reserve(static_cast<qsizetype>(series.size()));
    lower.reserve(static_cast<qsizetype>(series.size()));
    QStringList words;
    for (const Bounds &b : series) {
        upper.append(QPointF(static_cast<double>(b.letters), static_cast<double>(b.upper)));
        lower.append(QPointF(static_cast<double>(b.letters), static_cast<double>(b.lower)));
        words << QStringLiteral("μετά από %1 γράμματα U %2, L %3")
                         .arg(b.letters)
                         .arg(number(b.upper), number(b.lower));
    }
    m_upperSeries->replace(upper);
    m_lowerSeries->replace(lower);
    // U never exceeds log2 25, but L can (a game of many late guesses):
    // the axis grows to whole bits that show it.
    double top = static_cast<double>(kMaxBits);
    for (const Bounds &b : series)
        top = std::max({top, static_cast<double>(b.upper), static_cast<double>(b.lower)});
    // A bound of 5.3 gives a top of 6; with none above log2 25 the axis ends at about 4.64.
    if (top > static_cast<double>(kMaxBits))
        top = std::ceil(top);
    if (auto *boundsY
        = qobject_cast<QValueAxis *>(m_boundsView->chart()->axes(Qt::Vertical).value(0)))
        boundsY->setRange(0, top);
    // At least 10 letters wide, so that the first few letters of a game do not fill the whole
    // chart.
    const double letters = std::max<double>(10, static_cast<double>(series.size()));
    m_boundsX->setRange(0, letters);
    // About ten ticks at most, at 1, 2 or 5 times a power of ten letters.
    double step = 1;
    // Tries 1, 2, 5, 10, 20, 50 and so on until at most ten steps fit: 37 letters stop at 5 (7.4
    // steps), 200 at 20 (10 steps). With exactly 10 letters the loop is not entered and the step
    // is 1.
    for (double scale = 1; letters / step > 10; scale *= 10) {
        for (double factor : {1.0, 2.0, 5.0}) {
            step = factor * scale;
            if (letters / step <= 10)
                break;
        }
    }
    m_boundsX->setTickInterval(step);
    m_boundsView->setAccessibleDescription(
            series.empty() ? QStringLiteral("Κανένα γράμμα δεν έχει βρεθεί ακόμη σε αυτό το "
                                            "παιχνίδι.")
                           : QStringLiteral("Άνω όριο U και κάτω όριο L σε bit ανά γράμμα: ")
                                     + words.join(QStringLiteral("; ")) + u'.');

    const std::int64_t gameLetters = bounds(game).letters;
    const std::int64_t allLetters = bounds(all).letters;
    const PressCounts classCounts = m_classCounts.value_or(PressCounts{});
    const std::int64_t classLetters = bounds(classCounts).letters;
    QList<qreal> gameValues, allValues, classValues;
    QStringList shareWords;
    double highest = 0;
    for (std::size_t i = 0; i < game.size(); ++i) {
        const double q = gameLetters ? static_cast<double>(game[i]) / gameLetters : 0;
        const double p = allLetters ? static_cast<double>(all[i]) / allLetters : 0;
        gameValues << q;
        allValues << p;
        const double t = classLetters ? static_cast<double>(classCounts[i]) / classLetters : 0;
        classValues << t;
        highest = std::max({highest, q, p, t});
        // Only a k with a count somewhere is put into words; the description's opening says that
        // the others are 0.
        if (game[i] || all[i] || classCounts[i]) {
            shareWords << QStringLiteral("k = %1: αυτό το παιχνίδι %2, όλα τα παιχνίδια %3")
                                  .arg(i + 1)
                                  .arg(number(q), number(p));
            if (m_classShares)
                shareWords.last() += QStringLiteral(", η τάξη %1").arg(number(t));
        }
    }
    if (m_classShares) {
        m_classShares->remove(0, m_classShares->count());
        m_classShares->append(classValues);
    }
    // Emptied first, since append() would add the new values after the old ones.
    m_gameShares->remove(0, m_gameShares->count());
    m_gameShares->append(gameValues);
    m_allShares->remove(0, m_allShares->count());
    m_allShares->append(allValues);
    // Up to the next tenth, at most 1: a highest share of 0.34 gives 0.4. With no letters the axis
    // shows 0 to 1.
    m_sharesY->setRange(0, highest > 0 ? std::min(1.0, std::ceil(highest * 10) / 10) : 1);
    m_sharesView->setAccessibleDescription(
            shareWords.isEmpty()
                    ? QStringLiteral("Κανένα γράμμα δεν έχει βρεθεί ακόμη.")
                    : QStringLiteral("Μερίδιο q_k των γραμμάτων ανά αριθμό προσπαθειών k (οι "
                                     "υπόλοιποι k έχουν 0): ")
                              + shareWords.join(QStringLiteral("; ")) + u'.');
}

// Does nothing without a recorder that is recording, nor when the chooser returns an empty path.
// An empty error text from writeExport() means success.
void StatisticsWindow::exportRecord()
{
    if (!m_recorder || !m_recorder->isRecording())
        return;
    const QString path = m_chooseExportFile();
    if (path.isEmpty())
        return;
    // Read and written on the record's thread, after every guess made so
    // far; the windows' thread is told the outcome.
    m_recorder->read(this, [this, path](store::Record *record) -> store::Recorder::ReadResult {
        if (!record)
            return {}; // the recorder tells why
        QString error = writeExport(*record, path);
        return [this, error = std::move(error)] {
            if (!error.isEmpty())
                m_environment.reportError(error);
            emit exportFinished();
        };
    });
}

// Runs on the record's thread, so it works with its arguments only and returns a failure as text
// for the window's thread to report.
QString StatisticsWindow::writeExport(store::Record &record, const QString &path)
{
    // The dialog has asked before replacing a file; the new contents take
    // its place only once they are complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1 cannot be written: %2")
                .arg(QDir::toNativeSeparators(path), file.errorString());
    bool written = true;
    store::Result<> read;
    // writeCsv() gets a source of rows and a sink for bytes. The two outcomes are kept apart in
    // read and written, so that a failed read reports its own message. After one failed write,
    // written stays false and file.write() is not called again.
    store::writeCsv(
            [&](const store::RowSink &sink) {
                read = record.forEachGuess(sink);
                return read.ok();
            },
            [&](const QByteArray &bytes) { written = written && file.write(bytes) >= 0; });
    // Checked before commit(), so that a record read only in part does not replace a whole file.
    if (!read) {
        file.cancelWriting();
        return read.message();
    }
    if (!written || !file.commit())
        return QStringLiteral("%1 could not be written completely: %2")
                .arg(QDir::toNativeSeparators(path), file.errorString());
    return {};
}

} // namespace velmora::ui
