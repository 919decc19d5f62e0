// The betting game through its real window, a real record and the real
// program: the keyboard alone through a whole short text, what a screen
// reader is told, the bets in the record and their export, and bets through
// a killed program and another program's lock, as guesses are.
#include "bettingprogram.h"
#include "bettingsection.h"
#include "bettingwindow.h"
#include "csv.h"
#include "keybutton.h"
#include "other_program_lock.h"
#include "record_play.h"
#include "recorder.h"
#include "resultwindow.h"
#include "statisticsfactory.h"
#include "statisticswindow.h"
#include "store.h"
#include "storemaker.h"
#include "ui_test_support.h"
#include "velmora/bettinggame.h"
#include "velmora/numberformat.h"
#include "velmora/texts.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace velmora;
using namespace velmora::test;

namespace {

// The program over a record in a temporary folder, playing `passage`.
struct Fixture
{
    // The members are built in this order and destroyed in reverse. The path needs the folder, and
    // the program holds a bare pointer to the recorder, so the program must go before the recorder
    // and the folder last.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    FakeEnvironment fake;
    std::unique_ptr<store::Recorder> recorder;
    std::unique_ptr<ui::BettingProgram> program;

    explicit Fixture(std::u32string_view passage)
    {
        // The recorder reports through the same fake environment as the program, so a test can
        // look at one list for errors from either.
        recorder = std::make_unique<store::Recorder>(store::directStores(), path,
                                                     QStringLiteral("maria"),
                                                     fake.environment().reportError);
        ui::Environment environment = fake.environment();
        // The lambda keeps its own copy of the passage and gives it out on every call, so a second
        // request would bring the same text again.
        environment.nextPassage = [text = PlayText::passage(passage)]() {
            return ui::SourceResult<std::optional<PlayText>>(std::optional<PlayText>(text));
        };
        program = std::make_unique<ui::BettingProgram>(environment, recorder.get());
        program->show();
    }
    ui::BettingWindow *window() const { return program->window(); }

    // A key typed as the player types it, to whatever has the focus.
    void type(Qt::Key key, const QString &text = QString())
    {
        // The focus is looked up anew for each key, because a bet or a result window may move it.
        // With no focused widget the key goes to the betting window, so a test does not depend on
        // the desktop giving it focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window();
        QTest::sendKeyEvent(QTest::Press, target, key, text, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, key, text, Qt::NoModifier);
    }
    void typeText(const QString &text)
    {
        // The space goes out as a real Space key. The other characters carry Key_unknown, so the
        // text alone tells the game which letter was typed, as with a Greek or a Latin layout.
        for (QChar c : text)
            type(c == u' ' ? Qt::Key_Space : Qt::Key_unknown, QString(c));
    }

    // Reads the bets back through a separate read-only store on the same file, so it sees only
    // what has been written: flush the recorder first. A read that fails is logged and the rows
    // read so far are returned, which leaves the caller's comparison of sizes to fail.
    std::vector<store::BetRow> bets()
    {
        std::vector<store::BetRow> rows;
        store::Store record(path, {store::Store::Mode::ReadOnly, 5000});
        const auto read = record.forEachBet([&](const store::BetRow &row) { rows.push_back(row); });
        if (!read)
            qWarning() << read.message();
        return rows;
    }
};

QString shown(const ui::DesignedWindow *window, const QString &name)
{
    return control<QLabel>(window, name)->text();
}

// A widget without an accessible interface gives an empty string, so the comparison fails with a
// readable difference and no null pointer is followed.
QString accessible(QWidget *widget, QAccessible::Text text)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(text) : QString();
}

QProcess *startDriver(const QString &database, int text, int letters, bool close, QObject *parent)
{
    return startDriverProgram(
            QStringLiteral(BET_DRIVER_BINARY),
            {database, QStringLiteral("driver"), QString::number(text), QString::number(letters)},
            close, parent);
}

// The driver's bets as the record should hold them: position, letter and
// the true letter's share, from the chips of chipsFor().
QStringList driverBets(int text, int letters)
{
    // The expected lines are worked out from the rule and not read from the driver's output. Each
    // character among the first `letters` of the text must have a letter index, since the index is
    // used without a check, and `at` throws if the text is shorter.
    QStringList lines;
    const std::u32string whole = fullText(text);
    for (int i = 0; i < letters; ++i) {
        Chips chips{};
        const char32_t letter = whole.at(static_cast<std::size_t>(i));
        chips[*letterIndex(letter)] += chipsFor(i);
        // Odd positions put one more chip on Ω, so shares other than the full 0.952 occur too.
        // With two chips on the true letter, the extra one makes its share 0.002 + 0.95 * 2/3 =
        // 0.6353. If the true letter is Ω itself, both go on one pile and the share stays 0.952.
        if (i % 2 == 1)
            ++chips[*letterIndex(U'Ω')];
        lines << QStringLiteral("%1 %2 %3")
                         .arg(i)
                         .arg(q(letter))
                         .arg(static_cast<double>(sharesOf(chips)[*letterIndex(letter)]), 0, 'g',
                              15);
    }
    return lines;
}

// Writes each recorded bet in the very format of driverBets(), with 15 significant digits, so that
// the two lists can be compared as text. The comparison then covers order, missing bets and
// doubled bets as well as the shares.
QStringList recordedBets(const QString &path)
{
    QStringList lines;
    store::Store record(path, {store::Store::Mode::ReadOnly, 5000});
    const auto read = record.forEachBet([&](const store::BetRow &row) {
        lines << QStringLiteral("%1 %2 %3")
                         .arg(row.position)
                         .arg(row.letter)
                         .arg(static_cast<double>(row.share), 0, 'g', 15);
    });
    // The error becomes a line of its own, so a failed read can't pass for a short record and its
    // message shows in the failed comparison.
    if (!read)
        lines << read.message();
    return lines;
}

} // namespace

// Qt Test runs each private slot as one test. Each test makes its own temporary folder and record,
// so none depends on what another has left behind.
class BettingTest : public QObject
{
    Q_OBJECT
private slots:
    void keyboardAloneThroughAWholeShortText();
    void screenReaderHearsEachSharesAndTheCapital();
    void exportHasTheColumnsAndTheSharesOfEveryBet();
    void statisticsAndReportShowBettingBesidePeopleOnTheSameLetters();
    void importPoolsTheBetsOfAnotherRecordOnce();
    void killedMidGameKeepsEveryPlacedBet();
    void closedWhileAnotherProgramHoldsTheLockLosesNoBet();
};

// Plays four letters with four kinds of stake and works the figures out by hand. Each of the 25
// symbols gets 0.002, which is 0.05 together, and the other 0.95 is divided by the chips. With no
// chips it is divided evenly: 0.002 + 0.95 / 25 = 0.04.
void BettingTest::keyboardAloneThroughAWholeShortText()
{
    Fixture f(U"ΑΒ Γ");
    ui::BettingWindow *w = f.window();
    // Α: two chips on Α, one on Β taken back with Backspace.
    f.typeText(QStringLiteral("ααβ"));
    // Backspace takes back the last chip only, so two of two chips lie on Α and its share is 0.002
    // + 0.95 = 0.952.
    f.type(Qt::Key_Backspace);
    f.type(Qt::Key_Return);
    // Β: the Latin letter at Beta's place, and one on Ζ.
    f.typeText(QStringLiteral("bz"));
    f.type(Qt::Key_Enter);
    // The space: chips taken back with Escape, so the stake is spread evenly.
    f.typeText(QStringLiteral("δδ"));
    f.type(Qt::Key_Escape);
    f.type(Qt::Key_Return);
    // Three of the four letters are bet on, so the game must still be open and the result hidden.
    // Without this check, a game that ended a letter early could go unnoticed here.
    QVERIFY(!w->game().finished());
    QVERIFY(!f.program->resultWindow()->isVisible());
    // Γ, typed as the Latin g, and a chip on the space that Space puts.
    f.typeText(QStringLiteral("g "));
    f.type(Qt::Key_Return);

    QVERIFY(w->game().finished());
    // In order: all chips on Α, one of two on Β, the even spread on the space, and one of two on
    // Γ, which is 0.477 again.
    const long double shares[] = {0.952L, 0.477L, 0.04L, 0.002L + 0.475L};
    long double bits = 0;
    for (long double b : shares)
        bits -= std::log2(b);
    // The estimate is the mean cost per letter: the four costs of about 0.071, 1.068, 4.644 and
    // 1.068 bits add up to 6.851, and a quarter of that is about 1.713.
    const QString estimate = q(formatGeneral(bits / 4, U','));
    QCOMPARE(shown(w, QStringLiteral("BetEstimate")), estimate);
    // Each letter multiplies the capital by 25 times its share, so its log₂ is 4 log₂ 25 less the
    // bits spent: 18.575 - 6.851 = 11.72. An even spread multiplies by 25 * 0.04 = 1 and leaves it
    // unchanged.
    QCOMPARE(shown(w, QStringLiteral("BetCapital")),
             QString::number(static_cast<double>(4 * std::log2(25.0L) - bits), 'f', 2)
                     .replace(u'.', u','));
    // Each place takes two columns, a blank and the letter, so the space of the text shows as two
    // blanks. The fifth place, which was not bet on, is still an underscore.
    QCOMPARE(shown(w, QStringLiteral("BetLine1")).left(10), QStringLiteral(" Α Β   Γ _"));
    // The result, as the main game's, and the keys off.
    QVERIFY(f.program->resultWindow()->isVisible());
    QCOMPARE(f.program->resultWindow()->value(), estimate);
    QVERIFY(!w->key(0)->isEnabled());
    QVERIFY(!w->betButton()->isEnabled());

    // Every bet recorded with its chips, and the game finished.
    QVERIFY(f.recorder->flush());
    const std::vector<store::BetRow> rows = f.bets();
    QCOMPARE(rows.size(), std::size_t{4});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].position, static_cast<int>(i));
        // Both sides are narrowed to double, and QCOMPARE allows doubles a tiny relative
        // difference, so the last digits of the long double sums do not matter.
        QCOMPARE(static_cast<double>(rows[i].share), static_cast<double>(shares[i]));
    }
    QCOMPARE(rows[0].chips[*letterIndex(U'Α')], 2);
    // The chip that Backspace took back must not reach the record.
    QCOMPARE(rows[0].chips[*letterIndex(U'Β')], 0);
    QCOMPARE(rows[2].letter, QStringLiteral(" "));
    QCOMPARE(rows[3].ended, QStringLiteral("finished"));
    // The passage is keyed with a closing full stop that the player is not asked to bet on: five
    // characters, four bets.
    QCOMPARE(rows[0].passage, store::textKey(U"ΑΒ Γ."));
    QVERIFY(f.fake.errors.isEmpty());
}

void BettingTest::screenReaderHearsEachSharesAndTheCapital()
{
    // Two letters, so that the game is still going after the single bet below and the descriptions
    // are those of a game in play.
    Fixture f(U"ΑΒ");
    ui::BettingWindow *w = f.window();
    QWidget *alpha = w->key(*letterIndex(U'Α'));
    QCOMPARE(accessible(alpha, QAccessible::Name), QStringLiteral("Άλφα"));
    // Before any chip is placed the description already gives the even share, 0.04, as 4,0 per
    // cent.
    QCOMPARE(accessible(alpha, QAccessible::Description),
             QStringLiteral("Μερίδιο 4,0 τοις εκατό, 0 μάρκες"));
    f.typeText(QStringLiteral("ααα"));
    // The description must follow each chip without a bet being placed. With all three chips on Α
    // the space falls to the bare 0.002, read as 0,2 per cent.
    QCOMPARE(accessible(alpha, QAccessible::Description),
             QStringLiteral("Μερίδιο 95,2 τοις εκατό, 3 μάρκες"));
    QCOMPARE(accessible(w->key(*letterIndex(U' ')), QAccessible::Description),
             QStringLiteral("Μερίδιο 0,2 τοις εκατό, 0 μάρκες"));
    QCOMPARE(accessible(w->key(*letterIndex(U' ')), QAccessible::Name), QStringLiteral("Διάστημα"));
    f.type(Qt::Key_Return);
    QWidget *capital = control(w, QStringLiteral("BetCapital"));
    // The expected text takes its number from the visible label, so this checks that the spoken
    // and the shown capital agree. The count is of letters already bet on, here one.
    QCOMPARE(accessible(capital, QAccessible::Description),
             QStringLiteral("Κεφάλαιο: log₂ του κεφαλαίου %1, από 1 γράμματα")
                     .arg(shown(w, QStringLiteral("BetCapital"))));
    QCOMPARE(accessible(control(w, QStringLiteral("BetLastShare")), QAccessible::Description),
             QStringLiteral("Το γράμμα ήταν Άλφα και πήρε 95,2 τοις εκατό"));
}

void BettingTest::exportHasTheColumnsAndTheSharesOfEveryBet()
{
    Fixture f(U"ΘΕ");
    f.typeText(QStringLiteral("θθε"));
    f.type(Qt::Key_Return);
    f.type(Qt::Key_Return);
    QVERIFY(f.recorder->flush());
    // The program goes first because it points to the recorder. Both are gone before the other
    // process starts, so the export works from the file alone.
    f.program.reset();
    f.recorder.reset();

    const QString csv = f.dir.filePath(QStringLiteral("bets.csv"));
    QProcess velmora;
    velmora.start(QStringLiteral(VELMORA_BINARY),
                  {QStringLiteral("--database"), f.path, QStringLiteral("--export-bets"), csv});
    QVERIFY(velmora.waitForFinished(60000));
    QCOMPARE(velmora.exitCode(), 0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Lines end in CRLF. Skipping empty parts drops the piece after the last line end, which
    // leaves the header and one line for each of the two bets.
    const QStringList lines
            = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QStringList header{QStringLiteral("game,player,text,passage,position,letter,share,bits")};
    for (const char16_t *symbol :
         {u"Α", u"Β", u"Γ", u"Δ", u"Ε", u"Ζ", u"Η", u"Θ", u"Ι", u"Κ", u"Λ", u"Μ",
          u"Ν", u"Ξ", u"Ο", u"Π", u"Ρ", u"Σ", u"Τ", u"Υ", u"Φ", u"Χ", u"Ψ", u"Ω"})
        header << QStringLiteral("b_") + QString::fromUtf16(symbol);
    header << QStringLiteral("b_space");
    QCOMPARE(lines[0], header.join(u','));

    // Θ with two of three chips: 0.002 + 0.95 * 2/3.
    const QStringList first = lines[1].split(u',');
    // Eight fixed columns, then one share for each of the 24 letters and the space.
    QCOMPARE(first.size(), 8 + 25);
    // The game column is left out of the comparison. The text column is empty because this passage
    // is not one of the numbered texts; its key identifies it instead.
    QCOMPARE(first.mid(1, 5),
             (QStringList{QStringLiteral("maria"), QString(), store::textKey(U"ΘΕ."),
                          QStringLiteral("0"), QStringLiteral("Θ")}));
    QCOMPARE(first[6], QStringLiteral("0.635333333333333"));
    QCOMPARE(first[7], q(formatGeneral(-std::log2(0.002L + 0.95L * 2 / 3), U'.')));
    // The share of the true letter appears twice, in its own column and among the 25, and the two
    // must be the same digits. Ε holds the third chip: 0.002 + 0.95 / 3 = 0.31867.
    QCOMPARE(first[8 + *letterIndex(U'Θ')], first[6]);
    QCOMPARE(first[8 + *letterIndex(U'Ε')], QStringLiteral("0.318666666666667"));
    QCOMPARE(first[8], QStringLiteral("0.002"));
    // Ε with no chips: the even spread.
    const QStringList second = lines[2].split(u',');
    QCOMPARE(second[5], QStringLiteral("Ε"));
    QCOMPARE(second[6], QStringLiteral("0.04"));

    // An existing file is not replaced.
    QProcess again;
    again.start(QStringLiteral(VELMORA_BINARY),
                {QStringLiteral("--database"), f.path, QStringLiteral("--export-bets"), csv});
    QVERIFY(again.waitForFinished(60000));
    // The second export must fail, and the lines read again below must equal the first ones, so
    // the refusal has not emptied or cut the file.
    QVERIFY(again.exitCode() != 0);
    QVERIFY(again.readAllStandardError().contains("already exists"));
    QFile kept(csv);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(kept.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
             lines);
}

void BettingTest::statisticsAndReportShowBettingBesidePeopleOnTheSameLetters()
{
    Fixture f(U"ΑΒΓ");
    // Two letters bet on, all on the true letter; the third never is.
    f.typeText(QStringLiteral("α"));
    f.type(Qt::Key_Return);
    f.typeText(QStringLiteral("β"));
    f.type(Qt::Key_Return);
    // A guessing game of the same text: 2 and 1 presses on the letters bet
    // on, 25 on the last, which people's figures leave out.
    store::GameStart guessing;
    // Player and text must be those of the betting game, down to the full stop, for the guesses to
    // be set beside the bets. The index -1 marks a passage outside the numbered texts.
    guessing.player = QStringLiteral("maria");
    guessing.textIndex = -1;
    guessing.text = U"ΑΒΓ.";
    QVERIFY(f.recorder->withStore([&](store::Record &record) {
        QVERIFY(record.recordGuess(guessing, 0, QStringLiteral("Α"), 2));
        QVERIFY(record.recordGuess(guessing, 1, QStringLiteral("Β"), 1));
        QVERIFY(record.recordGuess(guessing, 2, QStringLiteral("Γ"), 25));
    }));

    Game game;
    std::unique_ptr<ui::StatisticsPanel> panel(ui::createStatisticsWindow(
            f.fake.environment(), game, f.recorder.get(), nullptr, nullptr));
    auto *window = dynamic_cast<ui::StatisticsWindow *>(panel.get());
    QVERIFY(window);
    ui::BettingSection *betting = window->bettingSection();
    // The spy is in place before the window is shown, so a signal sent during showStatistics() is
    // caught as well.
    QSignalSpy shown(betting, &ui::BettingSection::figuresChanged);
    window->showStatistics();
    QVERIFY(shown.wait(20000));
    QVERIFY(betting->isVisible());
    // -log2 0.952 per letter; people's shares 1/2 at the first and second
    // press give U = 1 and L = 2 (1/2 - 0) log2 2 = 1.
    QCOMPARE(betting->figure(QStringLiteral("bettingAllEstimate")), QStringLiteral("0,071"));
    QCOMPARE(betting->figure(QStringLiteral("bettingAllLetters")), QStringLiteral("2"));
    QCOMPARE(betting->figure(QStringLiteral("bettingAllPeopleUpper")), QStringLiteral("1,000"));
    QCOMPARE(betting->figure(QStringLiteral("bettingAllPeopleLower")), QStringLiteral("1,000"));
    QCOMPARE(betting->figure(QStringLiteral("bettingAllInterval")), QStringLiteral("—"));
    // The passage counts under all texts only; text 0 has had no betting game.
    QCOMPARE(betting->figure(QStringLiteral("bettingText0Games")), QStringLiteral("0"));
    // The machine's bits on the same letters, once its model is trained and
    // the texts scored on the background pool.
    QTRY_VERIFY_WITH_TIMEOUT(betting->figure(QStringLiteral("bettingAllMachine"))
                                     != QString::fromUtf16(u"—"),
                             60000);
    const QString machine = betting->figure(QStringLiteral("bettingAllMachine"));
    // The panel was given the recorder's pointer, so it goes before the recorder. The machine's
    // figure was copied out above for the comparison with the report.
    panel.reset();
    QVERIFY(f.recorder->flush());
    f.program.reset();
    f.recorder.reset();

    QProcess velmora;
    velmora.start(QStringLiteral(VELMORA_BINARY),
                  {QStringLiteral("--database"), f.path, QStringLiteral("--report")});
    QVERIFY(velmora.waitForFinished(120000));
    QCOMPARE(velmora.exitCode(), 0);
    const QString report = QString::fromUtf8(velmora.readAllStandardOutput());
    const qsizetype table = report.indexOf(QStringLiteral("machine bits per letter"));
    QVERIFY2(table > 0, qPrintable(report));
    // The line after the table's heading holds the totals. Collapsing the padding lets it be split
    // at single blanks, so "all texts" becomes two items and the machine's figure is item 9.
    const QStringList all = report.mid(table).split(u'\n').at(1).simplified().split(u' ');
    // The last expected item is taken from the report itself, because the machine's figure is not
    // worked out here. It is checked on its own below, as a number and against the window.
    QCOMPARE(all.mid(0, 10),
             (QStringList{QStringLiteral("all"), QStringLiteral("texts"), QStringLiteral("1"),
                          QStringLiteral("2"), QStringLiteral("0.071"), QStringLiteral("-"),
                          QStringLiteral("1.000"), QStringLiteral("1.000"), QStringLiteral("2")})
                     << all.value(9));
    // The machine scored the same two letters, in the window as in the
    // report.
    bool isNumber = false;
    all.value(9).toDouble(&isNumber);
    QVERIFY2(isNumber, qPrintable(report));
    QCOMPARE(machine, QString(all.value(9)).replace(u'.', u','));
}

void BettingTest::importPoolsTheBetsOfAnotherRecordOnce()
{
    // Only three of the text's letters are bet on, so the import is tried on a game that was left
    // before its end.
    Fixture f(U"ΘΕΟΣ ΑΝ");
    f.typeText(QStringLiteral("θθε"));
    f.type(Qt::Key_Return);
    f.type(Qt::Key_Return);
    f.typeText(QStringLiteral("ο"));
    f.type(Qt::Key_Return);
    QVERIFY(f.recorder->flush());
    f.program.reset();
    f.recorder.reset();
    const QString source = f.path;
    const QString pooled = f.dir.filePath(QStringLiteral("pooled.sqlite"));
    // Each call starts the program anew and imports the same source into the same pooled record,
    // then returns what it printed.
    const auto import = [&] {
        QProcess velmora;
        velmora.start(QStringLiteral(VELMORA_BINARY),
                      {QStringLiteral("--database"), pooled, QStringLiteral("--import"), source});
        velmora.waitForFinished(60000);
        return QString::fromUtf8(velmora.readAllStandardOutput());
    };
    QVERIFY2(import().contains(QStringLiteral("; 1 betting games added")), qPrintable(import()));
    // Again: nothing more is added.
    QVERIFY(!import().contains(QStringLiteral("betting games added")));

    // Start time, ending and passage set are not columns of the export, so they are added to its
    // line here; otherwise the import could lose them unnoticed.
    const auto rows = [](const QString &path) {
        QStringList lines;
        store::Store record(path, {store::Store::Mode::ReadOnly, 5000});
        const auto read = record.forEachBet([&](const store::BetRow &row) {
            lines << store::betCsvLine(row) + row.started.toString(Qt::ISODateWithMs) + row.ended
                             + row.passageSet;
        });
        if (!read)
            lines << read.message();
        return lines;
    };
    // The count comes first, because two empty records, or two reads failing alike, would also
    // compare equal.
    QCOMPARE(rows(pooled).size(), 3);
    QCOMPARE(rows(pooled), rows(source));
}

void BettingTest::killedMidGameKeepsEveryPlacedBet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    QProcess *driver = startDriver(path, 2, 57, false, this);
    QVERIFY(driver->waitForStarted());
    QByteArray out, err;
    // The kill waits for "ready", which the driver prints after its bets. On a timeout the
    // driver's standard error is shown as the reason.
    const bool ready = readUntil(driver, out, err, "ready\n", 60000);
    QVERIFY2(ready, err.constData());
    driver->kill(); // SIGKILL: no clean-up of any kind
    QVERIFY(driver->waitForFinished());
    // A crash exit shows that the driver was still running when it was killed and had not closed
    // its record in the ordinary way.
    QCOMPARE(driver->exitStatus(), QProcess::CrashExit);
    QCOMPARE(recordedBets(path), driverBets(2, 57));
}

void BettingTest::closedWhileAnotherProgramHoldsTheLockLosesNoBet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    {
        // The record is made first and closed at the end of this block, so the other program finds
        // a finished file to lock and this process holds nothing on it.
        store::Store record(path);
        QVERIFY(record.open());
    }
    // Another program holds the record until it is released.
    OtherProgramLock other(path, 600);
    QVERIFY2(other.held(), qPrintable(other.error()));

    QProcess *driver = startDriver(path, 1, 20, true, this);
    // Its standard error is kept whole: the wait is told before "ready".
    QByteArray out, said;
    const bool closing = readUntil(driver, out, said, "closing\n", 120000);
    QVERIFY2(closing, said.constData());
    // All twenty bets were placed while the lock was held, so play does not wait for the record.
    // The lock is released only after "closing", which puts the start of the close under the lock
    // too.
    QVERIFY(out.contains("bet 20\nready\n"));
    other.release();
    QVERIFY(driver->waitForFinished(60000));
    // What readUntil() collected is joined with what came later, so the count of errors covers the
    // driver's whole run.
    const QString err = QString::fromUtf8(said + driver->readAllStandardError());
    QCOMPARE(driver->exitStatus(), QProcess::NormalExit);
    QCOMPARE(driver->exitCode(), 0);
    // The wait is told once, before the program closes, and nothing is
    // reported lost.
    QVERIFY2(err.count(QStringLiteral("error: ")) == 1, qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("is locked by another program")), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("could not be written")), qPrintable(err));
    QCOMPARE(recordedBets(path), driverBets(1, 20));
    // The window's close ended the game.
    store::Store record(path, {store::Store::Mode::ReadOnly, 5000});
    // Each row overwrites the value, so the last bet's ending is the one compared. A record with
    // no bets would leave it empty and fail.
    QString ended;
    QVERIFY(record.forEachBet([&](const store::BetRow &row) { ended = row.ended; }));
    QCOMPARE(ended, QStringLiteral("closed"));
}

// Supplies main() with the application object the windows need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(BettingTest)
#include "ui_betting_test.moc"
