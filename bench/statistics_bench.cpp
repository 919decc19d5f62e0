// How long the statistics window takes over a large record: a store of
// 10,000 games of 120 letters, built once in a temporary folder. Reports,
// as the median of several openings, the time from the request until the
// window shows U and L of every group (read from the record on the
// record's thread, then painted), the time until the intervals over
// games and the machine's rows arrive from the worker threads, and how
// long the event loop was kept from a 1 ms timer meanwhile: the longest
// gap between two ticks, the gaps over 5 ms, and the most processor time
// the windows' thread spent between two ticks. A gap also holds the waits
// for a processor and the machine's own hiccups, which no program
// controls, so the same timer runs on afterwards, for as long, in the same
// window with nothing left to do: the floor of the gaps on this machine at
// this moment. The floor of the opening is the same opening over an empty
// record.
#include "application.h"
#include "benchenvironment.h"
#include "benchrecord.h"
#include "errorbox.h"
#include "machinesection.h"
#include "mainwindow.h"
#include "program.h"
#include "recorder.h"
#include "statisticsfactory.h"
#include "statisticswindow.h"
#include "store.h"
#include "storemaker.h"
#include "velmora/statistics.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace velmora;

namespace {

constexpr int kGames = 10000;
constexpr int kLetters = 120;
constexpr int kOpenings = 5;

ui::Environment benchEnvironment()
{
    ui::Environment environment = bench::benchEnvironment("statistics_bench");
    environment.createStatistics = ui::createStatisticsWindow;
    return environment;
}

// The gaps between the ticks of a 1 ms timer on the windows' thread.
struct Gaps
{
    double longestMs = 0;
    int over5Ms = 0;
    double busiestMs = 0; // the windows' thread's processor time between two ticks
};

struct Timing
{
    double shownMs = 0;
    double intervalsMs = 0;
    double machineMs = 0; // the machine's rows
    double wholeMs = 0; // and the table and chart by letters known
    Gaps people; // while the people's intervals were computed
    Gaps machine; // after them, until the machine's rows were shown and painted
    Gaps peopleFloor; // as long again, with nothing to do
    Gaps machineFloor;
};

// The processor time of the calling thread, in milliseconds.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Ticks a 1 ms timer and writes the gaps into whichever Gaps `into` points at.
class Ticker
{
public:
    explicit Ticker(Gaps **into) : m_into(into)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_processor = threadMs();
        m_clock.start();
        m_timer.start();
    }

    // Goes on ticking, with nothing else to do, for `ms`.
    void idleFor(double ms)
    {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    void tick()
    {
        Gaps &gaps = **m_into;
        const double gap = m_clock.nsecsElapsed() / 1e6;
        m_clock.restart();
        gaps.longestMs = std::max(gaps.longestMs, gap);
        if (gap > 5)
            ++gaps.over5Ms;
        const double now = threadMs();
        gaps.busiestMs = std::max(gaps.busiestMs, now - m_processor);
        m_processor = now;
    }

    Gaps **m_into;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_processor = 0;
};

// Opens a fresh program's statistics window over the record and times it.
Timing openOnce(const QString &path, bool expectIntervals)
{
    store::Recorder recorder(store::directStores(), path, QStringLiteral("bench"),
                             benchEnvironment().reportError);
    recorder.open();
    ui::Program program(benchEnvironment(), &recorder);
    program.show();
    QCoreApplication::processEvents();

    Timing timing;
    QElapsedTimer clock;
    clock.start();
    auto *window = static_cast<ui::StatisticsWindow *>(program.statistics());
    QSignalSpy ready(window, &ui::StatisticsWindow::intervalsReady);
    QSignalSpy shown(window, &ui::StatisticsWindow::recordShown);
    QSignalSpy machine(window->machineSection(), &ui::MachineSection::rowsScored);
    QSignalSpy whole(window->machineSection(), &ui::MachineSection::recordScored);
    window->showStatistics();
    QCoreApplication::processEvents();
    // The record is read on its own thread; U and L are shown, and painted,
    // once it has answered.
    if (shown.isEmpty() && !shown.wait(60000))
        qFatal("statistics_bench: the record was never read");
    QCoreApplication::processEvents();
    timing.shownMs = clock.nsecsElapsed() / 1e6;
    if (window->figure(QStringLiteral("allUpper")) == QStringLiteral("—") && expectIntervals)
        qFatal("statistics_bench: no U shown");

    if (expectIntervals) {
        Gaps *into = &timing.people;
        Ticker ticker(&into);
        // They may have come already while U and L were painted.
        if (ready.isEmpty() && !ready.wait(120000))
            qFatal("statistics_bench: the intervals never came");
        timing.intervalsMs = clock.nsecsElapsed() / 1e6;
        // Then the machine's rows: its model trained, every game scored;
        // the loop runs on a while after them, for their painting.
        QCoreApplication::processEvents();
        into = &timing.machine;
        if (machine.isEmpty() && !machine.wait(120000))
            qFatal("statistics_bench: the machine's rows never came");
        timing.machineMs = clock.nsecsElapsed() / 1e6;
        if (whole.isEmpty() && !whole.wait(120000))
            qFatal("statistics_bench: the table by letters known never came");
        timing.wholeMs = clock.nsecsElapsed() / 1e6;
        QSignalSpy(window, &QObject::destroyed).wait(200);
        // The floors: the same window, nothing left to do, as long again.
        into = &timing.peopleFloor;
        ticker.idleFor(std::max(0.0, timing.intervalsMs - timing.shownMs));
        into = &timing.machineFloor;
        ticker.idleFor(std::max(timing.wholeMs, timing.intervalsMs) + 200 - timing.intervalsMs);
    } else {
        // The empty record: the machine's rows (all dashes) still come
        // through the same path, its model trained.
        if (machine.isEmpty() && !machine.wait(120000))
            qFatal("statistics_bench: the machine's rows never came");
        timing.machineMs = clock.nsecsElapsed() / 1e6;
        if (whole.isEmpty() && !whole.wait(120000))
            qFatal("statistics_bench: the table by letters known never came");
        timing.wholeMs = clock.nsecsElapsed() / 1e6;
    }
    return timing;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv, ui::showErrorBox);
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.sqlite"));
    const QString large = dir.filePath(QStringLiteral("large.sqlite"));
    QElapsedTimer fill;
    fill.start();
    bench::fillBenchRecord("statistics_bench", large, kGames, kLetters);
    std::printf("Record of %d games of %d letters built in %.1f s\n", kGames, kLetters,
                fill.nsecsElapsed() / 1e9);

    {
        store::Store record(large, {store::Store::Mode::ReadOnly, 5000});
        (void)record.open();
        QElapsedTimer read;
        read.start();
        const auto games = record.gameCounts();
        std::printf("Reading the counts of %zu games: %.1f ms\n", games ? games->size() : 0,
                    read.nsecsElapsed() / 1e6);
    }

    {
        // The record opened as the recorder opens it at the first right
        // guess (its pages counted, PRAGMA quick_check, the schema), and that
        // guess committed; on copies, so that the record stays as built.
        {
            store::Store made(empty);
            (void)made.open();
        }
        const auto firstGuess = [&](const QString &path, double *checkMs) {
            const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
            QFile::remove(copy);
            QFile::copy(path, copy);
            QSqlDatabase db
                    = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(copy);
            db.open();
            QElapsedTimer check;
            check.start();
            QSqlQuery(QStringLiteral("PRAGMA quick_check"), db);
            *checkMs = check.nsecsElapsed() / 1e6;
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("check"));
            QElapsedTimer clock;
            clock.start();
            store::Store record(copy);
            store::GameStart game;
            game.player = QStringLiteral("bench");
            if (const auto recorded = record.recordGuess(game, 0, QStringLiteral("Α"), 1);
                !recorded)
                qFatal("statistics_bench: %s", qPrintable(recorded.message()));
            return clock.nsecsElapsed() / 1e6;
        };
        std::vector<double> emptyOpen, largeOpen, emptyCheck, largeCheck;
        for (int i = 0; i < kOpenings; ++i) {
            double check = 0;
            emptyOpen.push_back(firstGuess(empty, &check));
            emptyCheck.push_back(check);
            largeOpen.push_back(firstGuess(large, &check));
            largeCheck.push_back(check);
        }
        std::printf("Record opened at the first right guess, median of %d:\n", kOpenings);
        std::printf("  empty record                   %8.1f ms  (PRAGMA quick_check %.1f ms)\n",
                    median(emptyOpen), median(emptyCheck));
        std::printf("  10,000 games                   %8.1f ms  (PRAGMA quick_check %.1f ms, "
                    "%.1f MB)  %5.2fx the empty record\n",
                    median(largeOpen), median(largeCheck), QFileInfo(large).size() / 1e6,
                    median(largeOpen) / median(emptyOpen));
    }

    std::vector<double> floor, floorMachine, floorWhole, shown, intervals, machineRows, whole;
    std::vector<Timing> timings;
    for (int i = 0; i < kOpenings; ++i) {
        const Timing e = openOnce(empty, false);
        floor.push_back(e.shownMs);
        floorMachine.push_back(e.machineMs);
        floorWhole.push_back(e.wholeMs);
        const Timing t = openOnce(large, true);
        shown.push_back(t.shownMs);
        intervals.push_back(t.intervalsMs);
        machineRows.push_back(t.machineMs);
        whole.push_back(std::max(t.intervalsMs, t.wholeMs));
        timings.push_back(t);
    }
    const auto medianOf = [&](auto field) {
        std::vector<double> values;
        for (const Timing &t : timings)
            values.push_back(field(t));
        return median(values);
    };
    const double f = median(floor), s = median(shown);
    std::printf("Statistics window, median of %d openings:\n", kOpenings);
    std::printf("  empty record, U and L shown    %8.1f ms\n", f);
    std::printf("  10,000 games, U and L shown    %8.1f ms  %5.2fx the empty record  (goal: at "
                "most 100 ms: %s)\n",
                s, s / f, s <= 100 ? "yes" : "NO");
    std::printf("  10,000 games, intervals shown  %8.1f ms\n", median(intervals));
    std::printf("  empty record, machine's rows   %8.1f ms\n", median(floorMachine));
    std::printf("  10,000 games, machine's rows   %8.1f ms  %5.2fx the empty record  (goal: at "
                "most 1000 ms: %s)\n",
                median(machineRows), median(machineRows) / median(floorMachine),
                median(machineRows) <= 1000 ? "yes" : "NO");
    std::printf("  empty record, whole window     %8.1f ms\n", median(floorWhole));
    std::printf("  10,000 games, whole window     %8.1f ms  %5.2fx the empty record  (goal: at "
                "most 1500 ms: %s)\n",
                median(whole), median(whole) / median(floorWhole),
                median(whole) <= 1500 ? "yes" : "NO");
    std::printf("Event loop under a 1 ms timer, median of %d openings (the floor: the same "
                "window with nothing to do, as long again):\n",
                kOpenings);
    std::printf("                                 longest gap     gaps over 5 ms   own work "
                "between two ticks\n");
    const auto row = [&](const char *name, Gaps Timing::*work, Gaps Timing::*idle) {
        const double longest = medianOf([&](const Timing &t) { return (t.*work).longestMs; });
        const double floorLongest = medianOf([&](const Timing &t) { return (t.*idle).longestMs; });
        const double busiest = medianOf([&](const Timing &t) { return (t.*work).busiestMs; });
        std::printf("  %-30s %5.1f ms %5.2fx   %4.0f (floor %3.0f)   %4.1f ms (goal: at most 5 ms: "
                    "%s)\n",
                    name, longest, longest / floorLongest,
                    medianOf([&](const Timing &t) { return double((t.*work).over5Ms); }),
                    medianOf([&](const Timing &t) { return double((t.*idle).over5Ms); }), busiest,
                    busiest <= 5 ? "yes" : "NO");
        std::printf("  %-30s %5.1f ms\n", "  floor, nothing to do", floorLongest);
    };
    row("people's intervals computed", &Timing::people, &Timing::peopleFloor);
    row("machine's rows and table", &Timing::machine, &Timing::machineFloor);
    return 0;
}
