// How fast the main window answers the player's clicks, beside the floor of
// a click on a bare push button measured the same way.
//
// Each timed click is clickAndSettle(): a press and a release of the left
// button on the centre of the widget, sent as spontaneous mouse events
// through QApplication::notify (QTest::mouseClick), then one
// QCoreApplication::processEvents(). That covers the button's own handling
// (its pressed and released looks are repainted synchronously by Qt), the
// focus moving to the clicked key, the program's click handler with the
// engine's guess and every display update, the result window's copy of the
// estimate, and then the posted update requests with the painting of every
// widget they mark dirty into the offscreen backing store. The window is
// never repainted or grabbed on purpose. After the timed loop one more
// click is watched through an application event filter and reported as
// counters: events delivered, paint events, and events still pending after
// the processEvents() (which the timing would have missed).
//
// The untimed clicks that bring a scenario back to the same state, and the
// per-click check that the click did what it should (a few getters), are
// not part of the figures beyond that check.
//
// The program runs on the offscreen platform with its own application class,
// a fixed clock (text 0 at every reset) and Greek regional settings.
// Options are Google Benchmark's; a summary of the ratios to the bare click
// follows the table, with each repetition of the right and the wrong guess
// also paired with the bare-click repetition run nearest to it. On a busy machine run the floor and
// the scenarios alternated, each figure the median of 21 repetitions:
//   ui_bench --benchmark_filter='BM_Click_(Floor_BareButton|RightGuess|WrongGuess)/'
//            --benchmark_repetitions=21 --benchmark_enable_random_interleaving=true
//            --benchmark_report_aggregates_only=true
// Then the same scenarios run once more in a child process on a screen of
// twice the density (QT_SCALE_FACTOR=2), where the painter scales every
// glyph, with the same options and a summary of its own; set
// QT_SCALE_FACTOR yourself to run at one factor only.
// To see where the instructions of the timed clicks go, run it under
// valgrind --tool=callgrind --toggle-collect='*clickAndSettle*' with
// --benchmark_filter=BM_Click_RightGuess/ (or another scenario) and divide
// by the calls of clickAndSettle.
#include "application.h"
#include "benchenvironment.h"
#include "errorbox.h"
#include "mainwindow.h"
#include "program.h"
#include "recorder.h"
#include "resultwindow.h"
#include "store.h"
#include "storemaker.h"
#include "velmora/game.h"
#include "velmora/texts.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace velmora;

namespace {

ui::Environment benchEnvironment()
{
    return bench::benchEnvironment("ui_bench");
}

// The timed unit: one click and the event-loop pass that follows it. Kept
// out of line and apart from its untimed twin (noipa: no inlining, no
// merging of the two identical bodies) so that callgrind can collect the
// timed clicks alone (--toggle-collect='*clickAndSettle*').
[[gnu::noipa]] void clickAndSettle(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// The same for the untimed clicks that set up the next timed one, under
// its own name so that a profile of the timed clicks leaves them out.
[[gnu::noipa]] void clickUntimed(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Shows a window active, as the player sees it, so that focus changes and
// their repainting happen as they do in use.
bool showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// Counts what reaches any object while it is installed on the application.
class EventTally : public QObject
{
public:
    int events = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        ++events;
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Each run of a scenario in the order they were run, with its clicks' own
// time, so that the summary can pair every repetition with the bare-click
// repetition run nearest to it: the machine's speed drifts over a run, and
// a pair run side by side shares the drift.
struct ClickRun
{
    std::string benchmark;
    benchmark::IterationCount clicks = 0;
    double microsecondsPerClick = 0;
};
std::vector<ClickRun> g_clickRuns;
// The benchmark whose clicks measureClicks() times now.
const char *g_benchmark = "";

// Runs the timed clicks of one scenario. A scenario says which widget to
// click next, what has to be done untimed before that click can be made in
// the same state as the others, and whether the click had its intended
// effect (checked after each click; a click that misses ends the run with an
// error rather than timing something else).
template<typename Scenario>
void measureClicks(benchmark::State &state, Scenario &scenario)
{
    std::chrono::steady_clock::duration clicking{};
    for (auto _ : state) {
        if (scenario.setUpNeeded()) {
            state.PauseTiming();
            scenario.setUp();
            state.ResumeTiming();
        }
        QWidget *target = scenario.target();
        const auto start = std::chrono::steady_clock::now();
        clickAndSettle(target);
        clicking += std::chrono::steady_clock::now() - start;
        if constexpr (requires { scenario.afterClick(); })
            scenario.afterClick();
        if (!scenario.clickWorked()) {
            state.SkipWithError("a click did not have its intended effect");
            break;
        }
    }

    // One more click, untimed and watched.
    if (state.error_occurred())
        return;
    if (state.iterations() > 0) {
        g_clickRuns.push_back({g_benchmark, state.iterations(),
                               std::chrono::duration<double, std::micro>(clicking).count()
                                       / static_cast<double>(state.iterations())});
    }
    if (scenario.setUpNeeded())
        scenario.setUp();
    QWidget *target = scenario.target();
    EventTally tally;
    qApp->installEventFilter(&tally);
    clickUntimed(target);
    const int settled = tally.events;
    const int paints = tally.paints;
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&tally);
    state.counters["events"] = settled;
    state.counters["paints"] = paints;
    state.counters["late_events"] = tally.events - settled;
}

// The main window as the program builds it, with its secondary windows.
class Board
{
public:
    // With a recorder every right guess is committed to its record.
    explicit Board(store::Recorder *recorder = nullptr)
        : m_program(benchEnvironment(), recorder) { }

    bool show() { return showActive(form()); }

    ui::MainWindow *form() const { return m_program.mainWindow(); }
    const Game &game() const { return form()->game(); }
    bool resultShown() const { return m_program.resultShown(); }

    // The key that enters the letter to be guessed now.
    std::size_t rightKey() const
    {
        const Game &g = game();
        const std::u32string_view line
                = textLine(g.position() / kLineWidth + kLinesPerText * g.textIndex());
        return *letterIndex(line[static_cast<std::size_t>(g.position() % kLineWidth)]);
    }

    // Whether solving the current letter would finish the text and open the
    // result window.
    bool onLastLetter() const { return game().position() + 1 >= lettersInText(game().textIndex()); }

    void clickReset() { clickUntimed(form()->resetButton()); }

    // Solves the current letter, or starts over where that would finish the
    // text.
    void solveOrRestart()
    {
        if (onLastLetter())
            clickReset();
        else
            clickUntimed(form()->key(rightKey()));
    }

private:
    ui::Program m_program;
};

// Right guesses through the whole text, so the history box grows from
// empty to a full game's counts. With a cycle of n, the letter at position
// p first takes p mod n wrong guesses, made untimed, so that the right
// guess also has keys to switch back on, the attempts counter to clear and,
// as the counts spread, a new estimate to show; with a cycle of 1 every
// letter is guessed at the first try and the estimate stays 0. The last
// letter is not timed: it opens the result window, a different piece of
// work; a reset takes its place untimed.
class RightGuesses
{
public:
    RightGuesses(Board &board, int cycle) : m_board(board), m_cycle(cycle) { }

    bool setUpNeeded() const
    {
        return m_board.onLastLetter() || m_board.game().attempts() < wrongGuessesWanted();
    }
    void setUp()
    {
        if (m_board.onLastLetter())
            m_board.clickReset();
        const std::size_t right = m_board.rightKey();
        for (std::size_t key = 0; m_board.game().attempts() < wrongGuessesWanted(); ++key) {
            if (key != right && m_board.form()->key(key)->isEnabled())
                clickUntimed(m_board.form()->key(key));
        }
    }
    QWidget *target()
    {
        m_position = m_board.game().position();
        return m_board.form()->key(m_board.rightKey());
    }
    bool clickWorked() const
    {
        const ui::MainWindow *form = m_board.form();
        bool allKeysOn = true;
        for (std::size_t key = 0; key < kAlphabetSize; ++key)
            allKeysOn = allKeysOn && form->key(key)->isEnabled();
        return m_board.game().position() == m_position + 1 && m_board.game().attempts() == 0
               && allKeysOn && !m_board.resultShown();
    }

private:
    int wrongGuessesWanted() const { return m_board.game().position() % m_cycle; }

    Board &m_board;
    int m_cycle;
    int m_position = 0;
};

// Wrong guesses: every wrong key of a letter in turn, each click switching
// one more key off; then the letter is solved untimed and the next one
// taken. The attempts counter runs from 1 to 24.
class WrongGuesses
{
public:
    explicit WrongGuesses(Board &board) : m_board(board) { }

    bool setUpNeeded()
    {
        skipRightKey();
        return m_next >= kAlphabetSize;
    }
    void setUp()
    {
        m_board.solveOrRestart();
        m_next = 0;
        skipRightKey();
    }
    QWidget *target()
    {
        m_attempts = m_board.game().attempts();
        m_key = m_next++;
        return m_board.form()->key(m_key);
    }
    bool clickWorked() const
    {
        return m_board.game().attempts() == m_attempts + 1
               && !m_board.form()->key(m_key)->isEnabled();
    }

private:
    void skipRightKey()
    {
        if (m_next < kAlphabetSize && m_next == m_board.rightKey())
            ++m_next;
    }

    Board &m_board;
    std::size_t m_next = 0;
    std::size_t m_key = 0;
    int m_attempts = 0;
};

// RESET after a little play: one right guess and one wrong guess, made
// untimed, leave a revealed letter, an estimate, a count in the history, an
// attempt and a key switched off for the reset to put back.
class ResetsAfterPlay
{
public:
    explicit ResetsAfterPlay(Board &board) : m_board(board) { }

    bool setUpNeeded() const { return true; }
    void setUp()
    {
        const std::size_t right = m_board.rightKey();
        clickUntimed(m_board.form()->key(right));
        clickUntimed(m_board.form()->key(m_board.rightKey() == 0 ? 1 : 0));
    }
    QWidget *target() { return m_board.form()->resetButton(); }
    bool clickWorked() const
    {
        const Game &game = m_board.game();
        return game.position() == 0 && game.attempts() == 0 && m_board.form()->key(0)->isEnabled()
               && m_board.form()->key(1)->isEnabled();
    }

private:
    Board &m_board;
};

// RESET on a board that a reset has just left: nothing to put back but
// what a reset does whatever the state.
class ResetsIdle
{
public:
    explicit ResetsIdle(Board &board) : m_board(board) { }

    bool setUpNeeded() const { return false; }
    void setUp() { }
    QWidget *target() { return m_board.form()->resetButton(); }
    bool clickWorked() const { return m_board.game().position() == 0; }

private:
    Board &m_board;
};

template<typename Scenario, typename... Arguments>
void runOnBoard(benchmark::State &state, Arguments... arguments)
{
    Board board;
    if (!board.show()) {
        state.SkipWithError("the main window did not become active");
        return;
    }
    Scenario scenario(board, arguments...);
    measureClicks(state, scenario);
}

// Letters take 1 to 4 presses, as in play.
void BM_Click_RightGuess(benchmark::State &state)
{
    g_benchmark = __func__;
    runOnBoard<RightGuesses>(state, 4);
}

// The same with the record of play on: each right guess is handed to the
// record's thread, which commits it in its own transaction in an SQLite file
// in a temporary folder. A player leaves the program idle between clicks,
// and the commit is made then; so before each timed click the record is
// left to finish the commit of the last one, untimed. With `committed` the
// wait for the commit is timed too: the click's whole cost in processor
// time and disk.
class RecordedRightGuesses
{
public:
    RecordedRightGuesses(Board &board, store::Recorder &recorder, bool committed)
        : m_guesses(board, 4), m_recorder(recorder), m_committed(committed)
    { }

    bool setUpNeeded() const { return !m_committed || m_guesses.setUpNeeded(); }
    void setUp()
    {
        m_recorder.flush();
        if (m_guesses.setUpNeeded())
            m_guesses.setUp();
    }
    QWidget *target() { return m_guesses.target(); }
    void afterClick()
    {
        if (m_committed)
            m_recorder.flush();
    }
    bool clickWorked() const { return m_guesses.clickWorked(); }

private:
    RightGuesses m_guesses;
    store::Recorder &m_recorder;
    bool m_committed;
};

// A record of play in a temporary folder, opened before any click is
// timed; a failure ends the run.
struct BenchRecord
{
    QTemporaryDir dir;
    store::Recorder recorder{store::directStores(), dir.filePath(QStringLiteral("velmora.sqlite")),
                             QStringLiteral("bench"), [](const QString &message) {
                                 qFatal("ui_bench: the record failed: %s", qPrintable(message));
                             }};

    BenchRecord() { recorder.open(); }
};

void runRecorded(benchmark::State &state, bool committed)
{
    BenchRecord record;
    store::Recorder &recorder = record.recorder;
    Board board(&recorder);
    if (!board.show()) {
        state.SkipWithError("the main window did not become active");
        return;
    }
    RecordedRightGuesses scenario(board, recorder, committed);
    measureClicks(state, scenario);
}

void BM_Click_RightGuessRecorded(benchmark::State &state)
{
    g_benchmark = __func__;
    runRecorded(state, false);
}

void BM_Click_RightGuessRecordedCommitted(benchmark::State &state)
{
    g_benchmark = __func__;
    runRecorded(state, true);
}

// Recording's share of a right guess, measured in pairs: two main windows
// in one program, one recording and one not, play the same letters, and
// each timed click on one is followed at once by the timed click on the
// other (which goes first alternates), so that both halves of a pair meet
// the same machine. A machine whose speed drifts from second to second
// blurs the separate figures above; the ratio of each pair does not drift
// with it. The counters are the medians of the plain click, of the
// recorded click and of the ratio per pair. With VELMORA_BENCH_AA set,
// both windows play without recording, and the ratio shows how alike the
// two halves of a pair are (about 1.00 here). As in play, the record commits
// the last guess while the program waits for the next click (untimed).
void BM_Click_RecordingPaired(benchmark::State &state)
{
    BenchRecord record;
    store::Recorder &recorder = record.recorder;
    Board plainBoard;
    Board recordedBoard(qEnvironmentVariableIsSet("VELMORA_BENCH_AA") ? nullptr : &recorder);
    if (!plainBoard.show() || !recordedBoard.show()) {
        state.SkipWithError("a main window did not show");
        return;
    }
    RightGuesses plain(plainBoard, 4);
    RightGuesses recorded(recordedBoard, 4);
    std::vector<double> plainUs, recordedUs, ratios;
    QElapsedTimer timer;
    // Each window is made the active one before its click, so that neither
    // pays for being the inactive one.
    const auto timedClick = [&](Board &board, RightGuesses &scenario) {
        board.show();
        QWidget *target = scenario.target();
        timer.start();
        clickAndSettle(target);
        return timer.nsecsElapsed() / 1e3;
    };
    bool plainFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        recorder.flush();
        for (RightGuesses *scenario : {&plain, &recorded}) {
            if (scenario->setUpNeeded())
                scenario->setUp();
        }
        state.ResumeTiming();
        double p = 0, r = 0;
        if (plainFirst) {
            p = timedClick(plainBoard, plain);
            r = timedClick(recordedBoard, recorded);
        } else {
            r = timedClick(recordedBoard, recorded);
            p = timedClick(plainBoard, plain);
        }
        plainFirst = !plainFirst;
        if (!plain.clickWorked() || !recorded.clickWorked()) {
            state.SkipWithError("a click did not have its intended effect");
            break;
        }
        plainUs.push_back(p);
        recordedUs.push_back(r);
        ratios.push_back(r / p);
    }
    if (state.error_occurred() || ratios.empty())
        return;
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["plain_us"] = median(plainUs);
    state.counters["recorded_us"] = median(recordedUs);
    state.counters["ratio"] = median(ratios);
}

void BM_Click_RightGuessFirstTry(benchmark::State &state)
{
    g_benchmark = __func__;
    runOnBoard<RightGuesses>(state, 1);
}

void BM_Click_WrongGuess(benchmark::State &state)
{
    g_benchmark = __func__;
    runOnBoard<WrongGuesses>(state);
}

void BM_Click_Reset(benchmark::State &state)
{
    g_benchmark = __func__;
    runOnBoard<ResetsAfterPlay>(state);
}

void BM_Click_ResetIdle(benchmark::State &state)
{
    g_benchmark = __func__;
    runOnBoard<ResetsIdle>(state);
}

// The floor: a push button with the size and caption of a key but the
// default font and palette, in a bare top-level window, connected to an
// empty slot, clicked the same way.
class BareButton
{
public:
    explicit BareButton(QPushButton *button) : m_button(button) { }

    bool setUpNeeded() const { return false; }
    void setUp() { }
    QWidget *target() { return m_button; }
    bool clickWorked() const { return true; }

private:
    QPushButton *m_button;
};

void BM_Click_Floor_BareButton(benchmark::State &state)
{
    g_benchmark = __func__;
    QWidget window;
    window.resize(200, 100);
    auto *button = new QPushButton(QStringLiteral("A"), &window);
    button->setGeometry(40, 30, 41, 41);
    QObject::connect(button, &QPushButton::clicked, &window, [] {});
    if (!showActive(&window)) {
        state.SkipWithError("the bare window did not become active");
        return;
    }
    // The check the scenario cannot make without putting work in the slot:
    // a click made this way does reach the button's clicked signal.
    int clicks = 0;
    const auto probe = QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    clickUntimed(button);
    QObject::disconnect(probe);
    if (clicks != 1) {
        state.SkipWithError("the click did not reach the bare button");
        return;
    }
    BareButton scenario(button);
    measureClicks(state, scenario);
}

BENCHMARK(BM_Click_Floor_BareButton)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Click_RightGuess)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Click_RightGuessRecorded)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Click_RightGuessRecordedCommitted)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Click_RecordingPaired)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Click_RightGuessFirstTry)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Click_WrongGuess)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Click_Reset)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Click_ResetIdle)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Passes everything on to the reporter that --benchmark_format asks for and
// keeps each benchmark's real time per click for the summary. With
// repetitions the median is kept.
class RecordingReporter : public benchmark::BenchmarkReporter
{
public:
    RecordingReporter() : m_display(benchmark::CreateDefaultDisplayReporter()) { }

    bool ReportContext(const Context &context) override
    {
        return m_display->ReportContext(context);
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        m_display->ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            const double microseconds = run.GetAdjustedRealTime() * microsecondsPer(run.time_unit);
            const auto ratio = run.counters.find("ratio");
            if (run.run_type == Run::RT_Iteration) {
                if (!m_hasMedian.count(name)) {
                    m_microseconds[name] = microseconds;
                    if (ratio != run.counters.end())
                        m_pairedRatio = ratio->second.value;
                }
            } else if (run.aggregate_name == "median") {
                m_microseconds[name] = microseconds;
                m_hasMedian[name] = true;
                if (ratio != run.counters.end())
                    m_pairedRatio = ratio->second.value;
            }
        }
    }

    void Finalize() override { m_display->Finalize(); }

    const std::map<std::string, double> &microseconds() const { return m_microseconds; }
    // The recorded click over the plain one, per pair; 0 when not measured.
    double pairedRatio() const { return m_pairedRatio; }

private:
    static double microsecondsPer(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-3;
        case benchmark::kMicrosecond:
            return 1.0;
        case benchmark::kMillisecond:
            return 1e3;
        case benchmark::kSecond:
            return 1e6;
        }
        return 1.0;
    }

    std::unique_ptr<benchmark::BenchmarkReporter> m_display;
    std::map<std::string, double> m_microseconds;
    std::map<std::string, bool> m_hasMedian;
    double m_pairedRatio = 0;
};

// The goals, in bare clicks: a right guess within 8, a wrong one within 4.
constexpr double kRightGuessBudget = 8.0;
constexpr double kWrongGuessBudget = 4.0;
// The share that recording may add to a right-guess click.
constexpr double kRecordingBudget = 0.10;

// The median, over the repetitions of `benchmark`, of its time per click
// over that of the bare-click repetition run nearest to it; the count of
// pairs is 0 when either was not run. Only the runs of each benchmark's
// final number of clicks count: the shorter runs before them only settle
// that number.
std::pair<double, std::size_t> pairedWithFloor(const std::string &benchmark)
{
    const std::string floor = "BM_Click_Floor_BareButton";
    std::map<std::string, benchmark::IterationCount> finalClicks;
    for (const ClickRun &run : g_clickRuns)
        finalClicks[run.benchmark] = std::max(finalClicks[run.benchmark], run.clicks);
    const auto counts = [&](std::size_t i, const std::string &name) {
        return g_clickRuns[i].benchmark == name && g_clickRuns[i].clicks == finalClicks[name];
    };
    std::vector<double> ratios;
    for (std::size_t i = 0; i < g_clickRuns.size(); ++i) {
        if (!counts(i, benchmark))
            continue;
        std::size_t nearest = g_clickRuns.size();
        for (std::size_t j = 0; j < g_clickRuns.size(); ++j) {
            const auto distance = [i](std::size_t k) {
                return k > i ? k - i : i - k;
            };
            if (counts(j, floor)
                && (nearest == g_clickRuns.size() || distance(j) < distance(nearest)))
                nearest = j;
        }
        if (nearest < g_clickRuns.size() && g_clickRuns[nearest].microsecondsPerClick > 0)
            ratios.push_back(g_clickRuns[i].microsecondsPerClick
                             / g_clickRuns[nearest].microsecondsPerClick);
    }
    if (ratios.empty())
        return {0, 0};
    std::sort(ratios.begin(), ratios.end());
    const std::size_t middle = ratios.size() / 2;
    const double median
            = ratios.size() % 2 == 1 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
    return {median, ratios.size()};
}

void printSummary(std::FILE *out, const std::map<std::string, double> &microseconds,
                  double pairedRatio)
{
    const auto floor = microseconds.find("BM_Click_Floor_BareButton");
    if (floor == microseconds.end() || floor->second <= 0) {
        std::fprintf(out, "\nNo ratios: the bare-button floor was not measured.\n");
        return;
    }
    std::fprintf(out,
                 "\nAt a device pixel ratio of %.2f, per click, real time, against the bare "
                 "button (%.2f us):\n",
                 qApp->devicePixelRatio(), floor->second);
    const std::pair<const char *, const char *> rows[] = {
            {"BM_Click_RightGuess", "right guess"},
            {"BM_Click_RightGuessRecorded", "right guess, recorded"},
            {"BM_Click_RightGuessRecordedCommitted", "right guess, until committed"},
            {"BM_Click_RightGuessFirstTry", "right guess, first try"},
            {"BM_Click_WrongGuess", "wrong guess"},
            {"BM_Click_Reset", "reset after play"},
            {"BM_Click_ResetIdle", "reset, nothing to undo"},
    };
    for (const auto &[name, label] : rows) {
        const auto found = microseconds.find(name);
        if (found == microseconds.end())
            continue;
        std::fprintf(out, "  %-24s %9.2f us  %6.2fx floor\n", label, found->second,
                     found->second / floor->second);
    }
    const auto right = microseconds.find("BM_Click_RightGuess");
    if (right != microseconds.end()) {
        const double ratio = right->second / floor->second;
        std::fprintf(out, "Right guess within %.0fx the bare click: %s (%.2fx)\n",
                     kRightGuessBudget, ratio <= kRightGuessBudget ? "yes" : "NO", ratio);
        const auto wrong = microseconds.find("BM_Click_WrongGuess");
        if (wrong != microseconds.end()) {
            const double wrongRatio = wrong->second / floor->second;
            std::fprintf(out, "Wrong guess within %.0fx the bare click: %s (%.2fx)\n",
                         kWrongGuessBudget, wrongRatio <= kWrongGuessBudget ? "yes" : "NO",
                         wrongRatio);
        }
        const std::pair<const char *, const char *> paired[] = {
                {"BM_Click_RightGuess", "right guess"},
                {"BM_Click_WrongGuess", "wrong guess"},
        };
        for (const auto &[name, label] : paired) {
            const auto [ratio, pairs] = pairedWithFloor(name);
            if (pairs > 0)
                std::fprintf(out,
                             "Paired, %s over the bare click run nearest to it, median of %zu: "
                             "%.2fx\n",
                             label, pairs, ratio);
        }
        const auto recorded = microseconds.find("BM_Click_RightGuessRecorded");
        if (recorded != microseconds.end() && right->second > 0)
            std::fprintf(out, "Recorded right guess against the plain one, timed apart: %+.1f%%\n",
                         100 * (recorded->second / right->second - 1));
        const auto committed = microseconds.find("BM_Click_RightGuessRecordedCommitted");
        if (committed != microseconds.end() && right->second > 0)
            std::fprintf(out,
                         "A right guess until its commit is in the file: %.1f%% more than "
                         "unrecorded\n",
                         100 * (committed->second / right->second - 1));
    }
    if (pairedRatio > 0) {
        const double added = pairedRatio - 1;
        std::fprintf(out,
                     "Recording adds %.1f%% to a right guess, timed in pairs (goal: at most "
                     "%.0f%%): %s\n",
                     100 * added, 100 * kRecordingBudget, added <= kRecordingBudget ? "yes" : "NO");
    }
}

// The offscreen platform warns each time a window is shown that it cannot
// pass size hints on; that says nothing about the measurement.
QtMessageHandler g_defaultMessageHandler = nullptr;

void quietMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    g_defaultMessageHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_defaultMessageHandler = qInstallMessageHandler(quietMessageHandler);

    // The summary goes after the table on the console; with a machine format
    // it goes to the error stream so that the output stays parseable.
    bool consoleFormat = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0)
            consoleFormat = std::strcmp(argv[i] + 19, "console") == 0;
    }

    // Google Benchmark takes its options out of argv: the run at the second
    // scale factor is given them all again.
    QStringList givenArguments;
    for (int i = 1; i < argc; ++i)
        givenArguments << QString::fromLocal8Bit(argv[i]);

    benchmark::Initialize(&argc, argv);
    ui::Application app(argc, argv, ui::showErrorBox);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    printSummary(consoleFormat ? stdout : stderr, reporter.microseconds(), reporter.pairedRatio());
    std::fflush(consoleFormat ? stdout : stderr);

    // The same once more at a scale factor of 2, unless a factor was set.
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        QProcess scaled;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        scaled.setProcessEnvironment(environment);
        scaled.setProcessChannelMode(QProcess::ForwardedChannels);
        scaled.start(QCoreApplication::applicationFilePath(), givenArguments);
        if (!scaled.waitForFinished(-1) || scaled.exitStatus() != QProcess::NormalExit
            || scaled.exitCode() != 0) {
            std::fprintf(stderr, "ui_bench: the run at a scale factor of 2 failed\n");
            return 1;
        }
    }
    return 0;
}
