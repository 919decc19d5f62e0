// The main window driven through its controls the way the player drives it:
// mouse clicks on the keys, the keyboard for the focus, typing into the
// history box. Controls are found by their object names.
#include "descriptions.h"
#include "mainwindow.h"
#include "ui_test_support.h"
#include "velmora/alphabet.h"
#include "velmora/texts.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace velmora;
using namespace velmora::ui;
using velmora::test::FakeEnvironment;
using velmora::test::fullText;

namespace {

using velmora::test::keyName;
using velmora::test::latin1;
using velmora::test::q;

// A mask with every letter hidden.
const QString kFreshMask = velmora::test::freshMask();

// The designed history box has five lines; a reset leaves each as two spaces.
const QString kBlankHistory = QStringLiteral("  \n").repeated(4) + QStringLiteral("  ");

const QStringList kMaskNames{"Label1", "Label2", "Label3", "Label4"};

// The order in which Tab moves the focus.
const QStringList kTabOrder{
        "ButA", "ButS", "ButH", "ButL", "ButD", "ButF", "ButG",     "ButJ",    "ButK",
        "ButP", "ButO", "ButI", "ButU", "ButY", "ButT", "ButR",     "ButE",    "ButZ",
        "ButX", "ButC", "ButV", "ButB", "ButN", "ButM", "ButSPACE", "Button1", "Memo1",
};

// The names of the 25 keys in alphabetical order.
QStringList allKeys()
{
    QStringList names;
    for (const Symbol &symbol : kAlphabet)
        names << latin1(symbol.key);
    return names;
}

// The keys that are wrong for `letter`, in alphabetical order.
QStringList wrongKeysFor(char32_t letter)
{
    QStringList names = allKeys();
    names.removeOne(keyName(letter));
    return names;
}

// The mask of one text line with its first `solved` columns revealed.
QString maskOf(std::u32string_view line, int solved)
{
    QString mask;
    for (int column = 0; column < kLineWidth; ++column) {
        mask += u' ';
        mask += column < solved ? q(line[static_cast<std::size_t>(column)]) : QStringLiteral("_");
    }
    return mask;
}

// How many presses letter `letter` of a whole game takes: 1 to 5, varied
// so that the estimate has several counts to weigh.
int pressesFor(int letter)
{
    return 1 + (letter * 7) % 5;
}

// How many letters text `text` has before its closing full stop.
int lettersBeforeFullStop(int text)
{
    return static_cast<int>(fullText(text).find(U'.'));
}

// Regional settings with a 12-hour clock and the marker in front, so that
// a long marker pushes a letter into the seventh place of the time text.
RegionalSettings markerFirst(const QString &marker)
{
    return {.twelveHour = true,
            .markerFirst = true,
            .amMarker = marker.toStdU32String(),
            .pmMarker = marker.toStdU32String(),
            .decimalSeparator = U','};
}

QString conversionMessage(const QString &offending)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(offending);
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startUpState();
    void windowLayout();
    void keyLayout_data();
    void keyLayout();

    void wrongKeyOnlyCountsTheAttempt();
    void rightKeyRevealsAndRecords_data();
    void rightKeyRevealsAndRecords();
    void twentyFourWrongKeysLeaveTheRightOne();
    void wholeText_data();
    void wholeText();
    void resetClearsEverything_data();
    void resetClearsEverything();

    void tabCyclesThroughTheEnabledControls_data();
    void tabCyclesThroughTheEnabledControls();
    void arrowKeys_data();
    void arrowKeys();
    void keyboardPressesTheFocusedKey_data();
    void keyboardPressesTheFocusedKey();
    void resetAloneTakesTheKeysWhenEveryKeyIsOff();
    void focusedKeyHasARingThatStandsOutFromThePanel();
    void rightGuessLeavesTheFocusWithTheWindow_data();
    void rightGuessLeavesTheFocusWithTheWindow();
    void keysOnTheWindowItself_data();
    void keysOnTheWindowItself();
    void activationGivesTheFocusToTheFirstControl_data();
    void activationGivesTheFocusToTheFirstControl();

    void typedHistoryStaysBehindTheNextCount();
    void resetBlanksAWideFirstLineWhole_data();
    void resetBlanksAWideFirstLineWhole();

    void failedTextChoiceIsReportedAndTheGameStillResets_data();
    void failedTextChoiceIsReportedAndTheGameStillResets();
    void settingsChangedWhileRunning();
    void unreadableSettingsAreReportedAndTheGameKeepsItsOwn();

    void accessibleDescriptionsFollowTheGame();
    void descriptionsAreBuiltWhenAScreenReaderComesOn();
    void keysAreDescribedByTheirLetters_data();
    void keysAreDescribedByTheirLetters();
    void maskDescription_data();
    void maskDescription();
    void historyDescription_data();
    void historyDescription();

    void creditLabel_data();
    void creditLabel();
    void closingEmitsClosed();
    void unreadableClockIsReportedAndPlayGoesOn();
    void longEstimateIsCutOffAtItsCap();

private:
    // Builds the window on text `text`, shown and active.
    void open(int text);
    // Chooses text `text` and presses RESET.
    void resetTo(int text);

    template<typename T = QWidget>
    T *child(const QString &name) const;
    QPushButton *button(const QString &name) const { return child<QPushButton>(name); }
    QString caption(const QString &name) const { return child<QLabel>(name)->text(); }
    QPlainTextEdit *history() const { return child<QPlainTextEdit>("Memo1"); }
    void click(const QString &name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    char32_t currentLetter() const
    {
        return fullText(m_text).at(static_cast<std::size_t>(m_solved));
    }
    // Solves the current letter with `presses` presses: wrong keys first.
    void solve(int presses);
    // Solves every letter of the text, each with pressesFor() presses.
    void playToEnd();

    // Name of the widget with the keyboard focus, "-" for none.
    QString focusName() const;
    // Sends a key click to the widget that has the focus.
    void pressOnFocus(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QStringList enabledKeys() const;
    // What a screen reader is told of control `name`.
    QString accessibleText(const QString &name, QAccessible::Text what) const;

    // Checks the window shows a game that has not started.
    void verifyFresh(const QString &expectedHistory = kBlankHistory);
    // Checks the four masks against text m_text with m_solved letters solved.
    void verifyMasks();
    // Checks the attempts counter and the estimate stay in their places.
    void verifyCounterPlaces();

    FakeEnvironment m_env;
    std::unique_ptr<MainWindow> m_form;
    int m_text = 0;
    int m_solved = 0;
};

void MainWindowTest::init()
{
    m_env = FakeEnvironment{};
    m_text = 0;
    m_solved = 0;
}

void MainWindowTest::cleanup()
{
    m_form.reset();
    // No screen reader stays on for the next test.
    QAccessible::setActive(false);
}

void MainWindowTest::open(int text)
{
    m_env.chooseText(text);
    m_form = std::make_unique<MainWindow>(m_env.environment());
    m_text = text;
    m_solved = 0;
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void MainWindowTest::resetTo(int text)
{
    m_env.chooseText(text);
    click("Button1");
    m_text = text;
    m_solved = 0;
}

template<typename T>
T *MainWindowTest::child(const QString &name) const
{
    return test::control<T>(m_form.get(), name);
}

void MainWindowTest::solve(int presses)
{
    test::solve(m_form.get(), presses);
    ++m_solved;
}

void MainWindowTest::playToEnd()
{
    test::playToEnd(m_form.get(), pressesFor);
    m_solved = m_form->game().text().letters();
}

QString MainWindowTest::focusName() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("-");
}

void MainWindowTest::pressOnFocus(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, "nothing has the focus");
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
}

QString MainWindowTest::accessibleText(const QString &name, QAccessible::Text what) const
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(child(name));
    if (!accessible)
        qFatal("%s has no accessible interface", qPrintable(name));
    return accessible->text(what);
}

QStringList MainWindowTest::enabledKeys() const
{
    QStringList names;
    for (const QString &name : allKeys()) {
        if (button(name)->isEnabled())
            names << name;
    }
    return names;
}

void MainWindowTest::verifyFresh(const QString &expectedHistory)
{
    for (const QString &name : kMaskNames)
        QCOMPARE(caption(name), kFreshMask);
    QCOMPARE(caption("TProspathia"), QStringLiteral("0"));
    QCOMPARE(caption("Entropy"), QStringLiteral("0"));
    QCOMPARE(history()->toPlainText(), expectedHistory);
    QCOMPARE(enabledKeys(), allKeys());
    QVERIFY(button("Button1")->isEnabled());
    verifyCounterPlaces();
}

void MainWindowTest::verifyMasks()
{
    for (int m = 0; m < Game::kMaskCount; ++m) {
        const int solved = std::clamp(m_solved - kLineWidth * m, 0, kLineWidth);
        QCOMPARE(caption(kMaskNames.at(m)), maskOf(textLine(kLinesPerText * m_text + m), solved));
    }
}

void MainWindowTest::verifyCounterPlaces()
{
    const QLabel *attempts = child<QLabel>("TProspathia");
    QCOMPARE(attempts->x() + attempts->width(), 97);
    QCOMPARE(attempts->y(), 18);

    const QLabel *entropy = child<QLabel>("Entropy");
    QCOMPARE(entropy->pos(), QPoint(216, 16));
    // The box is as wide as its text, and a long value is cut off at the
    // cap, not shortened.
    const int advance = entropy->fontMetrics().horizontalAdvance(entropy->text());
    QCOMPARE(entropy->width(), std::min(advance, 369));
}

// --- Layout and start-up --------------------------------------------------

void MainWindowTest::startUpState()
{
    open(0);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Velmora"));
    QCOMPARE(m_form->objectName(), QStringLiteral("Form1"));
    verifyFresh();
    for (const QString &name : kMaskNames)
        QCOMPARE(caption(name).size(), 66);
    QCOMPARE(focusName(), QStringLiteral("ButA"));
    QVERIFY(m_env.errors.isEmpty());
}

void MainWindowTest::windowLayout()
{
    open(0);
    QCOMPARE(m_form->size(), QSize(737, 641));
    const auto *groupbox2 = child<QGroupBox>("groupbox2");
    QCOMPARE(groupbox2->size(), QSize(737, 641));
    QCOMPARE(groupbox2->mapTo(m_form.get(), QPoint(0, 0)), QPoint(0, 0));

    // The masks stay put as letters are revealed.
    for (int round = 0; round < 2; ++round) {
        for (int m = 0; m < Game::kMaskCount; ++m)
            QCOMPARE(child(kMaskNames.at(m))->pos(), QPoint(64, 32 + 40 * m));
        solve(1);
    }
}

void MainWindowTest::keyLayout_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");

    // The three letter rows of the keyboard, 48 pixels apart. ButA shows
    // the Latin A.
    struct Row
    {
        QStringList names;
        QString captions;
        int left;
        int top;
    };
    const Row rows[] = {
            {{"ButE", "ButR", "ButT", "ButY", "ButU", "ButI", "ButO", "ButP"},
             QStringLiteral("ΕΡΤΥΘΙΟΠ"),
             112,
             32},
            {{"ButA", "ButS", "ButD", "ButF", "ButG", "ButH", "ButJ", "ButK", "ButL"},
             QChar(0x0041) + QStringLiteral("ΣΔΦΓΗΞΚΛ"),
             40,
             80},
            {{"ButZ", "ButX", "ButC", "ButV", "ButB", "ButN", "ButM"},
             QStringLiteral("ΖΧΨΩΒΝΜ"),
             64,
             128},
    };
    for (const Row &row : rows) {
        for (int i = 0; i < row.names.size(); ++i) {
            QTest::newRow(qPrintable(row.names.at(i)))
                    << QString(row.captions.at(i)) << QRect(row.left + 48 * i, row.top, 41, 41);
        }
    }
    QTest::newRow("ButSPACE") << QStringLiteral("SPACE") << QRect(160, 176, 233, 41);
    QTest::newRow("Button1") << QStringLiteral("RESET") << QRect(400, 128, 89, 89);
}

void MainWindowTest::keyLayout()
{
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    open(0);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QPushButton *key = button(name);
    QCOMPARE(key->geometry(), geometry);
    QCOMPARE(key->text(), caption);
    QCOMPARE(key->parentWidget()->objectName(), QStringLiteral("GroupBox1"));

    // A Greek key shows the letter it enters.
    const auto index = keyIndex(name.toStdString());
    if (name != "ButA" && index && kAlphabet[*index].letter != U' ')
        QCOMPARE(key->text(), q(kAlphabet[*index].letter));
}

// --- Playing with the mouse ---------------------------------------------

void MainWindowTest::wrongKeyOnlyCountsTheAttempt()
{
    open(0);
    solve(1);
    solve(2);
    QStringList masks;
    for (const QString &name : kMaskNames)
        masks << caption(name);
    const QString historyText = history()->toPlainText();
    const QString entropy = caption("Entropy");
    QCOMPARE(entropy, QStringLiteral("1"));
    QSignalSpy results(m_form.get(), &MainWindow::resultValueChanged);

    const QString wrong = wrongKeysFor(currentLetter()).last();
    click(wrong);
    QVERIFY(!button(wrong)->isEnabled());
    QStringList expectedKeys = allKeys();
    expectedKeys.removeOne(wrong);
    QCOMPARE(enabledKeys(), expectedKeys);
    QCOMPARE(caption("TProspathia"), QStringLiteral("1"));
    for (int m = 0; m < Game::kMaskCount; ++m)
        QCOMPARE(caption(kMaskNames.at(m)), masks.at(m));
    QCOMPARE(history()->toPlainText(), historyText);
    QCOMPARE(caption("Entropy"), entropy);
    QCOMPARE(results.count(), 0);
    // The key had the focus from the click; it is gone with the window.
    QCOMPARE(focusName(), QStringLiteral("Form1"));
    verifyCounterPlaces();
}

void MainWindowTest::rightKeyRevealsAndRecords_data()
{
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<QString>("firstHistoryLine");
    QTest::addColumn<QString>("entropy");

    // clang-format off
    QTest::newRow("first press") << QList<int>{1} << ",1  " << "0";
    QTest::newRow("third press") << QList<int>{3} << ",3  " << "0";
    QTest::newRow("two counts") << QList<int>{1, 2} << ",2,1  " << "1";
    QTest::newRow("long estimate") << QList<int>{1, 1, 2} << ",2,1,1  " << "0,91829583405449";
    QTest::newRow("into the second line")
            << QList<int>(34, 1) << QStringLiteral(",1").repeated(34) + "  " << "0";
    QTest::newRow("second line, varied")
            << QList<int>(33, 1) + QList<int>{2, 3, 4}
            << ",4,3,2" + QStringLiteral(",1").repeated(33) + "  " << "0,545897058697063";
    // Small estimates have the most digits; this one runs past the cap.
    QTest::newRow("estimate wider than its box")
            << QList<int>{2} + QList<int>(79, 1)
            << QStringLiteral(",1").repeated(79) + ",2  " << "0,0969446060624732";
    // clang-format on
}

void MainWindowTest::rightKeyRevealsAndRecords()
{
    QFETCH(QList<int>, presses);
    QFETCH(QString, firstHistoryLine);
    QFETCH(QString, entropy);
    open(0);
    QSignalSpy results(m_form.get(), &MainWindow::resultValueChanged);
    QSignalSpy finished(m_form.get(), &MainWindow::textFinished);

    for (int p : presses) {
        solve(p);
        verifyMasks();
        QCOMPARE(caption("TProspathia"), QStringLiteral("0"));
        QCOMPARE(enabledKeys(), allKeys());
        verifyCounterPlaces();
        if (QTest::currentTestFailed())
            return;
    }
    const QStringList lines = history()->toPlainText().split(u'\n');
    QCOMPARE(lines.first(), firstHistoryLine);
    QCOMPARE(lines.mid(1), QStringList(4, QStringLiteral("  ")));
    QCOMPARE(caption("Entropy"), entropy);
    QCOMPARE(results.count(), presses.size());
    QCOMPARE(results.last().at(0).toString(), entropy);
    QCOMPARE(finished.count(), 0);
}

void MainWindowTest::twentyFourWrongKeysLeaveTheRightOne()
{
    open(1);
    const char32_t letter = currentLetter();
    const QStringList wrong = wrongKeysFor(letter);
    QStringList stillEnabled = allKeys();
    for (int i = 0; i < wrong.size(); ++i) {
        click(wrong.at(i));
        stillEnabled.removeOne(wrong.at(i));
        QCOMPARE(enabledKeys(), stillEnabled);
        QCOMPARE(caption("TProspathia"), QString::number(i + 1));
        verifyCounterPlaces();
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(enabledKeys(), QStringList{keyName(letter)});

    click(keyName(letter));
    ++m_solved;
    QCOMPARE(history()->toPlainText().split(u'\n').first(), QStringLiteral(",25  "));
    QCOMPARE(caption("TProspathia"), QStringLiteral("0"));
    QCOMPARE(enabledKeys(), allKeys());
    verifyMasks();
    verifyCounterPlaces();
}

void MainWindowTest::wholeText_data()
{
    QTest::addColumn<int>("text");
    QTest::addColumn<bool>("chosenByReset");
    QTest::addColumn<QString>("estimate");

    QTest::newRow("text 0") << 0 << false << "2,32163807903289";
    QTest::newRow("text 1") << 1 << false << "2,32163807903289";
    QTest::newRow("text 2") << 2 << false << "2,32174776755435";
    QTest::newRow("text 1 chosen by RESET") << 1 << true << "2,32163807903289";
}

void MainWindowTest::wholeText()
{
    QFETCH(int, text);
    QFETCH(bool, chosenByReset);
    QFETCH(QString, estimate);
    if (chosenByReset) {
        open((text + 1) % kTextCount);
        solve(2);
        resetTo(text);
        verifyFresh();
    } else {
        open(text);
    }
    QSignalSpy results(m_form.get(), &MainWindow::resultValueChanged);
    QSignalSpy finished(m_form.get(), &MainWindow::textFinished);

    const int letters = lettersBeforeFullStop(text);
    QString firstLine = QStringLiteral("  ");
    for (int i = 0; i < letters; ++i) {
        const int presses = pressesFor(i);
        solve(presses);
        firstLine.prepend(u',' + QString::number(presses));
        verifyMasks();
        verifyCounterPlaces();
        QCOMPARE(finished.count(), i + 1 == letters ? 1 : 0);
        if (QTest::currentTestFailed())
            return;
    }

    // The last line keeps the underscore of its full stop.
    QCOMPARE(caption("Label4").right(2), QStringLiteral(" _"));
    QCOMPARE(caption("Entropy"), estimate);
    QCOMPARE(history()->toPlainText().split(u'\n').first(), firstLine);
    QCOMPARE(results.count(), letters);
    QCOMPARE(results.last().at(0).toString(), estimate);
    QCOMPARE(finished.count(), 1);

    // After the end every press is wrong, until no key is left.
    QStringList masks;
    for (const QString &name : kMaskNames)
        masks << caption(name);
    const QStringList keys = allKeys();
    for (int i = 0; i < keys.size(); ++i) {
        click(keys.at(i));
        QVERIFY(!button(keys.at(i))->isEnabled());
        QCOMPARE(enabledKeys().size(), keys.size() - i - 1);
        QCOMPARE(caption("TProspathia"), QString::number(i + 1));
        verifyCounterPlaces();
        if (QTest::currentTestFailed())
            return;
    }
    for (int m = 0; m < Game::kMaskCount; ++m)
        QCOMPARE(caption(kMaskNames.at(m)), masks.at(m));
    QCOMPARE(caption("Entropy"), estimate);
    QCOMPARE(results.count(), letters);
    QCOMPARE(finished.count(), 1);
    QVERIFY(button("Button1")->isEnabled());
}

void MainWindowTest::resetClearsEverything_data()
{
    // -1 solved letters: the whole text, then every key pressed after it.
    QTest::addColumn<int>("solvedLetters");
    QTest::addColumn<int>("wrongPresses");

    QTest::newRow("untouched") << 0 << 0;
    QTest::newRow("mid-letter") << 0 << 3;
    QTest::newRow("after right guesses") << 3 << 2;
    QTest::newRow("after the end") << -1 << 0;
}

void MainWindowTest::resetClearsEverything()
{
    QFETCH(int, solvedLetters);
    QFETCH(int, wrongPresses);
    open(0);
    if (solvedLetters < 0) {
        playToEnd();
        for (const QString &key : allKeys())
            click(key);
        QVERIFY(enabledKeys().isEmpty());
    } else {
        for (int i = 0; i < solvedLetters; ++i)
            solve(1 + i % 3);
        const QStringList wrong = wrongKeysFor(currentLetter());
        for (int i = 0; i < wrongPresses; ++i)
            click(wrong.at(i));
    }
    QVERIFY(button("Button1")->isEnabled());

    QSignalSpy results(m_form.get(), &MainWindow::resultValueChanged);
    QSignalSpy finished(m_form.get(), &MainWindow::textFinished);
    resetTo(2);
    verifyFresh();
    QCOMPARE(results.count(), 0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(m_env.errors.isEmpty());

    // The new game plays the text chosen at the reset.
    solve(1);
    verifyMasks();
    QCOMPARE(history()->toPlainText().split(u'\n').first(), QStringLiteral(",1  "));
}

// --- Keyboard ---------------------------------------------------------------

namespace {

// The keys switched off before Tab moves the focus round.
enum class KeysOff {
    None, // the focus starts on ButA
    ThreeWrongKeys, // ButS, ButH and ButSPACE, wrong for the first letter
    EveryKey, // the text played to its end, then every key pressed
};

// `order` from the control after `from` on, once round, backwards when
// `forward` is false.
QStringList roundFrom(QStringList order, const QString &from, bool forward)
{
    if (!forward)
        std::reverse(order.begin(), order.end());
    const qsizetype start = order.indexOf(from) + 1;
    QStringList round;
    for (qsizetype i = 0; i < order.size(); ++i)
        round << order.at((start + i) % order.size());
    return round;
}

} // namespace

Q_DECLARE_METATYPE(KeysOff)

void MainWindowTest::tabCyclesThroughTheEnabledControls_data()
{
    QTest::addColumn<KeysOff>("keysOff");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QStringList>("visited");

    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers shift(Qt::ShiftModifier);
    QTest::newRow("Tab") << KeysOff::None << int(Qt::Key_Tab) << none
                         << roundFrom(kTabOrder, "ButA", true);
    QTest::newRow("Shift+Tab") << KeysOff::None << int(Qt::Key_Tab) << shift
                               << roundFrom(kTabOrder, "ButA", false);
    QTest::newRow("Backtab") << KeysOff::None << int(Qt::Key_Backtab) << shift
                             << roundFrom(kTabOrder, "ButA", false);

    QStringList enabled = kTabOrder;
    for (const char *name : {"ButS", "ButH", "ButSPACE"})
        enabled.removeOne(QLatin1String(name));
    // From the window itself, Tab starts at the first control and Backtab
    // at the last; past the first, Backtab goes round to the last again.
    QTest::newRow("Tab, three keys off")
            << KeysOff::ThreeWrongKeys << int(Qt::Key_Tab) << none << enabled;
    QTest::newRow("Backtab, three keys off")
            << KeysOff::ThreeWrongKeys << int(Qt::Key_Backtab) << shift
            << roundFrom(enabled, "ButA", false) + QStringList{"Memo1"};
    QTest::newRow("Tab, every key off") << KeysOff::EveryKey << int(Qt::Key_Tab) << none
                                        << QStringList{"Button1", "Memo1", "Button1"};
}

void MainWindowTest::tabCyclesThroughTheEnabledControls()
{
    QFETCH(KeysOff, keysOff);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QStringList, visited);
    open(0); // the first letter is Alpha
    switch (keysOff) {
    case KeysOff::None:
        QCOMPARE(focusName(), QStringLiteral("ButA"));
        break;
    case KeysOff::ThreeWrongKeys:
        for (const char *name : {"ButS", "ButH", "ButSPACE"})
            click(QLatin1String(name));
        QCOMPARE(focusName(), QStringLiteral("Form1"));
        break;
    case KeysOff::EveryKey:
        playToEnd();
        for (const QString &name : allKeys())
            click(name);
        QVERIFY(enabledKeys().isEmpty());
        QCOMPARE(focusName(), QStringLiteral("Form1"));
        break;
    }

    QStringList seen;
    for (qsizetype step = 0; step < visited.size(); ++step) {
        pressOnFocus(key, modifiers);
        seen << focusName();
    }
    QCOMPARE(seen, visited);
}

void MainWindowTest::arrowKeys_data()
{
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");

    // Text 2 starts with Phi: every key but ButF can be switched off.
    const QStringList none;
    QTest::newRow("Right") << none << "ButA" << int(Qt::Key_Right) << "ButS";
    QTest::newRow("Down") << none << "ButA" << int(Qt::Key_Down) << "ButS";
    QTest::newRow("Left") << none << "ButS" << int(Qt::Key_Left) << "ButA";
    QTest::newRow("Up") << none << "ButS" << int(Qt::Key_Up) << "ButA";
    QTest::newRow("Right to RESET") << none << "ButSPACE" << int(Qt::Key_Right) << "Button1";
    QTest::newRow("Right wraps past the history")
            << none << "Button1" << int(Qt::Key_Right) << "ButA";
    QTest::newRow("Left wraps past the history")
            << none << "ButA" << int(Qt::Key_Left) << "Button1";
    QTest::newRow("Up wraps") << none << "ButA" << int(Qt::Key_Up) << "Button1";
    QTest::newRow("Down wraps") << none << "Button1" << int(Qt::Key_Down) << "ButA";
    QTest::newRow("Right skips off keys")
            << QStringList{"ButS", "ButH"} << "ButA" << int(Qt::Key_Right) << "ButL";
    QTest::newRow("Left skips off keys")
            << QStringList{"ButS", "ButH"} << "ButL" << int(Qt::Key_Left) << "ButA";
    QTest::newRow("Right wraps over off keys")
            << QStringList{"ButA", "ButS"} << "Button1" << int(Qt::Key_Right) << "ButH";
    QTest::newRow("Left wraps over an off key")
            << QStringList{"ButSPACE"} << "Button1" << int(Qt::Key_Left) << "ButM";
    QTest::newRow("history keeps its arrows") << none << "Memo1" << int(Qt::Key_Right) << "Memo1";
}

void MainWindowTest::arrowKeys()
{
    QFETCH(QStringList, disabled);
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    open(2);
    for (const QString &name : disabled)
        click(name);
    child(from)->setFocus(Qt::OtherFocusReason);
    QCOMPARE(focusName(), from);
    pressOnFocus(key);
    QCOMPARE(focusName(), to);
}

void MainWindowTest::keyboardPressesTheFocusedKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

// The contrast ratio of two colours, as the accessibility guidelines
// measure it: (lighter + 0.05) / (darker + 0.05) of relative luminances.
double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
               + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void MainWindowTest::focusedKeyHasARingThatStandsOutFromThePanel()
{
    open(0);
    QPushButton *first = button("ButA");
    QPushButton *second = button("ButS");
    QVERIFY(first->hasFocus());
    QWidget *panel = first->parentWidget();
    // The pixels of a key's edge, mid-left and mid-top, and of the panel
    // just outside it, as the screen shows them.
    struct Edge
    {
        QColor left, top, panel;
    };
    const auto edgeOf = [&](QPushButton *key) {
        const QImage image = panel->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const QRect g = key->geometry();
        const auto at = [&](int x, int y) {
            return image.pixelColor(QPoint(int(x * ratio), int(y * ratio)));
        };
        return Edge{at(g.left(), g.center().y()), at(g.center().x(), g.top()),
                    at(g.left() - 2, g.center().y())};
    };
    const Edge focused = edgeOf(first);
    const Edge plain = edgeOf(second);
    for (const QColor &ring : {focused.left, focused.top})
        QVERIFY2(contrastRatio(ring, focused.panel) >= 3.0,
                 qPrintable(QStringLiteral("%1 on %2: %3")
                                    .arg(ring.name(), focused.panel.name())
                                    .arg(contrastRatio(ring, focused.panel))));
    QVERIFY(plain.left != focused.left);
    // The ring goes with the focus; the key left behind looks as before.
    second->setFocus(Qt::TabFocusReason);
    QVERIFY(second->hasFocus());
    const Edge moved = edgeOf(second);
    QCOMPARE(moved.left, focused.left);
    QCOMPARE(moved.top, focused.top);
    const Edge left = edgeOf(first);
    QCOMPARE(left.left, plain.left);
    QCOMPARE(left.top, plain.top);
}

void MainWindowTest::keyboardPressesTheFocusedKey()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    open(1); // the first letter is Eta
    QCOMPARE(focusName(), QStringLiteral("ButA"));

    // A wrong key is switched off and the focus stays with the window.
    pressOnFocus(key, modifiers);
    QVERIFY(!button("ButA")->isEnabled());
    QCOMPARE(caption("TProspathia"), QStringLiteral("1"));
    QCOMPARE(QApplication::focusWidget(), m_form.get());

    // There the key does nothing.
    pressOnFocus(key, modifiers);
    QCOMPARE(caption("TProspathia"), QStringLiteral("1"));
    QCOMPARE(enabledKeys().size(), 24);
    QCOMPARE(focusName(), QStringLiteral("Form1"));

    // Tab goes on to the first control that is on; Shift+Tab to the last.
    pressOnFocus(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("ButS"));
    pressOnFocus(key, modifiers);
    QCOMPARE(caption("TProspathia"), QStringLiteral("2"));
    QCOMPARE(focusName(), QStringLiteral("Form1"));
    pressOnFocus(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("Memo1"));

    // From the history Tab skips the two keys that are off. The right key
    // is switched off by its press too, so it loses the focus although
    // every key comes back on.
    pressOnFocus(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("ButH"));
    pressOnFocus(key, modifiers);
    ++m_solved;
    verifyMasks();
    QCOMPARE(history()->toPlainText().split(u'\n').first(), QStringLiteral(",3  "));
    QCOMPARE(enabledKeys(), allKeys());
    QCOMPARE(focusName(), QStringLiteral("Form1"));
    pressOnFocus(key, modifiers);
    QCOMPARE(caption("TProspathia"), QStringLiteral("0"));
    QCOMPARE(enabledKeys(), allKeys());

    // RESET too.
    child("Button1")->setFocus(Qt::TabFocusReason);
    pressOnFocus(key, modifiers);
    verifyFresh();
    QCOMPARE(focusName(), QStringLiteral("Button1"));
}

void MainWindowTest::resetAloneTakesTheKeysWhenEveryKeyIsOff()
{
    open(0);
    playToEnd();
    for (const QString &key : allKeys())
        click(key);
    pressOnFocus(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("Button1"));
    pressOnFocus(Qt::Key_Right);
    QCOMPARE(focusName(), QStringLiteral("Button1"));
    pressOnFocus(Qt::Key_Space);
    verifyFresh();
}

void MainWindowTest::rightGuessLeavesTheFocusWithTheWindow_data()
{
    QTest::addColumn<int>("key"); // 0 for a mouse click
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("mouse") << 0 << Qt::KeyboardModifiers();
}

void MainWindowTest::rightGuessLeavesTheFocusWithTheWindow()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    open(0); // the text starts with Alpha, and ButA has the focus
    if (key == 0)
        click("ButA");
    else
        pressOnFocus(key, modifiers);
    m_solved = 1;
    verifyMasks();
    QCOMPARE(enabledKeys(), allKeys());
    QCOMPARE(focusName(), QStringLiteral("Form1"));

    // A second press of the same key does nothing: no wrong guess on ButA.
    const QString historyText = history()->toPlainText();
    pressOnFocus(key == 0 ? int(Qt::Key_Space) : key, modifiers);
    QCOMPARE(caption("TProspathia"), QStringLiteral("0"));
    QCOMPARE(enabledKeys(), allKeys());
    QCOMPARE(history()->toPlainText(), historyText);
    QCOMPARE(focusName(), QStringLiteral("Form1"));
}

void MainWindowTest::keysOnTheWindowItself_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("to");

    // ButA is off, so the first control on is ButS; the last is the history.
    const auto none = Qt::KeyboardModifiers();
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << "ButS";
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << "Memo1";
    for (const auto &[name, key] :
         {std::pair{"Left", Qt::Key_Left}, std::pair{"Right", Qt::Key_Right},
          std::pair{"Up", Qt::Key_Up}, std::pair{"Down", Qt::Key_Down},
          std::pair{"Space", Qt::Key_Space}, std::pair{"Return", Qt::Key_Return}})
        QTest::newRow(name) << int(key) << none << "Form1";
}

void MainWindowTest::keysOnTheWindowItself()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, to);
    open(1); // the first letter is Eta: ButA is wrong
    pressOnFocus(Qt::Key_Space);
    QCOMPARE(focusName(), QStringLiteral("Form1"));
    pressOnFocus(key, modifiers);
    QCOMPARE(focusName(), to);
    QCOMPARE(caption("TProspathia"), QStringLiteral("1"));
    QCOMPARE(enabledKeys().size(), 24);
}

void MainWindowTest::activationGivesTheFocusToTheFirstControl_data()
{
    QTest::addColumn<QStringList>("pressed");
    QTest::addColumn<QString>("focusBefore");
    QTest::addColumn<QString>("focusAfter");

    // Text 1 starts with Eta: ButA and ButS are wrong.
    QTest::newRow("focus with the window") << QStringList{"ButA"} << "Form1"
                                           << "ButS";
    QTest::newRow("two keys off") << QStringList{"ButA", "ButS"} << "Form1"
                                  << "ButH";
    QTest::newRow("right guess") << QStringList{"ButH"} << "Form1"
                                 << "ButA";
    QTest::newRow("a control keeps its focus") << QStringList{"ButA", "=ButL"} << "ButL"
                                               << "ButL";
    QTest::newRow("history keeps its focus") << QStringList{"=Memo1"} << "Memo1"
                                             << "Memo1";
}

void MainWindowTest::activationGivesTheFocusToTheFirstControl()
{
    QFETCH(QStringList, pressed);
    QFETCH(QString, focusBefore);
    QFETCH(QString, focusAfter);
    open(1);
    for (const QString &name : pressed) {
        if (name.startsWith(u'='))
            child(name.mid(1))->setFocus(Qt::MouseFocusReason);
        else
            click(name);
    }
    QCOMPARE(focusName(), focusBefore);

    // Another program takes the focus, then the window is activated again.
    QWidget other;
    other.setObjectName(QStringLiteral("other"));
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == m_form.get(); }));
    QCOMPARE(focusName(), focusAfter);

    // Space presses the control that got the focus.
    if (focusAfter.startsWith(QStringLiteral("But"))) {
        const QString attempts = caption("TProspathia");
        pressOnFocus(Qt::Key_Space);
        QVERIFY(!button(focusAfter)->isEnabled() || caption("TProspathia") != attempts);
    }
}

// --- The history box ------------------------------------------------------

void MainWindowTest::typedHistoryStaysBehindTheNextCount()
{
    open(0);
    solve(2);
    QPlainTextEdit *box = history();
    box->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("note "));
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("last"));
    QCOMPARE(box->toPlainText(), "note ,2  \n  \n  \n  \n  \nlast");

    solve(1);
    QCOMPARE(box->toPlainText(), ",1note ,2  \n  \n  \n  \n  \nlast");
    solve(3);
    QCOMPARE(box->toPlainText(), ",3,1note ,2  \n  \n  \n  \n  \nlast");

    // A reset blanks every line the player left, the added one too.
    resetTo(0);
    verifyFresh(kBlankHistory + "\n  ");
}

void MainWindowTest::resetBlanksAWideFirstLineWhole_data()
{
    QTest::addColumn<bool>("replaceAll");
    QTest::addColumn<QString>("afterReset");

    QTest::newRow("pasted in front") << false << kBlankHistory;
    QTest::newRow("replacing the history") << true << QStringLiteral("  ");
}

void MainWindowTest::resetBlanksAWideFirstLineWhole()
{
    QFETCH(bool, replaceAll);
    QFETCH(QString, afterReset);
    open(0);
    solve(1);
    QPlainTextEdit *box = history();
    QTest::keyClick(box, replaceAll ? Qt::Key_A : Qt::Key_Home, Qt::ControlModifier);
    box->insertPlainText(QStringLiteral(",7").repeated(1500));
    QCOMPARE(box->toPlainText().split(u'\n').first().size(), replaceAll ? 3000 : 3000 + 4);

    resetTo(1);
    verifyFresh(afterReset);
    solve(1);
    QCOMPARE(box->toPlainText().split(u'\n').first(), QStringLiteral(",1  "));
}

// --- Regional settings and the error box ---------------------------------

void MainWindowTest::failedTextChoiceIsReportedAndTheGameStillResets_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("offending");

    QTest::newRow("Latin marker") << QStringLiteral("ABCDEFG") << QStringLiteral("G");
    QTest::newRow("Greek marker") << QStringLiteral("ΑΒΓΔΕΖΗ") << QStringLiteral("Η");
    QTest::newRow("six letters: the space") << QStringLiteral("ABCDEF") << QStringLiteral(" ");
}

void MainWindowTest::failedTextChoiceIsReportedAndTheGameStillResets()
{
    QFETCH(QString, marker);
    QFETCH(QString, offending);
    m_env.settings = markerFirst(marker);
    open(0);
    const QString message = conversionMessage(offending);
    QCOMPARE(m_env.errors, QStringList{message});
    verifyFresh();

    // Text 0 is played, as no text was ever chosen.
    solve(2);
    verifyMasks();
    click(wrongKeysFor(currentLetter()).first());

    click("Button1");
    m_solved = 0;
    QCOMPARE(m_env.errors, (QStringList{message, message}));
    verifyFresh();
    solve(1);
    verifyMasks();
}

void MainWindowTest::settingsChangedWhileRunning()
{
    open(2);
    solve(1);

    // A text choice that fails keeps the text played last.
    m_env.settings = markerFirst(QStringLiteral("ABCDEFG"));
    QEvent localeChange(QEvent::LocaleChange);
    QCoreApplication::sendEvent(m_form.get(), &localeChange);
    QVERIFY(m_env.errors.isEmpty());
    m_env.chooseText(0);
    click("Button1");
    m_solved = 0; // text 2 again
    QCOMPARE(m_env.errors, QStringList{conversionMessage("G")});
    verifyFresh();
    solve(1);
    verifyMasks();

    // Working settings choose again, and their decimal separator shows in
    // the next estimate.
    m_env.settings = RegionalSettings{};
    QCoreApplication::sendEvent(m_form.get(), &localeChange);
    resetTo(1);
    QCOMPARE(m_env.errors.size(), 1);
    for (int presses : {1, 1, 2})
        solve(presses);
    verifyMasks();
    QCOMPARE(caption("Entropy"), QStringLiteral("0.91829583405449"));
}

void MainWindowTest::unreadableSettingsAreReportedAndTheGameKeepsItsOwn()
{
    // Unreadable from the start: the engine's own settings, a 24-hour clock
    // and a decimal point.
    m_env.settingsFail = true;
    open(0);
    QCOMPARE(m_env.errors, QStringList{FakeEnvironment::kSettingsFailure});
    for (int presses : {1, 1, 2})
        solve(presses);
    verifyMasks();
    QCOMPARE(caption("Entropy"), QStringLiteral("0.91829583405449"));

    // Readable at the next change of locale: the decimal comma.
    m_env.settingsFail = false;
    QEvent localeChange(QEvent::LocaleChange);
    QCoreApplication::sendEvent(m_form.get(), &localeChange);
    resetTo(1);
    for (int presses : {1, 1, 2})
        solve(presses);
    QCOMPARE(caption("Entropy"), QStringLiteral("0,91829583405449"));

    // Unreadable at a later change: the game keeps the settings it has.
    m_env.settingsFail = true;
    QCoreApplication::sendEvent(m_form.get(), &localeChange);
    QCOMPARE(m_env.errors,
             (QStringList{FakeEnvironment::kSettingsFailure, FakeEnvironment::kSettingsFailure}));
    resetTo(2);
    for (int presses : {1, 1, 2})
        solve(presses);
    verifyMasks();
    QCOMPARE(caption("Entropy"), QStringLiteral("0,91829583405449"));
    QCOMPARE(m_env.errors.size(), 2);
}

// --- Screen readers -------------------------------------------------------

void MainWindowTest::accessibleDescriptionsFollowTheGame()
{
    open(0); // "ΑΝ ΚΑΙ ..."
    // A screen reader comes on, as the window system tells Qt.
    QAccessible::setActive(true);
    const QString hidden33 = QStringLiteral(": κανένα γράμμα ακόμη, 33 γράμματα κρυμμένα");
    const auto verifyFreshDescriptions = [&] {
        for (int m = 0; m < Game::kMaskCount; ++m)
            QCOMPARE(accessibleText(kMaskNames.at(m), QAccessible::Description),
                     QStringLiteral("Γραμμή %1 του κειμένου").arg(m + 1) + hidden33);
        QCOMPARE(accessibleText("TProspathia", QAccessible::Description),
                 QStringLiteral("Προσπάθειες για το τρέχον γράμμα: 0"));
        QCOMPARE(accessibleText("Entropy", QAccessible::Description),
                 QStringLiteral("Εντροπία, σε bit ανά γράμμα: 0"));
        QCOMPARE(accessibleText("Memo1", QAccessible::Description),
                 QStringLiteral("Ιστορικό προσπαθειών ανά γράμμα: κενό"));
    };
    verifyFreshDescriptions();
    for (const QString &name : QStringList{"Button1", "Label7", "Label5"})
        QVERIFY2(!accessibleText(name, QAccessible::Description).isEmpty(), qPrintable(name));

    // The visible texts stay the names.
    for (const QString &name :
         QStringList{"Label1", "TProspathia", "Entropy", "Label7", "Button1", "ButA"})
        QCOMPARE(accessibleText(name, QAccessible::Name),
                 name.startsWith(u'B') ? button(name)->text() : caption(name));

    solve(2);
    solve(1);
    click(wrongKeysFor(currentLetter()).first());
    QCOMPARE(accessibleText("Label1", QAccessible::Description),
             QStringLiteral("Γραμμή 1 του κειμένου: βρέθηκαν «ΑΝ», 31 γράμματα κρυμμένα"));
    QCOMPARE(accessibleText("Label2", QAccessible::Description),
             QStringLiteral("Γραμμή 2 του κειμένου") + hidden33);
    QCOMPARE(accessibleText("TProspathia", QAccessible::Description),
             QStringLiteral("Προσπάθειες για το τρέχον γράμμα: 1"));
    QCOMPARE(accessibleText("Entropy", QAccessible::Description),
             QStringLiteral("Εντροπία, σε bit ανά γράμμα: 1"));
    QCOMPARE(accessibleText("Memo1", QAccessible::Description),
             QStringLiteral("Ιστορικό προσπαθειών ανά γράμμα, το νεότερο πρώτο: 1, 2"));

    // The player's own edits of the history are read too.
    history()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(history(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(history(), QStringLiteral("9,"));
    QCOMPARE(accessibleText("Memo1", QAccessible::Description),
             QStringLiteral("Ιστορικό προσπαθειών ανά γράμμα, το νεότερο πρώτο: 9, 1, 2"));

    resetTo(0);
    verifyFreshDescriptions();
}

void MainWindowTest::descriptionsAreBuiltWhenAScreenReaderComesOn()
{
    open(0); // "ΑΝ ΚΑΙ ..."
    const QString found
            = QStringLiteral("Γραμμή 1 του κειμένου: βρέθηκαν «%1», %2 γράμματα κρυμμένα");
    const QString history = QStringLiteral("Ιστορικό προσπαθειών ανά γράμμα, το νεότερο πρώτο: %1");
    // Played with no screen reader on: nothing is described yet, but the
    // keys, whose descriptions never change.
    solve(2);
    solve(1);
    QCOMPARE(accessibleText("Label1", QAccessible::Description), QString());
    QCOMPARE(accessibleText("ButA", QAccessible::Description), QStringLiteral("Άλφα"));

    QAccessible::setActive(true);
    QCOMPARE(accessibleText("Label1", QAccessible::Description), found.arg("ΑΝ").arg(31));
    QCOMPARE(accessibleText("Memo1", QAccessible::Description), history.arg("1, 2"));
    QCOMPARE(accessibleText("Entropy", QAccessible::Description),
             QStringLiteral("Εντροπία, σε bit ανά γράμμα: 1"));

    // Off again: the descriptions are left as they were, and brought up to
    // date when a screen reader comes back.
    QAccessible::setActive(false);
    solve(3);
    QCOMPARE(accessibleText("Memo1", QAccessible::Description), history.arg("1, 2"));
    QAccessible::setActive(true);
    QCOMPARE(accessibleText("Label1", QAccessible::Description), found.arg("ΑΝΥ").arg(30));
    QCOMPARE(accessibleText("Memo1", QAccessible::Description), history.arg("3, 1, 2"));
}

void MainWindowTest::keysAreDescribedByTheirLetters_data()
{
    QTest::addColumn<QString>("letterName");

    // ButA shows the Latin A but enters Alpha; keys are named after the
    // Latin letter at their place.
    QTest::newRow("ButA") << "Άλφα";
    QTest::newRow("ButS") << "Σίγμα";
    QTest::newRow("ButU") << "Θήτα";
    QTest::newRow("ButJ") << "Ξι";
    QTest::newRow("ButC") << "Ψι";
    QTest::newRow("ButV") << "Ωμέγα";
    QTest::newRow("ButSPACE") << "Διάστημα";
}

void MainWindowTest::keysAreDescribedByTheirLetters()
{
    QFETCH(QString, letterName);
    open(0);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QCOMPARE(accessibleText(name, QAccessible::Description), letterName);
    QCOMPARE(accessibleText(name, QAccessible::Name), button(name)->text());

    // Every key has a name of its own.
    QStringList names;
    for (const QString &key : allKeys())
        names << accessibleText(key, QAccessible::Description);
    names.removeDuplicates();
    QCOMPARE(names.size(), qsizetype(kAlphabetSize));
}

void MainWindowTest::maskDescription_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("description");

    QTest::newRow("fresh") << 0 << kFreshMask
                           << "Γραμμή 1 του κειμένου: κανένα γράμμα ακόμη, 33 γράμματα κρυμμένα";
    QTest::newRow("a space found")
            << 1 << QStringLiteral(" Ο Ι  ") + QStringLiteral(" _").repeated(30)
            << "Γραμμή 2 του κειμένου: βρέθηκαν «ΟΙ », 30 γράμματα κρυμμένα";
    QTest::newRow("one left") << 2 << QStringLiteral(" Α").repeated(32) + QStringLiteral(" _")
                              << "Γραμμή 3 του κειμένου: βρέθηκαν «"
                                         + QStringLiteral("Α").repeated(32)
                                         + "», 1 γράμμα κρυμμένο";
    // The closing full stop is never found: it stays hidden.
    QTest::newRow("last line done")
            << 3 << maskOf(textLine(3), 23)
            << "Γραμμή 4 του κειμένου: βρέθηκαν «" + q(textLine(3).substr(0, 23))
                       + "», 10 γράμματα κρυμμένα";
}

void MainWindowTest::maskDescription()
{
    QFETCH(int, line);
    QFETCH(QString, mask);
    QFETCH(QString, description);
    QCOMPARE(ui::maskDescription(line, mask.toStdU32String()), description);
}

void MainWindowTest::historyDescription_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<QString>("description");

    const QString prefix = QStringLiteral("Ιστορικό προσπαθειών ανά γράμμα, το νεότερο πρώτο: ");
    QTest::newRow("blank") << kBlankHistory << "Ιστορικό προσπαθειών ανά γράμμα: κενό";
    QTest::newRow("counts") << ",3,1,25  \n  " << prefix + "3, 1, 25";
    QTest::newRow("only the first line") << "  \n,4,5"
                                         << "Ιστορικό προσπαθειών ανά γράμμα: κενό";
    QTest::newRow("typed over") << ",2 x,,7 ,  " << prefix + "2 x, 7";
    QTest::newRow("long") << QStringLiteral(",1").repeated(40) + ",2"
                          << prefix + QStringLiteral("1, ").repeated(39) + "1 και άλλα";
    // A line too long to read whole is cut at a comma, never in a count.
    QTest::newRow("very long line")
            << QStringLiteral(",12345").repeated(300)
            << prefix + QStringLiteral("12345, ").repeated(39) + "12345 και άλλα";
    QTest::newRow("very long count") << "," + QStringLiteral("9").repeated(2000)
                                     << prefix + QStringLiteral("9").repeated(1023) + " και άλλα";
}

void MainWindowTest::historyDescription()
{
    QFETCH(QString, history);
    QFETCH(QString, description);
    QCOMPARE(ui::historyDescription(history.toStdU32String()), description);
}

// --- Credit label and closing ------------------------------------------

void MainWindowTest::creditLabel_data()
{
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<bool>("releaseInside");
    QTest::addColumn<int>("clicks");

    QTest::newRow("left click") << Qt::LeftButton << true << 1;
    QTest::newRow("right click") << Qt::RightButton << true << 0;
    QTest::newRow("left, released outside") << Qt::LeftButton << false << 0;
}

void MainWindowTest::creditLabel()
{
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(bool, releaseInside);
    QFETCH(int, clicks);
    open(0);
    auto *credit = child<QLabel>("Label7");
    QCOMPARE(credit->text(), QStringLiteral("By Tamirovel"));
    QCOMPARE(credit->cursor().shape(), Qt::PointingHandCursor);

    QSignalSpy spy(m_form.get(), &MainWindow::creditClicked);
    const QPoint inside = credit->rect().center();
    QTest::mousePress(credit, mouseButton, Qt::NoModifier, inside);
    QTest::mouseRelease(credit, mouseButton, Qt::NoModifier,
                        releaseInside ? inside : inside + QPoint(credit->width(), 0));
    QCOMPARE(spy.count(), clicks);
}

void MainWindowTest::closingEmitsClosed()
{
    open(0);
    QSignalSpy closed(m_form.get(), &MainWindow::closed);
    QVERIFY(m_form->close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!m_form->isVisible());
}

void MainWindowTest::unreadableClockIsReportedAndPlayGoesOn()
{
    open(0);
    solve(2);
    const QString entropy = caption("Entropy");
    const QString mask = caption("Label1");
    m_env.clockFails = true;
    click("Button1");
    QCOMPARE(m_env.errors, QStringList{FakeEnvironment::kClockFailure});
    // The reset stopped before touching the game: it goes on as it was.
    // A reset would have blanked the history and the mask.
    QCOMPARE(history()->toPlainText().split(u'\n').first(), QStringLiteral(",2  "));
    QCOMPARE(caption("Label1"), mask);
    QVERIFY(mask.startsWith(q(U" \u0391 _")));
    QCOMPARE(caption("Entropy"), entropy);
    QCOMPARE(caption("TProspathia"), QStringLiteral("0"));
    m_env.clockFails = false;
    solve(1);
    QVERIFY(caption("Label1").startsWith(q(U" \u0391 \u039D")));
    QCOMPARE(m_env.errors.size(), 1);
}

void MainWindowTest::longEstimateIsCutOffAtItsCap()
{
    // 99 letters at the first press and one at the second give a value of
    // eighteen characters, wider than the box may grow.
    open(0);
    QSignalSpy results(m_form.get(), &MainWindow::resultValueChanged);
    for (int i = 0; i < 99; ++i)
        solve(1);
    solve(2);
    const QString value = QStringLiteral("0,0807931358959112");
    QCOMPARE(caption("Entropy"), value);
    const QLabel *entropy = child<QLabel>("Entropy");
    const int advance = entropy->fontMetrics().horizontalAdvance(value);
    QVERIFY2(advance > 369,
             qPrintable(QStringLiteral("the value is only %1 px wide").arg(advance)));
    QCOMPARE(entropy->width(), 369);
    // The copy for the result window is whole.
    QCOMPARE(results.last().at(0).toString(), value);
}

QTEST_MAIN(MainWindowTest)
#include "ui_main_window_test.moc"
