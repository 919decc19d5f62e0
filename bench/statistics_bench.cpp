// How long the statistics window takes over a large record: a store of
// 10,000 games of 120 letters, built once in a temporary folder. Reports,
// as the median of several openings, the time from the request until the
// window shows U and L of every group (read from the record on the
// record's thread, then painted), the time until the intervals over
// games arrive from the worker thread, and the longest the event loop was
// kept from a 1 ms timer while they were computed, and the most processor
// time the windows' thread spent between two of its ticks: on a machine
// busy with other work the first also counts the waits for a processor, the
// second only this program's own work. The floor is the same opening over
// an empty record.
#include "application.h"
#include "benchenvironment.h"
#include "errorbox.h"
#include "mainwindow.h"
#include "machinesection.h"
#include "program.h"
#include "recorder.h"
#include "statisticsfactory.h"
#include "statisticswindow.h"
#include "store.h"
#include "velmora/statistics.h"

#include <QElapsedTimer>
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

// Fills the record with games whose presses follow a fixed generator:
// mostly first tries, a long tail.
void fillRecord(const QString &path)
{
    {
        store::Store record(path);
        if (const auto opened = record.open(); !opened)
            qFatal("statistics_bench: %s", qPrintable(opened.message()));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(path);
    db.open();
    QSqlQuery query(db);
    query.exec(QStringLiteral("BEGIN"));
    QSqlQuery game(db), guess(db), counts(db);
    // As the program records them: the text's key with every game.
    game.prepare(QStringLiteral("INSERT INTO games (id, uuid, player, started, text_index, outcome,"
                                " passage) VALUES (?, ?, 'bench', ?, ?, 'playing', ?)"));
    guess.prepare(QStringLiteral("INSERT INTO guesses VALUES (?, ?, 'Α', ?)"));
    Xoshiro256 random(7);
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    for (int g = 1; g <= kGames; ++g) {
        game.bindValue(0, g);
        game.bindValue(1, QUuid::createUuid().toString(QUuid::WithoutBraces));
        game.bindValue(2, start.addSecs(g * 600).toString(Qt::ISODateWithMs));
        game.bindValue(3, g % 3);
        game.bindValue(4, store::builtInTextKey(g % 3));
        game.exec();
        for (int p = 0; p < kLetters; ++p) {
            int presses = 1;
            while (presses < 25 && random.below(100) < 45)
                ++presses;
            guess.bindValue(0, g);
            guess.bindValue(1, p);
            guess.bindValue(2, presses);
            guess.exec();
        }
    }
    query.exec(QStringLiteral("COMMIT"));
    query = QSqlQuery();
    game = QSqlQuery();
    guess = QSqlQuery();
    counts = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    // Each game ends as in play, which stores its counts with its outcome.
    store::Store record(path);
    (void)record.open();
    const auto games = record.gameCounts();
    for (const store::GameCounts &g : *games)
        (void)record.setOutcome(g.game, store::Outcome::Finished);
}

struct Timing
{
    double shownMs = 0;
    double intervalsMs = 0;
    double longestStallMs = 0; // while the people's intervals were computed
    double machineStallMs = 0; // after them, until the machine's rows were shown and painted
    double longestBusyMs = 0; // the windows' thread's processor time between two ticks
    double machineBusyMs = 0;
    double machineMs = 0;
};

// The processor time of the calling thread, in milliseconds.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Opens a fresh program's statistics window over the record and times it.
Timing openOnce(const QString &path, bool expectIntervals)
{
    store::Recorder recorder(std::make_unique<store::Store>(path), QStringLiteral("bench"),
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
    QSignalSpy machine(window->machineSection(), &ui::MachineSection::recordScored);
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
        QElapsedTimer tick;
        tick.start();
        QTimer timer;
        timer.setInterval(1);
        double *longest = &timing.longestStallMs;
        double *busiest = &timing.longestBusyMs;
        double processor = threadMs();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            *longest = std::max(*longest, tick.nsecsElapsed() / 1e6);
            tick.restart();
            const double now = threadMs();
            *busiest = std::max(*busiest, now - processor);
            processor = now;
        });
        timer.start();
        // They may have come already while U and L were painted.
        if (ready.isEmpty() && !ready.wait(120000))
            qFatal("statistics_bench: the intervals never came");
        timing.intervalsMs = clock.nsecsElapsed() / 1e6;
        // Then the machine's rows: its model trained, every game scored;
        // the loop runs on a while after them, for their painting.
        QCoreApplication::processEvents();
        longest = &timing.machineStallMs;
        busiest = &timing.machineBusyMs;
        if (machine.isEmpty() && !machine.wait(120000))
            qFatal("statistics_bench: the machine's rows never came");
        timing.machineMs = clock.nsecsElapsed() / 1e6;
        QSignalSpy(window, &QObject::destroyed).wait(200);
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
    fillRecord(large);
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

    std::vector<double> floor, shown, intervals, stalls, machineStalls, machineRows, busy,
            machineBusy;
    for (int i = 0; i < kOpenings; ++i) {
        floor.push_back(openOnce(empty, false).shownMs);
        const Timing t = openOnce(large, true);
        shown.push_back(t.shownMs);
        intervals.push_back(t.intervalsMs);
        stalls.push_back(t.longestStallMs);
        machineStalls.push_back(t.machineStallMs);
        machineRows.push_back(t.machineMs);
        busy.push_back(t.longestBusyMs);
        machineBusy.push_back(t.machineBusyMs);
    }
    const double f = median(floor), s = median(shown);
    std::printf("Statistics window, median of %d openings:\n", kOpenings);
    std::printf("  empty record, U and L shown    %8.1f ms\n", f);
    std::printf("  10,000 games, U and L shown    %8.1f ms  %5.2fx the empty record  (goal: at "
                "most 100 ms: %s)\n",
                s, s / f, s <= 100 ? "yes" : "NO");
    std::printf("  10,000 games, intervals shown  %8.1f ms\n", median(intervals));
    std::printf("  10,000 games, machine's rows   %8.1f ms\n", median(machineRows));
    std::printf("  longest event-loop stall while the people's intervals were computed: %.1f ms "
                "(the windows' thread busy for at most %.1f ms of it)\n",
                median(stalls), median(busy));
    std::printf("  longest event-loop stall from then until the machine's rows were shown and "
                "painted: %.1f ms (the windows' thread busy for at most %.1f ms of it)  (goal: at "
                "most 5 ms: %s)\n",
                median(machineStalls), median(machineBusy),
                median(machineStalls) <= 5 ? "yes" : "NO");
    return 0;
}
