#include "statisticswindow.h"
#include "backgroundpool.h"
#include "bettingsection.h"
#include "csv.h"
#include "figurelabel.h"
#include "figuretext.h"
#include "machinesection.h"
#include "passagesets.h"
#include "placement.h"
#include "poolparallel.h"
#include "recorder.h"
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

const long double kMaxBits = std::log2(25.0L);

// The rows of the table: what each one covers, its caption and the prefix
// of its figures' object names.
struct Row
{
    const char16_t *caption;
    const char *prefix;
};
constexpr std::array<Row, 5> kRows{{
        {u"Αυτό το παιχνίδι", "game"},
        {u"Όλα τα παιχνίδια", "all"},
        {u"Κείμενο 0", "text0"},
        {u"Κείμενο 1", "text1"},
        {u"Κείμενο 2", "text2"},
}};

struct Column
{
    const char16_t *caption;
    const char *suffix;
    const char16_t *widest;
};
constexpr std::array<Column, 5> kColumns{{
        {u"Παιχνίδια", "Games", kWidestCount},
        {u"Γράμματα", "Letters", kWidestCount},
        {u"Άνω όριο U", "Upper", kWidestFigure},
        {u"Κάτω όριο L", "Lower", kWidestFigure},
        {u"Διάστημα 95% του U", "Interval", kWidestInterval},
}};

QString figureName(const Row &row, const Column &column)
{
    return QString::fromLatin1(row.prefix) + QString::fromLatin1(column.suffix);
}

// Whether a group gets an interval: enough games and letters.
bool hasInterval(std::span<const PressCounts> games)
{
    return intervalShortfall(games) == IntervalShortfall::None;
}

RecordSummary summarizeRecord(const std::vector<store::GameCounts> &games)
{
    TextGroups groups;
    for (const store::GameCounts &g : games)
        groups.add(g.textIndex, g.counts);
    RecordSummary summary;
    summary.groups = std::move(groups.games);
    for (std::size_t i = 0; i < summary.groups.size(); ++i)
        summary.sums[i] = pooled(summary.groups[i]);
    summary.sets = store::groupByPassageSet(games);
    return summary;
}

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
    buildControls();
    resize(preferredSize());
}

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

QSize StatisticsWindow::preferredSize() const
{
    // As wide as designed, or as the content needs, and as tall as the
    // content: fitToScreen() makes it smaller where the screen is.
    const QSize content = m_scrollArea->widget()->sizeHint();
    return {std::max(1200, content.width()), std::max(720, content.height())};
}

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
    if (frame.isNull())
        frame = QMargins(5, 30, 5, 5);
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
    resize(fitted.size().shrunkBy(frame));
}

// The figures, a row per group of games and a column per figure.
QGridLayout *StatisticsWindow::buildTable()
{
    auto *table = new QGridLayout;
    table->setHorizontalSpacing(18);
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        auto *header = new QLabel(QString::fromUtf16(kColumns[c].caption), this);
        header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        table->addWidget(header, 0, static_cast<int>(c) + 1);
    }
    for (std::size_t r = 0; r < kRows.size(); ++r) {
        auto *caption = new QLabel(QString::fromUtf16(kRows[r].caption), this);
        table->addWidget(caption, static_cast<int>(r) + 1, 0);
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            auto *value = new FigureLabel(QString::fromUtf16(kNoFigure), kColumns[c].widest,
                                          caption->text() + QStringLiteral(", ")
                                                  + QString::fromUtf16(kColumns[c].caption),
                                          this);
            const QString name = figureName(kRows[r], kColumns[c]);
            value->setObjectName(name);
            m_figures[name] = value;
            table->addWidget(value, static_cast<int>(r) + 1, static_cast<int>(c) + 1);
        }
    }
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
    const auto it = m_figures.find(name);
    return it == m_figures.end() ? m_machine->figure(name) : it->second->text();
}

void StatisticsWindow::showMachineInCharts()
{
    // Only a chart whose figures changed is drawn again: this game's and
    // the record's arrive apart.
    const auto same = [](const Bounds &a, const Bounds &b) {
        return a.letters == b.letters && a.upper == b.upper && a.lower == b.lower;
    };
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
    if (m_shownMachineAll && *m_shownMachineAll == all)
        return;
    m_shownMachineAll = all;
    const std::int64_t letters = letterCount(all);
    QList<qreal> shares;
    for (std::int64_t count : all)
        shares << (letters ? static_cast<double>(count) / static_cast<double>(letters) : 0.0);
    m_machineShares->remove(0, m_machineShares->count());
    m_machineShares->append(shares);
}

void StatisticsWindow::setFigure(const QString &name, const QString &text)
{
    m_figures.at(name)->showFigure(text);
}

void StatisticsWindow::setLower(const QString &name, const Bounds &bounds)
{
    FigureLabel *label = m_figures.at(name);
    label->showFigure(bounds.letters > 0 ? lowerText(bounds, m_environment.decimalSeparator())
                                         : QString::fromUtf16(kNoFigure));
    label->setToolTip(lowerNote(bounds));
}

QString StatisticsWindow::number(long double value) const
{
    return figureText(value, m_environment.decimalSeparator());
}

QString StatisticsWindow::interval(const std::optional<Interval> &interval) const
{
    return intervalText(interval, m_environment.decimalSeparator());
}

void StatisticsWindow::setInterval(const QString &name, std::span<const PressCounts> games,
                                   const std::optional<Interval> &value)
{
    setFigure(name, interval(value));
    m_figures.at(name)->setToolTip(value ? QString() : intervalShortfallText(games));
}

void StatisticsWindow::showStatistics()
{
    show(); // an open window is up to date already
    raise();
    activateWindow();
}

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

void StatisticsWindow::setServerLink(server::ServerLink *link)
{
    if (m_server || !link)
        return;
    m_server = new ServerSection(m_environment, link, this);
    // Below the table of this machine's figures, above the charts.
    m_content->insertWidget(2, m_server);
    m_classShares = new QBarSet(QStringLiteral("Η τάξη"));
    static_cast<QBarSeries *>(m_sharesView->chart()->series().constFirst())->append(m_classShares);
    connect(m_server, &ServerSection::classCountsChanged, this, &StatisticsWindow::showClassCounts);
    connect(m_server, &ServerSection::classGamesRead, m_machine, &MachineSection::scoreClass);
    connect(m_machine, &MachineSection::classScored, m_server, &ServerSection::showMachine);
    if (!isVisible())
        resize(preferredSize());
    if (isVisible())
        m_server->setActive(true);
}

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
    const Bounds game = bounds(gameCounts);
    setFigure(QStringLiteral("gameGames"), QString());
    setFigure(QStringLiteral("gameLetters"), QString::number(game.letters));
    // No letter yet: no figure, rather than a bound of 0.
    const QString none = QString::fromUtf16(kNoFigure);
    setFigure(QStringLiteral("gameUpper"), game.letters > 0 ? number(game.upper) : none);
    setLower(QStringLiteral("gameLower"), game);
    // One game is too few for an interval (groupintervals.h): the dash and
    // why, with no bootstrap on this thread.
    const std::span<const PressCounts> thisGame(&gameCounts, 1);
    setInterval(QStringLiteral("gameInterval"), thisGame, std::nullopt);
    refreshCharts(boundsAfterEachLetter(presses), gameCounts, m_shownAll);

    // Every recorded game, from the record's thread; the machine's reading
    // of the record queues behind it.
    if (m_recorder)
        readRecord();
    else
        showRecord(std::nullopt);
    m_machine->refresh();
    m_betting->refresh();
}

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
    m_recorder->read(this, [this](store::Record *record) -> store::Recorder::ReadResult {
        // On the record's thread: nothing of the window is touched here. The
        // games are grouped here too, so that a large record keeps the
        // windows' thread free.
        auto summary = std::make_shared<std::optional<RecordSummary>>();
        if (record) {
            if (const auto games = record->gameCounts())
                *summary = summarizeRecord(*games);
        }
        return [this, summary] {
            m_reading = false;
            showRecord(std::move(*summary));
            if (m_readAgain)
                readRecord();
        };
    });
}

void StatisticsWindow::showRecord(std::optional<RecordSummary> recorded)
{
    const int generation = ++m_generation;
    for (std::size_t i = 0; i < kRows.size() - 1; ++i) {
        const Row &row = kRows[i + 1];
        const QString prefix = QString::fromLatin1(row.prefix);
        const std::size_t games = recorded ? recorded->groups[i].size() : 0;
        const Bounds b = recorded ? bounds(recorded->sums[i]) : Bounds{};
        const bool any = recorded && b.letters > 0;
        setFigure(prefix + QStringLiteral("Games"),
                  recorded ? QString::number(games) : QString::fromUtf16(kNoFigure));
        setFigure(prefix + QStringLiteral("Letters"),
                  recorded ? QString::number(b.letters) : QString::fromUtf16(kNoFigure));
        setFigure(prefix + QStringLiteral("Upper"),
                  any ? number(b.upper) : QString::fromUtf16(kNoFigure));
        setLower(prefix + QStringLiteral("Lower"), b);
        const std::span<const PressCounts> group
                = recorded ? std::span(recorded->groups[i]) : std::span<const PressCounts>();
        if (recorded && hasInterval(group)) {
            setFigure(prefix + QStringLiteral("Interval"), QStringLiteral("…"));
            m_figures.at(prefix + QStringLiteral("Interval"))->setToolTip(QString());
        } else {
            setInterval(prefix + QStringLiteral("Interval"), group, std::nullopt);
        }
    }
    m_export->setEnabled(recorded.has_value());
    refreshPassageSets(recorded ? &recorded->sets : nullptr);
    m_note->setText(recorded ? QStringLiteral("Διαστήματα: bootstrap δύο σταδίων (παιχνίδια, "
                                              "έπειτα γράμματα μέσα σε κάθε παιχνίδι) με 2.000 "
                                              "επαναδειγματοληψίες, εκατοστημόρια διορθωμένα "
                                              "για τη μεροληψία, από %1 παιχνίδια και %2 "
                                              "γράμματα.")
                                       .arg(kMinGamesForInterval)
                                       .arg(kMinLettersForInterval)
                             : QStringLiteral("Τα παιχνίδια δεν καταγράφονται."));
    refreshCharts(m_shownSeries, m_shownGame, recorded ? recorded->sums[0] : PressCounts{});
    emit recordShown();

    // The intervals over games on a worker thread; a later refresh makes
    // this one's result stale.
    if (!recorded
        || std::none_of(recorded->groups.begin(), recorded->groups.end(),
                        [](const std::vector<PressCounts> &group) { return hasInterval(group); }))
        return;
    ++m_pending;
    auto *watcher = new QFutureWatcher<std::optional<Interval>>(this);
    connect(watcher, &QFutureWatcher<std::optional<Interval>>::finished, this,
            [this, watcher, generation] {
                --m_pending;
                watcher->deleteLater();
                if (generation != m_generation)
                    return;
                // A group too small for an interval keeps the reason as its
                // tooltip.
                for (int i = 0; i < watcher->future().resultCount(); ++i) {
                    const QString name = QString::fromLatin1(kRows[std::size_t(i) + 1].prefix)
                                         + QStringLiteral("Interval");
                    const std::optional<Interval> value = watcher->future().resultAt(i);
                    setFigure(name, interval(value));
                    if (value)
                        m_figures.at(name)->setToolTip(QString());
                }
                emit intervalsReady();
            });
    // The groups' bootstraps spread over the pool's threads.
    watcher->setFuture(QtConcurrent::run(
            backgroundPool(),
            [groups = std::move(recorded->groups)](QPromise<std::optional<Interval>> &promise) {
                std::vector<std::span<const PressCounts>> spans(groups.begin(), groups.end());
                for (const auto &intervals : groupIntervalsOf(spans, parallelOn(backgroundPool())))
                    promise.addResult(intervals ? std::optional(intervals->upper) : std::nullopt);
            }));
}

void StatisticsWindow::refreshPassageSets(const store::PassageSets *recorded)
{
    if (!recorded) {
        m_passageSets->clear();
        m_passageSets->setToolTip(QString());
        return;
    }
    const store::PassageSets &sets = *recorded;
    QStringList lines{QStringLiteral("Διαφορετικά κείμενα: %1").arg(sets.distinctPassages)};
    QString note;
    for (const store::PassageSet &set : sets.sets) {
        const Bounds b = bounds(pooled(set.games));
        if (note.isEmpty())
            note = lowerNote(b);
        const auto count = [](std::size_t n, const QString &one, const QString &many) {
            return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
        };
        lines << QStringLiteral("%1: %2, %3, U %4, L %5")
                         .arg(set.name.isEmpty() ? QStringLiteral("Ενσωματωμένα κείμενα")
                                                 : set.name,
                              count(set.games.size(), QStringLiteral("παιχνίδι"),
                                    QStringLiteral("παιχνίδια")),
                              count(set.passages.size(), QStringLiteral("κείμενο"),
                                    QStringLiteral("κείμενα")),
                              number(b.upper), lowerText(b, m_environment.decimalSeparator()));
    }
    m_passageSets->setText(lines.join(u'\n'));
    m_passageSets->setToolTip(note);
}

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
    if (top > static_cast<double>(kMaxBits))
        top = std::ceil(top);
    if (auto *boundsY
        = qobject_cast<QValueAxis *>(m_boundsView->chart()->axes(Qt::Vertical).value(0)))
        boundsY->setRange(0, top);
    const double letters = std::max<double>(10, static_cast<double>(series.size()));
    m_boundsX->setRange(0, letters);
    // About ten ticks at most, at 1, 2 or 5 times a power of ten letters.
    double step = 1;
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
    m_gameShares->remove(0, m_gameShares->count());
    m_gameShares->append(gameValues);
    m_allShares->remove(0, m_allShares->count());
    m_allShares->append(allValues);
    m_sharesY->setRange(0, highest > 0 ? std::min(1.0, std::ceil(highest * 10) / 10) : 1);
    m_sharesView->setAccessibleDescription(
            shareWords.isEmpty()
                    ? QStringLiteral("Κανένα γράμμα δεν έχει βρεθεί ακόμη.")
                    : QStringLiteral("Μερίδιο q_k των γραμμάτων ανά αριθμό προσπαθειών k (οι "
                                     "υπόλοιποι k έχουν 0): ")
                              + shareWords.join(QStringLiteral("; ")) + u'.');
}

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
    store::writeCsv(
            [&](const store::RowSink &sink) {
                read = record.forEachGuess(sink);
                return read.ok();
            },
            [&](const QByteArray &bytes) { written = written && file.write(bytes) >= 0; });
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
