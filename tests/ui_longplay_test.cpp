// A long, seeded, random play of the real windows on the offscreen platform.
//
// Each seed drives a fresh program through tens of thousands of events: key
// clicks (right, wrong and switched-off keys), RESET, "play again", closing
// the program, the About window, keyboard navigation and the player's edits
// of the history box, with the clock and the regional settings changing in
// between. A small model of the game predicts what every event does; after
// each event the engine, the model and the windows are checked against each
// other.
//
// The keyboard focus of the main window is checked too: a pressed key gives
// it to the window itself, the window passes it on to its first enabled
// control when it is activated with nothing else focused, and Tab, Shift+Tab
// and the arrows from the window itself go where they should.
//
// VELMORA_LONGPLAY_SEEDS ("7" or "7,12,99") and VELMORA_LONGPLAY_EVENTS
// (events per seed) choose the run. A failure names its seed and event; the
// same seed repeats the same events, so a run of that seed with at least as
// many events reproduces it.

#include "aboutwindow.h"
#include "mainwindow.h"
#include "program.h"
#include "resultwindow.h"
#include "ui_test_support.h"
#include "velmora/game.h"
#include "velmora/numberformat.h"
#include "velmora/statistics.h"
#include "velmora/texts.h"

#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace velmora;
using velmora::test::FakeEnvironment;

namespace {

constexpr std::array<quint64, 4> kDefaultSeeds{20080216, 1, 4242, 987654321};
constexpr int kDefaultEvents = 25000;

using velmora::test::q;

std::u32string u32(const std::string &ascii)
{
    return {ascii.begin(), ascii.end()};
}

// The seeds to play: VELMORA_LONGPLAY_SEEDS, a list separated by commas or
// spaces, or the default ones.
QList<quint64> seedsToPlay()
{
    QList<quint64> seeds;
    const QString listed = qEnvironmentVariable("VELMORA_LONGPLAY_SEEDS");
    for (const QString &item :
         listed.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint64 seed = item.toULongLong(&ok);
        if (ok)
            seeds << seed;
        else
            qWarning("VELMORA_LONGPLAY_SEEDS: '%s' is not a seed", qPrintable(item));
    }
    if (seeds.isEmpty())
        seeds = QList<quint64>(kDefaultSeeds.begin(), kDefaultSeeds.end());
    return seeds;
}

int eventsPerSeed()
{
    bool ok = false;
    const int events = qEnvironmentVariableIntValue("VELMORA_LONGPLAY_EVENTS", &ok);
    return ok && events > 0 ? events : kDefaultEvents;
}

// Regional settings the player's system may switch to. The last two make
// every text choice fail: the seventh character of the time text is a
// letter of the marker, or the time separator.
struct SettingsCase
{
    const char *name;
    RegionalSettings settings;
};

const std::vector<SettingsCase> &settingsCases()
{
    static const std::vector<SettingsCase> cases{
            {"24-hour, decimal comma", {.decimalSeparator = U','}},
            {"24-hour, no leading zero, decimal point",
             {.leadingZero = false, .decimalSeparator = U'.'}},
            {"12-hour, marker after",
             {.twelveHour = true,
              .leadingZero = false,
              .amMarker = U"πμ",
              .pmMarker = U"μμ",
              .decimalSeparator = U','}},
            {"12-hour, short marker first, Arabic decimal separator",
             {.twelveHour = true,
              .markerFirst = true,
              .amMarker = U"ص",
              .pmMarker = U"م",
              .decimalSeparator = U'\u066B'}},
            {"12-hour, 7-letter marker first",
             {.twelveHour = true,
              .markerFirst = true,
              .amMarker = U"ΠΡΩΙΝΟΣ",
              .pmMarker = U"ΑΠΟΓΕΥΜ",
              .decimalSeparator = U'.'}},
            {"12-hour, 3-letter marker first, dotted clock",
             {.twelveHour = true,
              .markerFirst = true,
              .amMarker = U"a.m",
              .pmMarker = U"p.m",
              .timeSeparator = U'.',
              .decimalSeparator = U','}},
    };
    return cases;
}

// Counts the quit requests that reach the application.
class QuitCounter : public QObject
{
public:
    int requests = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            ++requests;
        return QObject::eventFilter(watched, event);
    }
};

// Qt warnings raised while the program runs. Not counted: Qt Test's notes
// that a synthetic key or mouse event went unhandled (a click on a key that
// is off, a key the focused control does not use), which are not shown at
// all, and what the offscreen platform says it cannot do.
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.endsWith(QLatin1String("not accepted by receiving widget")))
        return;
    if (type != QtDebugMsg && type != QtInfoMsg
        && !message.startsWith(QLatin1String("This plugin does not support")))
        g_warnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Code points written out, so that a failure shows control characters and
// direction marks.
QString visible(const QString &text)
{
    QString out;
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x20 && c < 0x7F && c != U'\\')
            out += QChar(static_cast<char16_t>(c));
        else if (c == U'\n')
            out += QStringLiteral("\\n");
        else
            out += QStringLiteral("\\u{%1}").arg(static_cast<uint>(c), 0, 16);
    }
    return out;
}

std::size_t lineCount(const std::u32string &text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), U'\n')) + 1;
}

QString firstDifference(const QString &shown, const QString &expected)
{
    qsizetype i = 0;
    while (i < shown.size() && i < expected.size() && shown[i] == expected[i])
        ++i;
    const qsizetype from = std::max<qsizetype>(0, i - 12);
    return QStringLiteral("lengths %1 and %2, first difference at %3: \"%4\" vs \"%5\"")
            .arg(shown.size())
            .arg(expected.size())
            .arg(i)
            .arg(visible(shown.mid(from, 40)), visible(expected.mid(from, 40)));
}

// What the test expects the game to be, built from the events alone.
struct Model
{
    int text = 0;
    int position = 0;
    int attempts = 0;
    PressCounts counts{};
    std::bitset<kAlphabetSize> tried; // keys pressed for the current letter
    RegionalSettings settings; // as last given to the game
    std::u32string entropyText = U"0";
    char32_t entropySeparator = U'.'; // the decimal separator it was written with
    std::u32string resultValue = U"0";
    bool rightGuessSeen = false;
    bool resultShown = false;
    bool aboutShown = false;
    int errors = 0;
    QString lastError;
    bool stubborn = false; // the player tries every wrong key before the right one
};

// How the next change of the history should relate to the history before
// it, kept as a few samples so that a long history is not copied.
struct HistoryExpectation
{
    enum class Kind { None, Prepend, Blank } kind = Kind::None;
    // A right guess: this count in front, then the old history whole.
    std::u32string prepended;
    std::size_t oldSize = 0;
    std::u32string oldStart;
    std::u32string oldEnd;
    // A reset: as many lines as before, the first eleven blanked, and what
    // followed them (from the line feed that ended the eleventh) unchanged.
    std::size_t oldLines = 0;
    std::u32string afterEleventhLine;
};

// What a run went through, printed at its end: a run that never reaches the
// end of a text, say, tests less than its event count suggests.
struct Tally
{
    int rightGuesses = 0;
    int twentyFivePresses = 0; // letters found at the last possible press
    int keyboardPresses = 0; // keys pressed with Space or Enter
    int offKeyClicks = 0;
    int textsFinished = 0;
    int resets = 0;
    int failedResets = 0;
    int closes = 0;
    int largePastes = 0;
    int emptyPastes = 0;
    int drops = 0;
    int activations = 0;
    std::size_t longestHistory = 0;
};

class LongPlay
{
public:
    explicit LongPlay(quint64 seed);
    ~LongPlay();

    // Plays `events` events; returns a description of the first broken
    // check, or an empty string.
    QString play(int events);

private:
    enum class Control { Key, Reset, History, PlayAgain, Close, AboutOk, Other };

    int below(int n) { return static_cast<int>(m_random() % static_cast<quint64>(n)); }
    bool percent(int p) { return below(100) < p; }
    template<typename T>
    const T &pick(const std::vector<T> &items)
    {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }

    char32_t currentLetter() const;
    int lettersIn(int text) const;

    QString step();
    QString check();
    QString checkHistory();

    // Predictions: what the model expects from a press, a reset, "play again".
    void expectPress(std::size_t index);
    void expectReset();
    void startLetter() { m_model.stubborn = percent(4); }

    // The events.
    void clickKey();
    void clickReset();
    QString pressKeyboardKey();
    void clickCredit();
    void closeAbout();
    void playAgain();
    void closeResultWindow();
    QString closeProgram();
    void changeClock();
    void changeSettings();
    void editHistory();
    void pasteLargeText();
    void pasteFromNothing();
    void dropOnHistory();
    void clearHistory();
    void switchToAnotherProgram();

    // Focus: activates the main window as a window manager would, and what
    // the focus should be afterwards.
    void activateMainWindow();
    QWidget *firstEnabledControl() const;
    void expectFocus(QWidget *widget) { m_expectFocus = widget; }

    // History edit helpers.
    void placeCursor();
    int safePosition(int position) const;
    void typeText(const QString &text);
    QString randomTyping();
    QString randomCounts();
    QString randomInsertion();
    QString randomPaste(int length);

    QString closeAndReopen(const std::function<void()> &close);
    QWidget *keyboardTarget() const;
    Control classify(QWidget *widget, std::size_t *keyIndex) const;
    void note(const QString &action);

    quint64 m_seed;
    std::mt19937_64 m_random;
    FakeEnvironment m_env;
    std::unique_ptr<ui::Program> m_program;
    ui::MainWindow *m_mainWindow = nullptr;
    ui::ResultWindow *m_resultWindow = nullptr;
    ui::AboutWindow *m_aboutWindow = nullptr;
    std::array<QLabel *, Game::kMaskCount> m_maskLabels{};
    QLabel *m_attemptsLabel = nullptr;
    QLabel *m_entropyLabel = nullptr;
    QLabel *m_resultLabel = nullptr;
    QWidget *m_credit = nullptr;
    QPlainTextEdit *m_history = nullptr;
    QPushButton *m_playAgain = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_aboutOk = nullptr;
    std::array<std::u32string, kTextCount> m_texts;

    QuitCounter m_quitCounter;
    int m_closedSignals = 0;
    quint64 m_documentChanges = 0;

    Model m_model;
    Tally m_tally;
    HistoryExpectation m_expectHistory;
    quint64 m_checkedDocumentChanges = ~quint64{0};
    quint64 m_checkedRevision = ~quint64{0};
    std::size_t m_checkedHistorySize = 0;

    QWidget m_otherProgram; // a window of "another program"
    QWidget *m_expectFocus = nullptr; // the main window's focus after this event
    QString m_problem; // found while an event was played

    int m_event = 0;
    std::deque<QString> m_trail;
};

LongPlay::LongPlay(quint64 seed) : m_seed(seed), m_random(seed)
{
    for (int t = 0; t < kTextCount; ++t)
        m_texts[static_cast<std::size_t>(t)] = test::fullText(t);

    // A random clock and settings at start-up, a failing text choice
    // included: the main window then starts on text 0 and reports it.
    changeClock();
    const SettingsCase &start = pick(settingsCases());
    m_env.settings = start.settings;
    m_model.settings = start.settings;
    try {
        m_model.text = chooseText(m_model.settings, m_env.now);
    } catch (const ConversionError &error) {
        m_model.text = 0;
        ++m_model.errors;
        m_model.lastError = QString::fromUtf8(error.what());
    }
    startLetter();
    note(QStringLiteral("start with %1").arg(QLatin1String(start.name)));

    // Only the program's own request to quit is to be counted, not Qt's
    // when the last window closes.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(&m_quitCounter);

    m_program = std::make_unique<ui::Program>(m_env.environment());
    m_mainWindow = m_program->mainWindow();
    m_resultWindow = m_program->resultWindow();
    m_aboutWindow = m_program->aboutWindow();
    // Look the controls up under each window's own content: the secondary
    // windows are children of the main window and reuse its object names.
    for (int i = 0; i < Game::kMaskCount; ++i)
        m_maskLabels[static_cast<std::size_t>(i)]
                = test::control<QLabel>(m_mainWindow, QStringLiteral("Label%1").arg(i + 1));
    m_attemptsLabel = test::control<QLabel>(m_mainWindow, QStringLiteral("TProspathia"));
    m_entropyLabel = test::control<QLabel>(m_mainWindow, QStringLiteral("Entropy"));
    m_credit = test::control(m_mainWindow, QStringLiteral("Label7"));
    m_history = test::control<QPlainTextEdit>(m_mainWindow, QStringLiteral("Memo1"));
    m_resultLabel = test::control<QLabel>(m_resultWindow, QStringLiteral("Label1"));
    m_playAgain = test::control<QPushButton>(m_resultWindow, QStringLiteral("Button1"));
    m_close = test::control<QPushButton>(m_resultWindow, QStringLiteral("Button2"));
    m_aboutOk = test::control<QPushButton>(m_aboutWindow, QStringLiteral("Button1"));

    QObject::connect(m_mainWindow, &ui::MainWindow::closed, [this] { ++m_closedSignals; });
    QObject::connect(m_history->document(), &QTextDocument::contentsChange,
                     [this] { ++m_documentChanges; });
    m_otherProgram.setObjectName(QStringLiteral("OtherProgram"));
    m_otherProgram.setWindowTitle(QStringLiteral("another program"));
    m_otherProgram.resize(200, 100);
    m_program->show();
    QCoreApplication::processEvents();
}

LongPlay::~LongPlay()
{
    qApp->removeEventFilter(&m_quitCounter);
}

char32_t LongPlay::currentLetter() const
{
    return m_texts[static_cast<std::size_t>(m_model.text)].at(
            static_cast<std::size_t>(m_model.position));
}

int LongPlay::lettersIn(int text) const
{
    return static_cast<int>(m_texts[static_cast<std::size_t>(text)].find(U'.'));
}

void LongPlay::note(const QString &action)
{
    m_trail.push_back(QStringLiteral("event %1: %2").arg(m_event).arg(action));
    if (m_trail.size() > 12)
        m_trail.pop_front();
}

QString LongPlay::play(int events)
{
    for (const QWidget *widget : std::initializer_list<const QWidget *>{
                 m_maskLabels[0], m_maskLabels[1], m_maskLabels[2], m_maskLabels[3],
                 m_attemptsLabel, m_entropyLabel, m_credit, m_history, m_resultLabel, m_playAgain,
                 m_close, m_aboutOk}) {
        if (!widget)
            return QStringLiteral("seed %1: a control of the windows was not found").arg(m_seed);
    }

    QString problem = check();
    for (m_event = 1; problem.isEmpty() && m_event <= events; ++m_event) {
        problem = step();
        QCoreApplication::processEvents();
        if (problem.isEmpty())
            problem = check();
    }
    const Tally &t = m_tally;
    qInfo("seed %llu, %d events: %d letters found (%d at the 25th press), %d keys pressed from "
          "the keyboard, %d clicks on keys that were off, %d texts finished, %d resets (%d with "
          "a failed text choice), %d closes, %d pastes of 1 MB, %d pastes from an empty "
          "clipboard or selection, %d drops, %d activations of the main window, longest "
          "history %zu",
          static_cast<unsigned long long>(m_seed), m_event - 1, t.rightGuesses, t.twentyFivePresses,
          t.keyboardPresses, t.offKeyClicks, t.textsFinished, t.resets, t.failedResets, t.closes,
          t.largePastes, t.emptyPastes, t.drops, t.activations, t.longestHistory);
    if (problem.isEmpty())
        return {};
    const int failed = m_event - 1;
    const QStringList trail(m_trail.begin(), m_trail.end());
    return QStringLiteral("seed %1 event %2: %3\nlast events:\n  %4\nrepeat with "
                          "VELMORA_LONGPLAY_SEEDS=%1 VELMORA_LONGPLAY_EVENTS=%5")
            .arg(QString::number(m_seed), QString::number(failed), problem,
                 trail.join(QStringLiteral("\n  ")), QString::number(std::max(failed, 1)));
}

// One event, chosen by weight among those that make sense now.
QString LongPlay::step()
{
    // About three pastes of a megabyte per 25,000 events: they are slow.
    if (below(100000) < 12) {
        pasteLargeText();
        return {};
    }

    const bool finished = m_model.position == lettersIn(m_model.text);
    const bool largeHistory = m_history->document()->characterCount() > 65536;
    const bool result = m_model.resultShown;
    enum class Event {
        Key,
        Keyboard,
        Edit,
        Clear,
        Reset,
        PlayAgain,
        CloseResult,
        Close,
        Credit,
        CloseAbout,
        Clock,
        Settings,
        OtherProgram,
    };
    const std::array<std::pair<Event, int>, 13> weights{{
            {Event::Key, 5200},
            {Event::Keyboard, 1400},
            {Event::Edit, 900},
            {Event::Clear, largeHistory ? 250 : 15},
            {Event::Reset, finished ? 800 : 5},
            {Event::PlayAgain, result ? 800 : 0},
            {Event::CloseResult, result ? 200 : 0},
            {Event::Close, result ? 80 : 8},
            {Event::Credit, 50},
            {Event::CloseAbout, m_model.aboutShown ? 600 : 0},
            {Event::Clock, 300},
            {Event::Settings, 30},
            {Event::OtherProgram, 60},
    }};
    int total = 0;
    for (const auto &[event, weight] : weights)
        total += weight;
    int roll = below(total);
    Event chosen = Event::Key;
    for (const auto &[event, weight] : weights) {
        if (roll < weight) {
            chosen = event;
            break;
        }
        roll -= weight;
    }

    switch (chosen) {
    case Event::Key:
        clickKey();
        break;
    case Event::Keyboard:
        return pressKeyboardKey();
    case Event::Edit:
        editHistory();
        break;
    case Event::Clear:
        clearHistory();
        break;
    case Event::Reset:
        clickReset();
        break;
    case Event::PlayAgain:
        playAgain();
        break;
    case Event::CloseResult:
        closeResultWindow();
        break;
    case Event::Close:
        return closeProgram();
    case Event::Credit:
        clickCredit();
        break;
    case Event::CloseAbout:
        closeAbout();
        break;
    case Event::Clock:
        changeClock();
        break;
    case Event::Settings:
        changeSettings();
        break;
    case Event::OtherProgram:
        switchToAnotherProgram();
        break;
    }
    return {};
}

void LongPlay::expectPress(std::size_t index)
{
    Model &m = m_model;
    if (m.tried[index]) {
        ++m_tally.offKeyClicks;
        return; // the key is off: nothing happens
    }
    m.tried.set(index);
    ++m.attempts;
    if (kAlphabet[index].letter != currentLetter())
        return;

    ++m_tally.rightGuesses;
    if (m.attempts == 25)
        ++m_tally.twentyFivePresses;

    const std::u32string &before = m_mainWindow->game().historyText();
    m_expectHistory = {};
    m_expectHistory.kind = HistoryExpectation::Kind::Prepend;
    m_expectHistory.prepended = U"," + u32(std::to_string(m.attempts));
    m_expectHistory.oldSize = before.size();
    m_expectHistory.oldStart = before.substr(0, 32);
    m_expectHistory.oldEnd
            = before.substr(before.size() - std::min<std::size_t>(before.size(), 32));

    ++m.counts[static_cast<std::size_t>(m.attempts - 1)];
    ++m.position;
    m.attempts = 0;
    m.tried.reset();
    m.entropySeparator = m.settings.decimalSeparator;
    m.entropyText = formatGeneral(upperBound(m.counts), m.entropySeparator);
    m.resultValue = m.entropyText;
    m.rightGuessSeen = true;
    if (m.position == lettersIn(m.text)) {
        m.resultShown = true;
        ++m_tally.textsFinished;
    }
    startLetter();
}

void LongPlay::expectReset()
{
    Model &m = m_model;
    ++m_tally.resets;
    try {
        m.text = chooseText(m.settings, m_env.now);
    } catch (const ConversionError &error) {
        // The game starts over on the text it played last.
        ++m_tally.failedResets;
        ++m.errors;
        m.lastError = QString::fromUtf8(error.what());
    }
    m.position = 0;
    m.attempts = 0;
    m.counts = {};
    m.tried.reset();
    m.entropyText = U"0";
    startLetter();

    const std::u32string &before = m_mainWindow->game().historyText();
    m_expectHistory = {};
    m_expectHistory.kind = HistoryExpectation::Kind::Blank;
    m_expectHistory.oldLines = lineCount(before);
    std::size_t lineEnd = 0;
    for (int line = 0; line < 11 && lineEnd != std::u32string::npos; ++line)
        lineEnd = before.find(U'\n', line == 0 ? 0 : lineEnd + 1);
    if (lineEnd != std::u32string::npos)
        m_expectHistory.afterEleventhLine = before.substr(lineEnd, 32);
}

void LongPlay::clickKey()
{
    const char32_t letter = currentLetter();
    std::vector<std::size_t> wrong;
    std::vector<std::size_t> off;
    std::size_t right = kAlphabetSize;
    for (std::size_t i = 0; i < kAlphabetSize; ++i) {
        if (m_model.tried[i])
            off.push_back(i);
        else if (kAlphabet[i].letter == letter)
            right = i;
        else
            wrong.push_back(i);
    }
    const int roll = below(100);
    std::size_t index;
    QString kind;
    if (!off.empty() && roll < 15) {
        index = pick(off);
        kind = QStringLiteral("off");
    } else if (right < kAlphabetSize && (wrong.empty() || (!m_model.stubborn && roll < 60))) {
        index = right;
        kind = QStringLiteral("right");
    } else if (!wrong.empty()) {
        index = pick(wrong);
        kind = QStringLiteral("wrong");
    } else {
        index = static_cast<std::size_t>(below(kAlphabetSize));
        kind = QStringLiteral("off");
    }
    note(QStringLiteral("click %1 (%2)").arg(QLatin1String(kAlphabet[index].key.data()), kind));
    activateMainWindow();
    if (!m_model.tried[index])
        expectFocus(m_mainWindow); // the pressed key is switched off first
    expectPress(index);
    QTest::mouseClick(m_mainWindow->key(index), Qt::LeftButton);
}

void LongPlay::clickReset()
{
    note(QStringLiteral("click RESET"));
    expectReset();
    activateMainWindow();
    QTest::mouseClick(m_mainWindow->resetButton(), Qt::LeftButton);
}

// The widget that receives the keyboard: the focus widget of the active
// window, or the main window when nothing visible has the focus.
QWidget *LongPlay::keyboardTarget() const
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->isVisible())
        return focus;
    QWidget *active = QApplication::activeWindow();
    if (active && active->isVisible())
        return active;
    return m_mainWindow;
}

LongPlay::Control LongPlay::classify(QWidget *widget, std::size_t *keyIndex) const
{
    for (std::size_t i = 0; i < kAlphabetSize; ++i) {
        if (widget == m_mainWindow->key(i)) {
            *keyIndex = i;
            return Control::Key;
        }
    }
    if (widget == m_mainWindow->resetButton())
        return Control::Reset;
    if (widget == m_history)
        return Control::History;
    if (widget == m_playAgain)
        return Control::PlayAgain;
    if (widget == m_close)
        return Control::Close;
    if (widget == m_aboutOk)
        return Control::AboutOk;
    return Control::Other;
}

QString LongPlay::pressKeyboardKey()
{
    struct KeyChoice
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *name;
    };
    static const std::array<KeyChoice, 9> keys{{
            {Qt::Key_Tab, Qt::NoModifier, "Tab"},
            {Qt::Key_Tab, Qt::ShiftModifier, "Shift+Tab"},
            {Qt::Key_Left, Qt::NoModifier, "Left"},
            {Qt::Key_Right, Qt::NoModifier, "Right"},
            {Qt::Key_Up, Qt::NoModifier, "Up"},
            {Qt::Key_Down, Qt::NoModifier, "Down"},
            {Qt::Key_Space, Qt::NoModifier, "Space"},
            {Qt::Key_Return, Qt::NoModifier, "Return"},
            {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
    }};
    const KeyChoice *chosen = &keys[static_cast<std::size_t>(below(static_cast<int>(keys.size())))];
    // Now and then the player first brings a secondary window to the front.
    if (m_model.resultShown && percent(30)) {
        m_resultWindow->activateWindow();
        QCoreApplication::processEvents();
    } else if (m_model.aboutShown && percent(30)) {
        m_aboutWindow->activateWindow();
        QCoreApplication::processEvents();
    }
    QWidget *target = keyboardTarget();
    // With the focus resting on the main window only Tab and Shift+Tab do
    // anything; the player soon learns to press Tab.
    if (target == m_mainWindow && m_mainWindow->focusWidget() == m_mainWindow && percent(40))
        chosen = &keys[0];
    const KeyChoice &choice = *chosen;
    std::size_t keyIndex = 0;
    const Control control = classify(target, &keyIndex);
    note(QStringLiteral("%1 on %2").arg(QLatin1String(choice.name), target->objectName()));

    const bool activates = choice.key == Qt::Key_Space || choice.key == Qt::Key_Return
                           || choice.key == Qt::Key_Enter;
    if (target == m_mainWindow && m_mainWindow->focusWidget() == m_mainWindow) {
        // The focus rests with the window: Tab goes to the first control
        // that is on, Shift+Tab to the last, and nothing else moves it.
        if (choice.key == Qt::Key_Tab)
            expectFocus(choice.modifiers == Qt::NoModifier ? firstEnabledControl() : m_history);
        else
            expectFocus(m_mainWindow);
    }
    if (activates && target->isEnabled()) {
        switch (control) {
        case Control::Key:
            ++m_tally.keyboardPresses;
            if (!m_model.tried[keyIndex])
                expectFocus(m_mainWindow);
            expectPress(keyIndex);
            break;
        case Control::Reset:
            expectReset();
            break;
        case Control::PlayAgain:
            expectReset();
            m_model.resultShown = false;
            break;
        case Control::Close:
            m_model.resultShown = false;
            return closeAndReopen([&] { QTest::keyClick(target, choice.key, choice.modifiers); });
        case Control::AboutOk:
            m_model.aboutShown = false;
            break;
        case Control::History:
        case Control::Other:
            break;
        }
    }
    QTest::keyClick(target, choice.key, choice.modifiers);
    return {};
}

void LongPlay::clickCredit()
{
    note(QStringLiteral("click the credit"));
    m_model.aboutShown = true;
    activateMainWindow();
    QTest::mouseClick(m_credit, Qt::LeftButton);
}

void LongPlay::closeAbout()
{
    m_model.aboutShown = false;
    if (percent(50)) {
        note(QStringLiteral("About: OK"));
        m_aboutWindow->activateWindow();
        QTest::mouseClick(m_aboutOk, Qt::LeftButton);
    } else {
        note(QStringLiteral("About: close box"));
        m_aboutWindow->windowHandle()->close();
    }
    if (percent(50))
        activateMainWindow();
}

void LongPlay::playAgain()
{
    note(QStringLiteral("play again"));
    expectReset();
    m_model.resultShown = false;
    m_resultWindow->activateWindow();
    QTest::mouseClick(m_playAgain, Qt::LeftButton);
    if (percent(50))
        activateMainWindow();
}

void LongPlay::closeResultWindow()
{
    note(QStringLiteral("result window: close box"));
    m_model.resultShown = false;
    m_resultWindow->windowHandle()->close();
    if (percent(50))
        activateMainWindow();
}

// Closing ends the program: the main window reports it and asks the event
// loop to quit. The close runs outside the loop; the event loop then runs
// until the quit request that the close queued ends it, or until a call
// queued behind that request finds none came. Then the main window comes
// back, as after a restart that keeps the game, and play goes on.
QString LongPlay::closeAndReopen(const std::function<void()> &close)
{
    const int closedBefore = m_closedSignals;
    const int quitsBefore = m_quitCounter.requests;
    close();
    if (m_closedSignals != closedBefore + 1)
        return QStringLiteral("closing did not report the main window closed");
    if (m_mainWindow->isVisible())
        return QStringLiteral("the main window is still shown after closing");
    QMetaObject::invokeMethod(
            &m_quitCounter,
            [this, quitsBefore] {
                if (m_quitCounter.requests == quitsBefore)
                    QCoreApplication::exit(1);
            },
            Qt::QueuedConnection);
    if (QCoreApplication::exec() != 0 || m_quitCounter.requests != quitsBefore + 1)
        return QStringLiteral("closing asked the event loop to quit %1 times")
                .arg(m_quitCounter.requests - quitsBefore);
    ++m_tally.closes;
    // Quitting closed every window.
    m_model.resultShown = false;
    m_model.aboutShown = false;
    m_program->show();
    return {};
}

QString LongPlay::closeProgram()
{
    if (m_model.resultShown && percent(80)) {
        note(QStringLiteral("result window: close"));
        m_model.resultShown = false;
        m_resultWindow->activateWindow();
        return closeAndReopen([this] { QTest::mouseClick(m_close, Qt::LeftButton); });
    }
    note(QStringLiteral("main window: close box"));
    return closeAndReopen([this] { m_mainWindow->windowHandle()->close(); });
}

void LongPlay::changeClock()
{
    m_env.now = {below(24), below(60), below(60)};
    note(QStringLiteral("clock: %1:%2:%3")
                 .arg(m_env.now.hour)
                 .arg(m_env.now.minute)
                 .arg(m_env.now.second));
}

void LongPlay::changeSettings()
{
    const SettingsCase &change = pick(settingsCases());
    note(QStringLiteral("regional settings: %1").arg(QLatin1String(change.name)));
    m_env.settings = change.settings;
    m_model.settings = change.settings;
    QEvent localeChange(QEvent::LocaleChange);
    QCoreApplication::sendEvent(m_mainWindow, &localeChange);
}

// A cursor position that does not split a surrogate pair, as a click or the
// arrow keys would give.
int LongPlay::safePosition(int position) const
{
    const QTextDocument *document = m_history->document();
    if (position > 0 && document->characterAt(position - 1).isHighSurrogate())
        --position;
    return position;
}

// Puts the history box's cursor somewhere: a click into the visible part,
// or a place anywhere in the text.
void LongPlay::placeCursor()
{
    activateMainWindow();
    if (percent(50)) {
        const QRect area = m_history->viewport()->rect();
        QTest::mouseClick(m_history->viewport(), Qt::LeftButton, {},
                          {below(area.width()), below(area.height())});
        return;
    }
    m_history->setFocus(Qt::MouseFocusReason);
    QTextCursor cursor = m_history->textCursor();
    cursor.setPosition(safePosition(below(m_history->document()->characterCount())));
    m_history->setTextCursor(cursor);
}

// Types text into the history box one key at a time. Characters that are
// not printable are refused by the box.
void LongPlay::typeText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString unit(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            unit += text[++i];
        Qt::Key key = Qt::Key_unknown;
        if (unit == QLatin1String(","))
            key = Qt::Key_Comma;
        else if (unit == QLatin1String(" "))
            key = Qt::Key_Space;
        else if (unit.size() == 1 && unit[0].isDigit() && unit[0].unicode() < 0x80)
            key = Qt::Key(Qt::Key_0 + unit[0].digitValue());
        else if (unit.size() == 1 && unit[0].isLetter())
            key = Qt::Key(unit[0].toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, m_history, key, unit, Qt::NoModifier);
    }
}

QString LongPlay::randomTyping()
{
    static const QStringList pieces{
            QStringLiteral("0"),      QStringLiteral("1"),      QStringLiteral("2"),
            QStringLiteral("5"),      QStringLiteral("9"),      QStringLiteral(","),
            QStringLiteral(" "),      QStringLiteral("Α"),      QStringLiteral("Ω"),
            QStringLiteral("σ"),      QStringLiteral("x"),      QStringLiteral("Z"),
            QStringLiteral("\u200F"), QStringLiteral("\u202E"), QStringLiteral("\u202C"),
            QStringLiteral("\u00A0"), QStringLiteral("\u0301"), QStringLiteral("\U0001F600"),
            QStringLiteral("\u0628"), QStringLiteral("\x01"),   QStringLiteral("\x1B"),
            QStringLiteral("\x7F"),   QStringLiteral("\x08"),
    };
    QString text;
    for (int n = 1 + below(12); n > 0; --n)
        text += pieces[below(static_cast<int>(pieces.size()))];
    return text;
}

// Text that looks like the program's own counts.
QString LongPlay::randomCounts()
{
    QString text;
    for (int n = 1 + below(4); n > 0; --n) {
        if (percent(70))
            text += QLatin1Char(',');
        text += QString::number(percent(90) ? 1 + below(25) : below(1000000));
    }
    if (percent(20))
        text += QLatin1Char(',');
    return text;
}

// Text the player pastes or drops: control characters, line and paragraph
// separators, direction marks and the like, which typing cannot enter.
QString LongPlay::randomInsertion()
{
    static const QStringList pieces{
            QStringLiteral("\t"),     QStringLiteral("\r"),       QStringLiteral("\r\n"),
            QStringLiteral("\n"),     QStringLiteral("\x01\x02"), QStringLiteral("\x1B[0m"),
            QStringLiteral("\x7F"),   QStringLiteral("\u2028"),   QStringLiteral("\u2029"),
            QStringLiteral("\u200F"), QStringLiteral("\u202E"),   QStringLiteral("\u202C"),
            QStringLiteral("\uFEFF"), QStringLiteral("\uFFFD"),   QStringLiteral("\u00A0"),
            QStringLiteral(",3"),     QStringLiteral("12,"),      QStringLiteral("\x0B\x0C"),
    };
    QString text;
    for (int n = 1 + below(5); n > 0; --n)
        text += pieces[below(static_cast<int>(pieces.size()))];
    return text;
}

QString LongPlay::randomPaste(int length)
{
    QString text;
    while (text.size() < length) {
        switch (below(6)) {
        case 0:
            text += randomInsertion();
            break;
        case 1:
            text += randomTyping();
            break;
        default:
            text += randomCounts();
            break;
        }
    }
    return text;
}

void LongPlay::editHistory()
{
    switch (below(11)) {
    case 0:
    case 1: {
        const QString text = randomTyping();
        note(QStringLiteral("history: type \"%1\"").arg(visible(text)));
        placeCursor();
        typeText(text);
        break;
    }
    case 2: {
        const QString text = randomCounts();
        note(QStringLiteral("history: type \"%1\"").arg(visible(text)));
        placeCursor();
        typeText(text);
        break;
    }
    case 3: {
        const QString text = randomInsertion();
        note(QStringLiteral("history: insert \"%1\"").arg(visible(text)));
        placeCursor();
        m_history->insertPlainText(text);
        break;
    }
    case 4: {
        const QString text = randomPaste(1 + below(300));
        note(QStringLiteral("history: paste %1 characters").arg(text.size()));
        placeCursor();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(m_history, Qt::Key_V, Qt::ControlModifier);
        break;
    }
    case 5: {
        const bool back = percent(50);
        const int n = 1 + below(6);
        note(QStringLiteral("history: %1 x %2").arg(back ? "Backspace" : "Delete").arg(n));
        placeCursor();
        for (int i = 0; i < n; ++i)
            QTest::keyClick(m_history, back ? Qt::Key_Backspace : Qt::Key_Delete);
        break;
    }
    case 6: {
        // Select a stretch, then type over it or delete it.
        activateMainWindow();
        m_history->setFocus(Qt::MouseFocusReason);
        const int size = m_history->document()->characterCount() - 1;
        const int anchor = safePosition(below(size + 1));
        const int length = percent(90) ? below(60) : below(size + 1);
        const int end = safePosition(std::min(size, anchor + length));
        QTextCursor cursor = m_history->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        m_history->setTextCursor(cursor);
        if (percent(50)) {
            const QString text = randomCounts();
            note(QStringLiteral("history: select %1..%2, type \"%3\"")
                         .arg(anchor)
                         .arg(end)
                         .arg(text));
            typeText(text);
        } else {
            note(QStringLiteral("history: select %1..%2, Delete").arg(anchor).arg(end));
            QTest::keyClick(m_history, Qt::Key_Delete);
        }
        break;
    }
    case 7: {
        const bool undo = percent(70);
        note(QStringLiteral("history: %1").arg(undo ? "undo" : "redo"));
        activateMainWindow();
        m_history->setFocus(Qt::MouseFocusReason);
        if (undo)
            QTest::keyClick(m_history, Qt::Key_Z, Qt::ControlModifier);
        else
            QTest::keyClick(m_history, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    }
    case 9:
        pasteFromNothing();
        break;
    case 10:
        dropOnHistory();
        break;
    default: {
        note(QStringLiteral("history: Return"));
        placeCursor();
        QTest::keyClick(m_history, Qt::Key_Return);
        break;
    }
    }
}

// About a megabyte pasted at the cursor: lines of counts, or now and then
// one single line.
void LongPlay::pasteLargeText()
{
    const bool oneLine = percent(25);
    QString text;
    text.reserve((1 << 20) + 64);
    int lineLength = 0;
    while (text.size() < (1 << 20)) {
        text += QLatin1Char(',');
        text += QString::number(1 + below(25));
        lineLength += 3;
        switch (below(40)) {
        case 0:
            text += QStringLiteral("\u200F");
            break;
        case 1:
            text += QStringLiteral("\u202E");
            break;
        case 2:
            text += QStringLiteral("ΑΒΓ ");
            break;
        default:
            break;
        }
        if (!oneLine && lineLength > 60 + below(20)) {
            text += QLatin1Char('\n');
            lineLength = 0;
        }
    }
    ++m_tally.largePastes;
    placeCursor();
    if (percent(50)) {
        note(QStringLiteral("history: paste %1 characters%2 with Ctrl+V")
                     .arg(text.size())
                     .arg(oneLine ? " on one line" : ""));
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(m_history, Qt::Key_V, Qt::ControlModifier);
    } else {
        note(QStringLiteral("history: insert %1 characters%2")
                     .arg(text.size())
                     .arg(oneLine ? " on one line" : ""));
        m_history->insertPlainText(text);
    }
}

// A paste with the clipboard and the selection emptied, as after a fresh
// login: Ctrl+V, Shift+Insert or the middle button. Nothing is inserted.
void LongPlay::pasteFromNothing()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->clear(QClipboard::Selection);
    ++m_tally.emptyPastes;
    placeCursor();
    switch (below(3)) {
    case 0:
        note(QStringLiteral("history: Ctrl+V from an empty clipboard"));
        QTest::keyClick(m_history, Qt::Key_V, Qt::ControlModifier);
        break;
    case 1:
        note(QStringLiteral("history: Shift+Insert from an empty clipboard"));
        QTest::keyClick(m_history, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    default: {
        note(QStringLiteral("history: middle click with an empty selection"));
        const QRect area = m_history->viewport()->rect();
        QTest::mouseClick(m_history->viewport(), Qt::MiddleButton, {},
                          {below(area.width()), below(area.height())});
        break;
    }
    }
}

// Something dragged from another program and dropped on the history box:
// nothing at all, no text, or some text.
void LongPlay::dropOnHistory()
{
    std::unique_ptr<QMimeData> data;
    QString kind = QStringLiteral("no data");
    switch (below(4)) {
    case 0:
        break;
    case 1:
        data = std::make_unique<QMimeData>();
        kind = QStringLiteral("empty data");
        break;
    case 2:
        data = std::make_unique<QMimeData>();
        data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
        kind = QStringLiteral("an image");
        break;
    default:
        data = std::make_unique<QMimeData>();
        data->setText(randomPaste(1 + below(40)));
        kind = QStringLiteral("%1 characters").arg(data->text().size());
        break;
    }
    ++m_tally.drops;
    const QRect area = m_history->viewport()->rect();
    const QPoint at(below(area.width()), below(area.height()));
    note(QStringLiteral("history: drop %1 at %2,%3").arg(kind).arg(at.x()).arg(at.y()));
    QWidget *target = m_history->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// The first control of the main window's keyboard order that is on.
QWidget *LongPlay::firstEnabledControl() const
{
    for (QWidget *widget : m_mainWindow->keyboardOrder()) {
        if (widget->isEnabled())
            return widget;
    }
    return nullptr;
}

// Brings the main window to the front, as a window manager does when the
// active window goes or the player clicks into it, and checks where the
// focus went: with nothing focused but the window itself, to its first
// enabled control; a focused control keeps it.
void LongPlay::activateMainWindow()
{
    if (QApplication::activeWindow() == m_mainWindow)
        return;
    ++m_tally.activations;
    QWidget *focus = m_mainWindow->focusWidget();
    QWidget *expected = focus == nullptr || focus == m_mainWindow ? firstEnabledControl() : focus;
    m_mainWindow->activateWindow();
    if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == m_mainWindow; }, 5000)) {
        m_problem = QStringLiteral("the main window did not become active");
        return;
    }
    if (m_mainWindow->focusWidget() != expected)
        m_problem = QStringLiteral("activated, the main window's focus is on %1, expected %2")
                            .arg(m_mainWindow->focusWidget()
                                         ? m_mainWindow->focusWidget()->objectName()
                                         : QStringLiteral("nothing"),
                                 expected->objectName());
}

// Another program takes the focus for a moment.
void LongPlay::switchToAnotherProgram()
{
    note(QStringLiteral("another program is active, then the main window"));
    m_otherProgram.show();
    m_otherProgram.activateWindow();
    if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == &m_otherProgram; }, 5000))
        m_problem = QStringLiteral("the other program's window did not become active");
    m_otherProgram.hide();
    activateMainWindow();
}

void LongPlay::clearHistory()
{
    note(QStringLiteral("history: Ctrl+A, Delete"));
    activateMainWindow();
    m_history->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(m_history, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_history, Qt::Key_Delete);
}

QString LongPlay::check()
{
    const Game &game = m_mainWindow->game();
    const Model &m = m_model;

    if (!m_problem.isEmpty())
        return std::exchange(m_problem, {});
    if (!g_warnings.isEmpty()) {
        const QString warning = g_warnings.join(QStringLiteral("; "));
        g_warnings.clear();
        return QStringLiteral("Qt warned: %1").arg(warning);
    }

    // The engine against the model.
    if (game.textIndex() != m.text)
        return QStringLiteral("text %1, expected %2").arg(game.textIndex()).arg(m.text);
    if (game.position() != m.position)
        return QStringLiteral("position %1, expected %2").arg(game.position()).arg(m.position);
    if (game.attempts() != m.attempts || game.attempts() > 25)
        return QStringLiteral("attempts %1, expected %2").arg(game.attempts()).arg(m.attempts);
    int solved = 0;
    for (std::size_t i = 0; i < kAlphabetSize; ++i) {
        solved += game.attemptCounts()[i];
        if (game.attemptCounts()[i] != m.counts[i])
            return QStringLiteral("%1 letters took %2 presses, expected %3")
                    .arg(game.attemptCounts()[i])
                    .arg(i + 1)
                    .arg(m.counts[i]);
    }
    if (solved != game.position())
        return QStringLiteral("the counts add up to %1 at position %2")
                .arg(solved)
                .arg(game.position());
    if (game.regionalSettings().decimalSeparator != m.settings.decimalSeparator)
        return QStringLiteral("the game's decimal separator is not the one in force");

    // The masks show exactly the solved letters, in place.
    for (int line = 0; line < Game::kMaskCount; ++line) {
        const std::u32string &mask = game.mask(line);
        if (mask.size() != static_cast<std::size_t>(Game::kMaskLength))
            return QStringLiteral("mask %1 has %2 characters").arg(line).arg(mask.size());
        const std::u32string_view textLineOfMask = textLine(kLinesPerText * m.text + line);
        for (int pair = 0; pair < kLineWidth; ++pair) {
            const bool solvedHere = kLineWidth * line + pair < m.position;
            const char32_t expected
                    = solvedHere ? textLineOfMask[static_cast<std::size_t>(pair)] : U'_';
            if (mask[static_cast<std::size_t>(2 * pair)] != U' '
                || mask[static_cast<std::size_t>(2 * pair + 1)] != expected)
                return QStringLiteral("mask %1 is \"%2\" at position %3")
                        .arg(line)
                        .arg(q(mask))
                        .arg(m.position);
        }
        if (m_maskLabels[static_cast<std::size_t>(line)]->text() != q(mask))
            return QStringLiteral("Label%1 shows \"%2\", the game \"%3\"")
                    .arg(line + 1)
                    .arg(m_maskLabels[static_cast<std::size_t>(line)]->text(), q(mask));
    }

    // The counters and the estimate.
    const QString attemptsText = QString::number(m.attempts);
    if (q(game.attemptsText()) != attemptsText || m_attemptsLabel->text() != attemptsText)
        return QStringLiteral("TProspathia shows \"%1\", the game \"%2\", expected %3")
                .arg(m_attemptsLabel->text(), q(game.attemptsText()), attemptsText);
    if (game.entropyText() != m.entropyText || m_entropyLabel->text() != q(m.entropyText))
        return QStringLiteral("Entropy shows \"%1\", the game \"%2\", expected \"%3\"")
                .arg(m_entropyLabel->text(), q(game.entropyText()), q(m.entropyText));
    if (m.position > 0) {
        const long double estimate = upperBound(m.counts);
        if (game.entropyValue() != estimate)
            return QStringLiteral("the estimate's value is not that of the counts");
        // The text reads back as the value, within its 15 digits, and lies
        // between 0 and log2(25) bits.
        std::string number;
        for (const char32_t c : m.entropyText)
            number.push_back(c == m.entropySeparator ? '.' : static_cast<char>(c));
        const long double shown = std::strtold(number.c_str(), nullptr);
        if (!(shown >= 0 && shown <= std::log2(25.0L) && std::fabs(shown - estimate) <= 1e-13L))
            return QStringLiteral("the estimate reads \"%1\"").arg(q(m.entropyText));
    }
    if (game.resultValue() != m.resultValue)
        return QStringLiteral("the result value is \"%1\", expected \"%2\"")
                .arg(q(game.resultValue()), q(m.resultValue));
    // Before the first right guess the result window still shows its
    // designed text; it cannot be open then.
    if (m.rightGuessSeen && m_resultLabel->text() != q(m.resultValue))
        return QStringLiteral("the result window shows \"%1\", expected \"%2\"")
                .arg(m_resultLabel->text(), q(m.resultValue));

    // The keys that are off are exactly those tried on the current letter.
    for (std::size_t i = 0; i < kAlphabetSize; ++i) {
        const bool enabled = !m.tried[i];
        if (game.keyEnabled(i) != enabled || m_mainWindow->key(i)->isEnabled() != enabled)
            return QStringLiteral("key %1 is %2 in the game and %3 on screen, expected %4")
                    .arg(QLatin1String(kAlphabet[i].key.data()))
                    .arg(game.keyEnabled(i) ? "on" : "off")
                    .arg(m_mainWindow->key(i)->isEnabled() ? "on" : "off")
                    .arg(enabled ? "on" : "off");
    }
    if (QWidget *focus = m_mainWindow->focusWidget(); focus && !focus->isEnabled())
        return QStringLiteral("the focus is on %1, which is off").arg(focus->objectName());
    if (QWidget *expected = std::exchange(m_expectFocus, nullptr)) {
        QWidget *focus = m_mainWindow->focusWidget();
        if (focus != expected)
            return QStringLiteral("the main window's focus is on %1, expected %2")
                    .arg(focus ? focus->objectName() : QStringLiteral("nothing"),
                         expected->objectName());
    }

    // The windows and the errors reported.
    if (!m_mainWindow->isVisible())
        return QStringLiteral("the main window is hidden");
    if (m_resultWindow->isVisible() != m.resultShown)
        return QStringLiteral("the result window is %1")
                .arg(m_resultWindow->isVisible() ? "shown" : "hidden");
    if (m_aboutWindow->isVisible() != m.aboutShown)
        return QStringLiteral("the About window is %1")
                .arg(m_aboutWindow->isVisible() ? "shown" : "hidden");
    if (m_env.errors.size() != m.errors)
        return QStringLiteral("%1 errors reported, expected %2: %3")
                .arg(m_env.errors.size())
                .arg(m.errors)
                .arg(m_env.errors.join(QStringLiteral("; ")));
    if (m.errors > 0 && m_env.errors.last() != m.lastError)
        return QStringLiteral("error \"%1\", expected \"%2\"")
                .arg(m_env.errors.last(), m.lastError);

    return checkHistory();
}

QString LongPlay::checkHistory()
{
    const Game &game = m_mainWindow->game();
    const std::u32string &history = game.historyText();
    m_tally.longestHistory = std::max(m_tally.longestHistory, history.size());

    // Comparing a long history costs a copy of it: do it when the box or the
    // game changed since the last comparison.
    const quint64 revision = game.lastHistoryChange().revision;
    const bool small = m_history->document()->characterCount() < 4096;
    if (small || revision != m_checkedRevision || m_documentChanges != m_checkedDocumentChanges
        || history.size() != m_checkedHistorySize) {
        // The box's plain text turns U+00A0 into a space, as the game's copy
        // of it did.
        const QString shown = m_history->toPlainText();
        if (shown.toStdU32String() != history)
            return QStringLiteral("the history box and the game differ: %1")
                    .arg(firstDifference(shown, q(history)));
        m_checkedRevision = revision;
        m_checkedDocumentChanges = m_documentChanges;
        m_checkedHistorySize = history.size();
    }

    const HistoryExpectation expectation = std::exchange(m_expectHistory, {});
    switch (expectation.kind) {
    case HistoryExpectation::Kind::None:
        break;
    case HistoryExpectation::Kind::Prepend: {
        // The count goes in front of the history as it was.
        const std::size_t added = expectation.prepended.size();
        if (history.size() != expectation.oldSize + added
            || history.compare(0, added, expectation.prepended) != 0
            || history.compare(added, expectation.oldStart.size(), expectation.oldStart) != 0
            || history.compare(history.size() - expectation.oldEnd.size(), std::u32string::npos,
                               expectation.oldEnd)
                       != 0)
            return QStringLiteral("the history did not get \"%1\" in front: \"%2...\"")
                    .arg(q(expectation.prepended), visible(q(history.substr(0, 40))));
        break;
    }
    case HistoryExpectation::Kind::Blank: {
        // The first eleven lines become two spaces each; the lines after
        // them stay.
        const std::size_t lines = lineCount(history);
        std::u32string head;
        for (std::size_t line = 0; line < std::min<std::size_t>(lines, 11); ++line)
            head += line == 0 ? U"  " : U"\n  ";
        const bool headBlank = history.compare(0, head.size(), head) == 0
                               && (history.size() == head.size() || history[head.size()] == U'\n');
        const bool restKept = headBlank
                              && history.compare(head.size(), expectation.afterEleventhLine.size(),
                                                 expectation.afterEleventhLine)
                                         == 0;
        if (lines != expectation.oldLines || !restKept)
            return QStringLiteral("the reset left %1 lines of %2: \"%3...\"")
                    .arg(QString::number(lines), QString::number(expectation.oldLines),
                         visible(q(history.substr(0, 60))));
        break;
    }
    }
    return {};
}

} // namespace

class LongPlayTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void play_data();
    void play();
};

void LongPlayTest::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(collectWarnings);
}

void LongPlayTest::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
}

void LongPlayTest::play_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("events");
    const int events = eventsPerSeed();
    for (const quint64 seed : seedsToPlay())
        QTest::addRow("seed %llu", static_cast<unsigned long long>(seed)) << seed << events;
}

void LongPlayTest::play()
{
    QFETCH(quint64, seed);
    QFETCH(int, events);
    g_warnings.clear();
    LongPlay run(seed);
    const QString problem = run.play(events);
    if (!problem.isEmpty())
        QFAIL(qPrintable(problem));
}

QTEST_MAIN(LongPlayTest)
#include "ui_longplay_test.moc"
