// The result window and the About window, driven through the program as the
// player drives it: keys of the main window, the credit label, the buttons,
// the keyboard and the windows' close boxes.
#include "aboutwindow.h"
#include "mainwindow.h"
#include "program.h"
#include "resultwindow.h"
#include "ui_test_support.h"
#include "velmora/alphabet.h"
#include "velmora/texts.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::ui;
using velmora::test::FakeEnvironment;
using velmora::test::fullText;

namespace {

// The exit code a test gives the event loop itself once it has seen the
// program go on, and the one the safety timer gives a loop that never ended.
constexpr int kWentOn = 7;
constexpr int kHung = 99;

// How the About window is put away.
enum class AboutAway { Click, Enter, CloseBox };
// What is done to the About window before its OK should have the focus.
enum class AboutStep { None, Tab, Backtab, Reactivate, Reopen };
// Which window the player leaves the main window for, and how it goes.
enum class Away { AboutOk, AboutClose, PlayAgain, ResultClose };
// What the player does with both secondary windows open.
enum class Action { Close, ResultCloseBox, AboutOk, AboutCloseBox };

using velmora::test::control;

// A masked line with every letter hidden.
QString hiddenLine()
{
    return test::freshMask();
}

// How many letters text `text` has before its closing full stop.
int letterCount(int text)
{
    return static_cast<int>(fullText(text).find(U'.'));
}

// The visible windows of the application, by object name.
QStringList visibleWindows()
{
    QStringList names;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            names << widget->objectName();
    }
    names.sort();
    return names;
}

// Whether `window` is shown and becomes the active window. A window that
// is transient for the active one already counts as active for
// qWaitForWindowActive, so this waits for the application's own record.
bool shownActive(QWidget *window)
{
    return window->isVisible()
           && QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// A key press on a window, delivered as the window system delivers it: to
// the window's focus widget.
void pressKey(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Runs the application's event loop, calls `action` from it and returns what
// exec() returned, or kHung when the loop was still running a minute later.
int runEventLoop(const std::function<void()> &action)
{
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, action);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(kHung); });
    start.start(0);
    safety.start(60'000);
    return QCoreApplication::exec();
}

// The program on a fake environment whose clock picks `text` at each reset,
// and the steps of a player.
class Fixture
{
public:
    explicit Fixture(int text = 0)
    {
        fake.chooseText(text);
        program = std::make_unique<Program>(fake.environment());
    }

    [[nodiscard]] bool start()
    {
        program->show();
        // A window manager activates a window shown first; under a bare X
        // server the test does it.
        mainWindow()->activateWindow();
        return shownActive(mainWindow());
    }

    // A window manager activates the main window when the active window
    // goes; the offscreen platform leaves its focus on the hidden window, so
    // the test does it.
    [[nodiscard]] bool activateMainWindow()
    {
        mainWindow()->activateWindow();
        return shownActive(mainWindow());
    }

    MainWindow *mainWindow() const { return program->mainWindow(); }
    ResultWindow *resultWindow() const { return program->resultWindow(); }
    AboutWindow *aboutWindow() const { return program->aboutWindow(); }

    DesignedWindow *window(const QString &name) const
    {
        for (DesignedWindow *window : {static_cast<DesignedWindow *>(mainWindow()),
                                       static_cast<DesignedWindow *>(resultWindow()),
                                       static_cast<DesignedWindow *>(aboutWindow())}) {
            if (window->objectName() == name)
                return window;
        }
        qFatal("no window %s", qPrintable(name));
    }

    QPushButton *keyFor(char32_t letter) const { return test::keyFor(mainWindow(), letter); }

    QPushButton *playAgain() const { return control<QPushButton>(resultWindow(), "Button1"); }
    QPushButton *closeButton() const { return control<QPushButton>(resultWindow(), "Button2"); }
    QPushButton *ok() const { return control<QPushButton>(aboutWindow(), "Button1"); }
    QPushButton *resetButton() const { return control<QPushButton>(mainWindow(), "Button1"); }
    QWidget *credit() const { return control(mainWindow(), "Label7"); }

    QString resultValue() const { return control<QLabel>(resultWindow(), "Label1")->text(); }
    QString entropyText() const { return control<QLabel>(mainWindow(), "Entropy")->text(); }
    QString firstMask() const { return control<QLabel>(mainWindow(), "Label1")->text(); }
    QString attemptsText() const { return control<QLabel>(mainWindow(), "TProspathia")->text(); }

    // Clicks `count` enabled keys that are wrong for `letter`, starting the
    // search at a place that moves with `seed` so that the keys vary.
    void pressWrongKeys(char32_t letter, int count, int seed)
    {
        test::pressWrongKeys(mainWindow(), letter, count,
                             static_cast<std::size_t>(seed) * 7 % kAlphabetSize);
    }

    // Solves letter `index` of text `text`, after index % 3 wrong keys.
    void guess(int text, int index)
    {
        const char32_t letter = fullText(text).at(static_cast<std::size_t>(index));
        pressWrongKeys(letter, index % 3, index);
        QTest::mouseClick(keyFor(letter), Qt::LeftButton);
    }

    // Solves the letters of the current text up to its end, letter p after
    // p % 3 wrong keys.
    void playToEnd()
    {
        test::playToEnd(mainWindow(), [](int position) { return position % 3 + 1; });
    }

    // The first thing the main window shows that a fresh game would not, or
    // an empty text when it shows a fresh game.
    QString freshGameMismatch() const
    {
        for (int line = 1; line <= Game::kMaskCount; ++line) {
            const QString mask
                    = control<QLabel>(mainWindow(), QStringLiteral("Label%1").arg(line))->text();
            if (mask != hiddenLine())
                return QStringLiteral("Label%1 shows \"%2\"").arg(line).arg(mask);
        }
        if (attemptsText() != u"0")
            return QStringLiteral("the attempts show \"%1\"").arg(attemptsText());
        if (entropyText() != u"0")
            return QStringLiteral("the estimate shows \"%1\"").arg(entropyText());
        for (const Symbol &symbol : kAlphabet) {
            if (!keyFor(symbol.letter)->isEnabled())
                return QStringLiteral("%1 is off").arg(keyFor(symbol.letter)->objectName());
        }
        return {};
    }

    FakeEnvironment fake;
    std::unique_ptr<Program> program;
};

} // namespace

Q_DECLARE_METATYPE(AboutAway)
Q_DECLARE_METATYPE(AboutStep)
Q_DECLARE_METATYPE(Away)
Q_DECLARE_METATYPE(Action)

class SecondaryWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void hiddenAtStartUp();
    void windowsAreTransientForTheMainWindow_data();
    void windowsAreTransientForTheMainWindow();
    void designedControls_data();
    void designedControls();
    void focusStops_data();
    void focusStops();

    // Result window.
    void finishedGameShowsResult_data();
    void finishedGameShowsResult();
    void resultValueFollowsEveryRightGuess();
    void resultWindowMadeLateShowsTheLatestEstimate();
    void playAgainResetsAndHides();
    void playAgainReportsFailedReset_data();
    void playAgainReportsFailedReset();
    void askingAgainOnlyBringsTheWindowToFront_data();
    void askingAgainOnlyBringsTheWindowToFront();
    void enterAtFirstOpeningPlaysAgain_data();
    void enterAtFirstOpeningPlaysAgain();
    void keysMoveFocusBetweenButtons_data();
    void keysMoveFocusBetweenButtons();
    void focusedButtonIsKeptBetweenShowings_data();
    void focusedButtonIsKeptBetweenShowings();
    void resultCloseBoxOnlyHides();

    // About window.
    void creditClickShowsAbout_data();
    void creditClickShowsAbout();
    void aboutHides_data();
    void aboutHides();
    void mainWindowStaysUsableWhileAboutIsOpen();
    void okHasFocusWhileAboutIsActive_data();
    void okHasFocusWhileAboutIsActive();
    void versionWrapsIntoTwoLines();
    void mainWindowActiveAgainFocusesItsFirstControl_data();
    void screenReadersAreTold();
    void mainWindowActiveAgainFocusesItsFirstControl();

    // The event loop.
    void onlyCloseEndsTheProgram_data();
    void onlyCloseEndsTheProgram();
};

void SecondaryWindowsTest::hiddenAtStartUp()
{
    Fixture f;
    QVERIFY(!f.resultWindow()->isVisible());
    QVERIFY(!f.aboutWindow()->isVisible());
    QVERIFY(f.start());
    QCOMPARE(visibleWindows(), QStringList{"Form1"});
    QCOMPARE(f.fake.errors, QStringList());
}

void SecondaryWindowsTest::windowsAreTransientForTheMainWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("clientSize");

    // clang-format off
    QTest::newRow("result") << "Form2" << "Form2" << QSize(421, 406);
    QTest::newRow("About") << "Form3" << "About" << QSize(403, 453);
    // clang-format on
}

void SecondaryWindowsTest::windowsAreTransientForTheMainWindow()
{
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QSize, clientSize);

    Fixture f;
    QVERIFY(f.start());
    DesignedWindow *w = f.window(window);
    w->showInFront();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    // Owned by the main window, yet a window of its own that the window
    // system keeps with the main window: one task-bar entry for the program.
    QCOMPARE(w->parentWidget(), f.mainWindow());
    QVERIFY(w->isWindow());
    QCOMPARE(w->windowType(), Qt::Window);
    QCOMPARE(w->windowHandle()->transientParent(), f.mainWindow()->windowHandle());

    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->windowHandle()->title(), caption);
    // The whole designed client area shows, with nothing to scroll.
    QCOMPARE(w->size(), clientSize);
    QCOMPARE(w->content()->size(), clientSize);
}

void SecondaryWindowsTest::designedControls_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text"); // null: not compared
    QTest::addColumn<QRect>("geometry"); // null: not compared
    QTest::addColumn<int>("horizontalAlignment"); // 0: not compared

    const int left = Qt::AlignLeft;
    const int centre = Qt::AlignHCenter;
    // clang-format off
    QTest::newRow("result title") << "Form2" << "Label2" << "Η εντροπία είναι:" << QRect() << 0;
    QTest::newRow("result value") << "Form2" << "Label1" << QString() << QRect(48, 128, 313, 105)
                                  << left;
    QTest::newRow("play again") << "Form2" << "Button1" << "play again" << QRect(72, 272, 113, 73)
                                << 0;
    QTest::newRow("close") << "Form2" << "Button2" << "close" << QRect(224, 272, 113, 73) << 0;
    QTest::newRow("name") << "Form3" << "StaticText1" << "Velmora" << QRect(48, 32, 313, 145)
                          << centre;
    QTest::newRow("description") << "Form3" << "StaticText2" << QString()
                                 << QRect(48, 192, 313, 137) << 0;
    QTest::newRow("version") << "Form3" << "StaticText3" << "version 1.0 16/02/2008"
                             << QRect(32, 344, 81, 33) << left;
    QTest::newRow("OK") << "Form3" << "Button1" << "OK" << QRect(152, 392, 75, 25) << 0;
    // clang-format on
}

void SecondaryWindowsTest::designedControls()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(int, horizontalAlignment);

    Fixture f;
    QWidget *c = control(f.window(window), name);
    if (!text.isNull())
        QCOMPARE(c->property("text").toString(), text);
    if (!geometry.isNull())
        QCOMPARE(c->geometry(), geometry);
    if (horizontalAlignment != 0) {
        auto *label = qobject_cast<QLabel *>(c);
        QVERIFY(label);
        QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), horizontalAlignment);
    }
}

void SecondaryWindowsTest::focusStops_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("stops");

    QTest::newRow("result") << "Form2" << QStringList{"Button1", "Button2"};
    QTest::newRow("About") << "Form3" << QStringList{"Button1"};
}

void SecondaryWindowsTest::focusStops()
{
    QFETCH(QString, window);
    QFETCH(QStringList, stops);

    Fixture f;
    QVERIFY(f.start());
    DesignedWindow *w = f.window(window);
    w->showInFront();
    QVERIFY(shownActive(w));

    // Every widget of the window that Tab or a click could give the focus.
    QStringList found;
    for (QWidget *widget : w->findChildren<QWidget *>()) {
        if (widget->isVisibleTo(w) && (widget->focusPolicy() & Qt::TabFocus))
            found << widget->objectName();
    }
    found.sort();
    QCOMPARE(found, stops);
}

void SecondaryWindowsTest::finishedGameShowsResult_data()
{
    QTest::addColumn<int>("text");

    for (int text = 0; text < kTextCount; ++text)
        QTest::addRow("text %d", text) << text;
}

void SecondaryWindowsTest::finishedGameShowsResult()
{
    QFETCH(int, text);

    Fixture f(text);
    QVERIFY(f.start());
    const int last = letterCount(text) - 1;
    for (int index = 0; index < last; ++index)
        f.guess(text, index);
    QVERIFY(!f.resultWindow()->isVisible());

    f.guess(text, last);
    QVERIFY(shownActive(f.resultWindow()));
    QCOMPARE(f.resultValue(), f.entropyText());
    QCOMPARE(visibleWindows(), (QStringList{"Form1", "Form2"}));
    QCOMPARE(f.fake.errors, QStringList());
}

void SecondaryWindowsTest::resultValueFollowsEveryRightGuess()
{
    Fixture f;
    QVERIFY(f.start());
    const QString before = f.resultValue();

    // Wrong keys leave the value alone.
    f.pressWrongKeys(fullText(0).front(), 3, 0);
    QCOMPARE(f.resultValue(), before);

    const int letters = letterCount(0);
    for (int index = 0; index < letters; ++index) {
        f.guess(0, index);
        QCOMPARE(f.resultValue(), f.entropyText());
        QCOMPARE(f.resultWindow()->isVisible(), index == letters - 1);
    }

    // While the window is open, the main window's RESET leaves the value
    // and the right guesses of the new game overwrite it.
    const QString finalValue = f.resultValue();
    QTest::mouseClick(f.resetButton(), Qt::LeftButton);
    QVERIFY(f.resultWindow()->isVisible());
    QCOMPARE(f.resultValue(), finalValue);
    QStringList shown;
    for (int index = 0; index < 3; ++index) {
        f.guess(0, index);
        QCOMPARE(f.resultValue(), f.entropyText());
        shown << f.resultValue();
    }
    // One, two and three presses: three different estimates.
    QVERIFY(shown[0] != shown[1] && shown[1] != shown[2] && shown[0] != shown[2]);
    QVERIFY(f.resultWindow()->isVisible());
}

void SecondaryWindowsTest::resultWindowMadeLateShowsTheLatestEstimate()
{
    Fixture f;
    QVERIFY(f.start());
    // Nothing of the secondary windows is made before they are needed.
    QCOMPARE(f.mainWindow()->findChildren<DesignedWindow *>(), QList<DesignedWindow *>());

    for (int index = 0; index < 5; ++index)
        f.guess(0, index);
    QVERIFY(!f.program->resultShown());
    QCOMPARE(f.mainWindow()->findChildren<DesignedWindow *>(), QList<DesignedWindow *>());
    const QString estimate = f.entropyText();

    // A reset leaves the value of the last game, as it does in a window
    // made at start-up.
    QTest::mouseClick(f.resetButton(), Qt::LeftButton);
    QCOMPARE(f.resultValue(), estimate);
    QVERIFY(!f.resultWindow()->isVisible());
    f.guess(0, 0);
    QCOMPARE(f.resultValue(), f.entropyText());
}

void SecondaryWindowsTest::playAgainResetsAndHides()
{
    Fixture f(0);
    QVERIFY(f.start());
    f.playToEnd();
    QVERIFY(shownActive(f.resultWindow()));
    const QString finalValue = f.resultValue();
    QVERIFY(finalValue != u"0");

    f.fake.chooseText(2);
    QTest::mouseClick(f.playAgain(), Qt::LeftButton);

    const QString mismatch = f.freshGameMismatch();
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(!f.resultWindow()->isVisible());
    QCOMPARE(visibleWindows(), QStringList{"Form1"});
    QCOMPARE(f.resultValue(), finalValue);

    // A wrong key keeps the old value; the first right guess of the new
    // text overwrites it.
    f.pressWrongKeys(fullText(2).front(), 1, 0);
    QCOMPARE(f.resultValue(), finalValue);
    QTest::mouseClick(f.keyFor(fullText(2).front()), Qt::LeftButton);
    QCOMPARE(f.resultValue(), f.entropyText());
    QCOMPARE(f.resultValue(), QStringLiteral("0"));
    QVERIFY(!f.resultWindow()->isVisible());
    QCOMPARE(f.fake.errors, QStringList());
}

void SecondaryWindowsTest::playAgainReportsFailedReset_data()
{
    QTest::addColumn<QString>("amMarker");
    QTest::addColumn<QString>("pmMarker");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("error");

    // clang-format off
    QTest::newRow("afternoon, Latin marker")
            << "MORNING" << "EVENING" << 14 << "'G' is not a valid integer value";
    QTest::newRow("morning, Greek marker")
            << "ΠΡΩΙΝΟΣ" << "ΑΠΟΓΕΥΜ" << 9 << "'Σ' is not a valid integer value";
    // clang-format on
}

void SecondaryWindowsTest::playAgainReportsFailedReset()
{
    QFETCH(QString, amMarker);
    QFETCH(QString, pmMarker);
    QFETCH(int, hour);
    QFETCH(QString, error);

    // Text 1, so that a failed reset falling back to another text shows.
    Fixture f(1);
    QVERIFY(f.start());
    f.playToEnd();
    QVERIFY(shownActive(f.resultWindow()));
    const QString finalValue = f.resultValue();

    // A 12-hour clock with a seven-letter marker in front: the seventh
    // character of the time text is the marker's last letter. Changed
    // regional settings reach the main window as a locale change.
    f.fake.settings = {.twelveHour = true,
                       .markerFirst = true,
                       .amMarker = amMarker.toStdU32String(),
                       .pmMarker = pmMarker.toStdU32String(),
                       .decimalSeparator = f.fake.settings.decimalSeparator};
    f.fake.now = {hour, 7, 5};
    QEvent localeChange(QEvent::LocaleChange);
    QCoreApplication::sendEvent(f.mainWindow(), &localeChange);
    QCOMPARE(f.fake.errors, QStringList());

    QTest::mouseClick(f.playAgain(), Qt::LeftButton);

    QCOMPARE(f.fake.errors, QStringList{error});
    const QString mismatch = f.freshGameMismatch();
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(!f.resultWindow()->isVisible());
    QCOMPARE(f.resultValue(), finalValue);
    // The game goes on with the text played last.
    QTest::mouseClick(f.keyFor(fullText(1).front()), Qt::LeftButton);
    QCOMPARE(f.resultValue(), QStringLiteral("0"));
    QCOMPARE(f.resultValue(), f.entropyText());
}

namespace {

// How a shown window was put out of the player's way before it is asked for
// again.
[[nodiscard]] bool putAway(Fixture &f, QWidget *window, bool minimize)
{
    if (minimize) {
        window->showMinimized();
        if (!window->isMinimized())
            return false;
    }
    return f.activateMainWindow();
}

} // namespace

void SecondaryWindowsTest::askingAgainOnlyBringsTheWindowToFront_data()
{
    QTest::addColumn<bool>("result"); // else the About window
    QTest::addColumn<bool>("minimize");

    QTest::newRow("result, behind the main window") << true << false;
    QTest::newRow("result, minimized") << true << true;
    QTest::newRow("About, behind the main window") << false << false;
    QTest::newRow("About, minimized") << false << true;
}

void SecondaryWindowsTest::askingAgainOnlyBringsTheWindowToFront()
{
    QFETCH(bool, result);
    QFETCH(bool, minimize);

    Fixture f;
    QVERIFY(f.start());
    QWidget *window = result ? static_cast<QWidget *>(f.resultWindow()) : f.aboutWindow();
    QWidget *focused = result ? f.closeButton() : f.ok();
    if (result) {
        f.playToEnd();
        QVERIFY(shownActive(window));
        pressKey(window, Qt::Key_Tab);
    } else {
        QTest::mouseClick(f.credit(), Qt::LeftButton);
        QVERIFY(shownActive(window));
    }
    QCOMPARE(QApplication::focusWidget(), focused);
    const QString value = f.resultValue();
    const QPoint place = window->pos();

    QVERIFY(putAway(f, window, minimize));
    // Asked for as at the end of a game, or by the credit.
    if (result)
        emit f.mainWindow()->textFinished();
    else
        QTest::mouseClick(f.credit(), Qt::LeftButton);

    QVERIFY(shownActive(window));
    QVERIFY(!window->isMinimized());
    QCOMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(f.resultValue(), value);
    QCOMPARE(window->pos(), place);
    QCOMPARE(visibleWindows(), (QStringList{"Form1", result ? "Form2" : "Form3"}));
}

void SecondaryWindowsTest::enterAtFirstOpeningPlaysAgain_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void SecondaryWindowsTest::enterAtFirstOpeningPlaysAgain()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);

    Fixture f;
    QVERIFY(f.start());
    f.playToEnd();
    QVERIFY(shownActive(f.resultWindow()));

    pressKey(f.resultWindow(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QVERIFY(!f.resultWindow()->isVisible());
    const QString mismatch = f.freshGameMismatch();
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void SecondaryWindowsTest::keysMoveFocusBetweenButtons_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("focused");

    // "play again" has the focus at the first opening.
    QTest::newRow("no key") << QList<int>{} << "Button1";
    QTest::newRow("Tab") << QList<int>{Qt::Key_Tab} << "Button2";
    QTest::newRow("Tab twice") << QList<int>{Qt::Key_Tab, Qt::Key_Tab} << "Button1";
    QTest::newRow("Shift+Tab") << QList<int>{Qt::Key_Backtab} << "Button2";
    QTest::newRow("Tab, Shift+Tab") << QList<int>{Qt::Key_Tab, Qt::Key_Backtab} << "Button1";
    QTest::newRow("Right") << QList<int>{Qt::Key_Right} << "Button2";
    QTest::newRow("Left") << QList<int>{Qt::Key_Left} << "Button2";
    QTest::newRow("Down, Up") << QList<int>{Qt::Key_Down, Qt::Key_Up} << "Button1";
}

void SecondaryWindowsTest::keysMoveFocusBetweenButtons()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, focused);

    Fixture f;
    QVERIFY(f.start());
    f.playToEnd();
    QVERIFY(shownActive(f.resultWindow()));
    for (int key : keys) {
        pressKey(f.resultWindow(), Qt::Key(key),
                 key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QCOMPARE(QApplication::focusWidget()->window(), f.resultWindow());
    QVERIFY(f.resultWindow()->isVisible());
}

void SecondaryWindowsTest::focusedButtonIsKeptBetweenShowings_data()
{
    QTest::addColumn<bool>("tabToClose");
    QTest::addColumn<bool>("hideByPlayAgain"); // else by the close box
    QTest::addColumn<QString>("focused");

    QTest::newRow("play again, closed by the close box") << false << false << "Button1";
    QTest::newRow("close, closed by the close box") << true << false << "Button2";
    QTest::newRow("play again, pressed") << false << true << "Button1";
}

void SecondaryWindowsTest::focusedButtonIsKeptBetweenShowings()
{
    QFETCH(bool, tabToClose);
    QFETCH(bool, hideByPlayAgain);
    QFETCH(QString, focused);

    Fixture f;
    QVERIFY(f.start());
    f.playToEnd();
    QVERIFY(shownActive(f.resultWindow()));
    if (tabToClose)
        pressKey(f.resultWindow(), Qt::Key_Tab);
    if (hideByPlayAgain)
        pressKey(f.resultWindow(), Qt::Key_Return);
    else
        f.resultWindow()->close();
    QVERIFY(!f.resultWindow()->isVisible());
    QVERIFY(f.activateMainWindow());

    // The next game, played to its end from the main window.
    QTest::mouseClick(f.resetButton(), Qt::LeftButton);
    f.playToEnd();
    QVERIFY(shownActive(f.resultWindow()));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QCOMPARE(QApplication::focusWidget()->window(), f.resultWindow());
}

void SecondaryWindowsTest::resultCloseBoxOnlyHides()
{
    Fixture f;
    QVERIFY(f.start());
    f.playToEnd();
    QVERIFY(shownActive(f.resultWindow()));
    const QString value = f.resultValue();
    QSignalSpy closed(f.mainWindow(), &MainWindow::closed);

    QVERIFY(f.resultWindow()->close());

    QVERIFY(!f.resultWindow()->isVisible());
    QCOMPARE(visibleWindows(), QStringList{"Form1"});
    QCOMPARE(closed.count(), 0);
    // Nothing was reset: the finished game and its value stay.
    QCOMPARE(f.resultValue(), value);
    QCOMPARE(f.entropyText(), value);
    // And the main window goes on: RESET starts the next game.
    QTest::mouseClick(f.resetButton(), Qt::LeftButton);
    const QString mismatch = f.freshGameMismatch();
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void SecondaryWindowsTest::creditClickShowsAbout_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("shows");

    QTest::newRow("left button") << int(Qt::LeftButton) << true;
    QTest::newRow("right button") << int(Qt::RightButton) << false;
    QTest::newRow("middle button") << int(Qt::MiddleButton) << false;
}

void SecondaryWindowsTest::creditClickShowsAbout()
{
    QFETCH(int, button);
    QFETCH(bool, shows);

    Fixture f;
    QVERIFY(f.start());
    QTest::mouseClick(f.credit(), Qt::MouseButton(button));
    if (shows) {
        QVERIFY(shownActive(f.aboutWindow()));
        QCOMPARE(visibleWindows(), (QStringList{"Form1", "Form3"}));
    } else {
        QVERIFY(!f.aboutWindow()->isVisible());
        QCOMPARE(visibleWindows(), QStringList{"Form1"});
    }
}

void SecondaryWindowsTest::aboutHides_data()
{
    QTest::addColumn<AboutAway>("how");

    QTest::newRow("OK clicked") << AboutAway::Click;
    QTest::newRow("Enter on OK") << AboutAway::Enter;
    QTest::newRow("close box") << AboutAway::CloseBox;
}

void SecondaryWindowsTest::aboutHides()
{
    QFETCH(AboutAway, how);

    Fixture f;
    QVERIFY(f.start());
    QTest::mouseClick(f.credit(), Qt::LeftButton);
    QVERIFY(shownActive(f.aboutWindow()));
    QSignalSpy closed(f.mainWindow(), &MainWindow::closed);

    if (how == AboutAway::Click)
        QTest::mouseClick(f.ok(), Qt::LeftButton);
    else if (how == AboutAway::Enter)
        pressKey(f.aboutWindow(), Qt::Key_Return);
    else
        QVERIFY(f.aboutWindow()->close());

    QVERIFY(!f.aboutWindow()->isVisible());
    QCOMPARE(visibleWindows(), QStringList{"Form1"});
    QCOMPARE(closed.count(), 0);
    QVERIFY(f.activateMainWindow());
    // The game goes on, and the About window opens again.
    const char32_t first = fullText(0).front();
    f.pressWrongKeys(first, 1, 0);
    QCOMPARE(f.attemptsText(), QStringLiteral("1"));
    QTest::mouseClick(f.keyFor(first), Qt::LeftButton);
    QCOMPARE(f.attemptsText(), QStringLiteral("0"));
    QVERIFY(f.firstMask() != hiddenLine());
    QTest::mouseClick(f.credit(), Qt::LeftButton);
    QVERIFY(shownActive(f.aboutWindow()));
}

void SecondaryWindowsTest::mainWindowStaysUsableWhileAboutIsOpen()
{
    Fixture f;
    QVERIFY(f.start());
    QTest::mouseClick(f.credit(), Qt::LeftButton);
    QVERIFY(shownActive(f.aboutWindow()));

    const char32_t first = fullText(0).front();
    f.pressWrongKeys(first, 2, 0);
    QCOMPARE(f.attemptsText(), QStringLiteral("2"));
    QTest::mouseClick(f.keyFor(first), Qt::LeftButton);
    QCOMPARE(f.attemptsText(), QStringLiteral("0"));
    QVERIFY(f.firstMask() != hiddenLine());

    // The whole game, up to the result, with the About window open.
    f.playToEnd();
    QVERIFY(shownActive(f.resultWindow()));
    QVERIFY(f.aboutWindow()->isVisible());
}

void SecondaryWindowsTest::okHasFocusWhileAboutIsActive_data()
{
    QTest::addColumn<AboutStep>("step");

    QTest::newRow("first opening") << AboutStep::None;
    QTest::newRow("Tab") << AboutStep::Tab;
    QTest::newRow("Shift+Tab") << AboutStep::Backtab;
    QTest::newRow("back from the main window") << AboutStep::Reactivate;
    QTest::newRow("opened again") << AboutStep::Reopen;
}

void SecondaryWindowsTest::okHasFocusWhileAboutIsActive()
{
    QFETCH(AboutStep, step);

    Fixture f;
    QVERIFY(f.start());
    QTest::mouseClick(f.credit(), Qt::LeftButton);
    QVERIFY(shownActive(f.aboutWindow()));

    switch (step) {
    case AboutStep::None:
        break;
    case AboutStep::Tab:
        pressKey(f.aboutWindow(), Qt::Key_Tab);
        break;
    case AboutStep::Backtab:
        pressKey(f.aboutWindow(), Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case AboutStep::Reactivate:
        QVERIFY(f.activateMainWindow());
        QVERIFY(QApplication::focusWidget() != f.ok());
        f.aboutWindow()->activateWindow();
        break;
    case AboutStep::Reopen:
        QTest::mouseClick(f.ok(), Qt::LeftButton);
        QVERIFY(!f.aboutWindow()->isVisible());
        QVERIFY(f.activateMainWindow());
        QTest::mouseClick(f.credit(), Qt::LeftButton);
        break;
    }

    QVERIFY(shownActive(f.aboutWindow()));
    QCOMPARE(QApplication::focusWidget(), f.ok());
}

void SecondaryWindowsTest::mainWindowActiveAgainFocusesItsFirstControl_data()
{
    QTest::addColumn<Away>("away");
    QTest::addColumn<QString>("focused");

    // Before going away, a wrong Space on ButA left the focus with the main
    // window; a finished text leaves it there too, as its last key was
    // pressed.
    QTest::newRow("About: OK") << Away::AboutOk << "ButS";
    QTest::newRow("About: close box") << Away::AboutClose << "ButS";
    QTest::newRow("result: play again") << Away::PlayAgain << "ButA";
    QTest::newRow("result: close box") << Away::ResultClose << "ButA";
}

void SecondaryWindowsTest::mainWindowActiveAgainFocusesItsFirstControl()
{
    QFETCH(Away, away);
    QFETCH(QString, focused);

    Fixture f(1); // the text starts with Eta: ButA is wrong
    QVERIFY(f.start());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ButA"));
    pressKey(f.mainWindow(), Qt::Key_Space);
    QCOMPARE(f.attemptsText(), QStringLiteral("1"));
    QCOMPARE(QApplication::focusWidget(), f.mainWindow());

    if (away == Away::AboutOk || away == Away::AboutClose) {
        QTest::mouseClick(f.credit(), Qt::LeftButton);
        QVERIFY(shownActive(f.aboutWindow()));
        if (away == Away::AboutOk)
            QTest::mouseClick(f.ok(), Qt::LeftButton);
        else
            QVERIFY(f.aboutWindow()->close());
    } else {
        f.playToEnd();
        QVERIFY(shownActive(f.resultWindow()));
        QCOMPARE(f.mainWindow()->focusWidget(), f.mainWindow());
        if (away == Away::PlayAgain)
            QTest::mouseClick(f.playAgain(), Qt::LeftButton);
        else
            QVERIFY(f.resultWindow()->close());
    }
    QVERIFY(f.activateMainWindow());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);

    // The next Space presses that key: another wrong guess for Eta.
    const int attempts = f.attemptsText().toInt();
    pressKey(f.mainWindow(), Qt::Key_Space);
    QCOMPARE(f.attemptsText().toInt(), attempts + 1);
}

void SecondaryWindowsTest::screenReadersAreTold()
{
    Fixture f(0);
    QVERIFY(f.start());
    const auto text = [](QWidget *widget, QAccessible::Text what) {
        return QAccessible::queryAccessibleInterface(widget)->text(what);
    };
    auto *value = control<QLabel>(f.resultWindow(), "Label1");

    // Every right guess updates the value and what is said of it.
    for (int letter = 0; letter < 3; ++letter) {
        f.guess(0, letter);
        QCOMPARE(text(value, QAccessible::Name), f.entropyText());
        QCOMPARE(text(value, QAccessible::Description),
                 QStringLiteral("Η τελική εκτίμηση της εντροπίας, σε bit ανά γράμμα: ")
                         + f.entropyText());
    }

    // Buttons and texts keep their visible texts as names and say what
    // they are for.
    const QList<QWidget *> described{f.playAgain(),
                                     f.closeButton(),
                                     f.ok(),
                                     control(f.resultWindow(), "Label2"),
                                     control(f.aboutWindow(), "StaticText1"),
                                     control(f.aboutWindow(), "StaticText2"),
                                     control(f.aboutWindow(), "StaticText3")};
    QStringList descriptions;
    for (QWidget *widget : described) {
        const QString visibleText = widget->property("text").toString();
        QCOMPARE(text(widget, QAccessible::Name), visibleText);
        descriptions << text(widget, QAccessible::Description);
        QVERIFY2(!descriptions.last().isEmpty() && descriptions.last() != visibleText,
                 qPrintable(widget->objectName()));
    }
    descriptions.removeDuplicates();
    QCOMPARE(descriptions.size(), described.size());
}

void SecondaryWindowsTest::versionWrapsIntoTwoLines()
{
    Fixture f;
    auto *version = control<QLabel>(f.aboutWindow(), "StaticText3");
    QVERIFY(version->wordWrap());
    const QString text = version->text();
    const QRect box = version->contentsRect();

    // Lay the text out as the label does: broken at spaces to its width.
    QTextLayout layout(text, version->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        height += line.height();
    }
    layout.endLayout();

    QCOMPARE(lines, (QStringList{"version 1.0", "16/02/2008"}));
    // Both lines show in the box.
    QVERIFY2(height <= box.height(),
             qPrintable(QStringLiteral("%1 px of text in %2 px").arg(height).arg(box.height())));

    const QFontMetrics metrics(version->font());
    QVERIFY(metrics.horizontalAdvance(QStringLiteral("version 1.0")) <= box.width());
    QVERIFY(metrics.horizontalAdvance(text) > box.width());
    const QRect wrapped
            = metrics.boundingRect(QRect(0, 0, box.width(), 1000), Qt::TextWordWrap, text);
    const QRect twoLines = metrics.boundingRect(QRect(0, 0, box.width(), 1000), Qt::TextWordWrap,
                                                QStringLiteral("version 1.0\n16/02/2008"));
    QCOMPARE(wrapped.height(), twoLines.height());
    QVERIFY(wrapped.height() > metrics.height());
}

void SecondaryWindowsTest::onlyCloseEndsTheProgram_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("ends");

    QTest::newRow("close") << Action::Close << true;
    QTest::newRow("result close box") << Action::ResultCloseBox << false;
    QTest::newRow("About OK") << Action::AboutOk << false;
    QTest::newRow("About close box") << Action::AboutCloseBox << false;
}

void SecondaryWindowsTest::onlyCloseEndsTheProgram()
{
    QFETCH(Action, action);
    QFETCH(bool, ends);

    // Both secondary windows open over a finished game.
    Fixture f;
    QVERIFY(f.start());
    QTest::mouseClick(f.credit(), Qt::LeftButton);
    f.playToEnd();
    QVERIFY(shownActive(f.resultWindow()));
    QVERIFY(f.aboutWindow()->isVisible());
    QSignalSpy closed(f.mainWindow(), &MainWindow::closed);

    // When the program goes on, a press of a key on the main window still
    // counts, and the test then ends the loop itself.
    QString attemptsAfterwards;
    QTimer goOn;
    goOn.setSingleShot(true);
    connect(&goOn, &QTimer::timeout, this, [&] {
        QCoreApplication::sendPostedEvents();
        f.pressWrongKeys(U'.', 1, 0);
        attemptsAfterwards = f.attemptsText();
        QCoreApplication::exit(kWentOn);
    });

    const int result = runEventLoop([&] {
        if (action == Action::Close)
            QTest::mouseClick(f.closeButton(), Qt::LeftButton);
        else if (action == Action::ResultCloseBox)
            f.resultWindow()->close();
        else if (action == Action::AboutOk)
            QTest::mouseClick(f.ok(), Qt::LeftButton);
        else
            f.aboutWindow()->close();
        if (!ends)
            goOn.start(0);
    });

    QVERIFY(result != kHung);
    if (ends) {
        QCOMPARE(result, 0);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!f.mainWindow()->isVisible());
        QVERIFY(!f.resultWindow()->isVisible());
        QCOMPARE(visibleWindows(), QStringList());
    } else {
        QCOMPARE(result, kWentOn);
        QCOMPARE(closed.count(), 0);
        QVERIFY(f.mainWindow()->isVisible());
        QCOMPARE(attemptsAfterwards, QStringLiteral("1"));
        const bool resultClosed = action == Action::ResultCloseBox;
        QCOMPARE(f.resultWindow()->isVisible(), !resultClosed);
        QCOMPARE(f.aboutWindow()->isVisible(), resultClosed);
    }
}

QTEST_MAIN(SecondaryWindowsTest)
#include "ui_secondary_windows_test.moc"
