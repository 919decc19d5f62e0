// The record of play through the real windows and the real program: what a
// game leaves in the file, the statistics window, the command line, a
// program killed mid-game and two programs recording at once.
#include "csv.h"
#include "figurelabel.h"
#include "machinesection.h"
#include "mainwindow.h"
#include "other_program_lock.h"
#include "program.h"
#include "record_play.h"
#include "recorder.h"
#include "resultwindow.h"
#include "small_disk.h"
#include "statisticsloader.h"
#include "statisticswindow.h"
#include "store.h"
#include "storemaker.h"
#include "ui_test_support.h"
#include "velmora/charactermodel.h"
#include "velmora/statistics.h"
#include "velmora/texts.h"

#include <QChart>
#include <QChartView>
#include <QCryptographicHash>
#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <cmath>

#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The export of a record, as the command line writes it.
QString exportOf(const QString &path)
{
    store::Store record(path, {store::Store::Mode::ReadOnly, 5000});
    QString csv = store::csvHeader();
    const auto read
            = record.forEachGuess([&](const store::ExportRow &row) { csv += store::csvLine(row); });
    if (!read)
        return read.message();
    return csv;
}

// The program over a record in a temporary folder, on a fixed clock.
struct Fixture
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("record/velmora.sqlite"));
    FakeEnvironment fake;
    QDateTime started{QDate(2024, 9, 1), QTime(8, 30), Qt::UTC};
    std::unique_ptr<store::Recorder> recorder;
    std::unique_ptr<ui::Program> program;

    explicit Fixture(bool record = true, int text = 1)
    {
        fake.chooseText(text);
        if (record) {
            recorder = std::make_unique<store::Recorder>(store::directStores(), path,
                                                         QStringLiteral("maria"),
                                                         fake.environment().reportError);
            recorder->setClock([this] {
                started = started.addSecs(60);
                return started;
            });
        }
        program = std::make_unique<ui::Program>(fake.environment(), recorder.get());
        program->show();
    }

    ui::MainWindow *mainWindow() const { return program->mainWindow(); }
    ui::StatisticsWindow *statistics() const
    {
        return mainWindow()->findChild<ui::StatisticsWindow *>(QStringLiteral("StatisticsWindow"));
    }
    // Solves letters with the given presses; returns the expected CSV
    // lines for them.
    QStringList play(const std::vector<int> &presses)
    {
        QStringList lines;
        for (int p : presses) {
            const int position = mainWindow()->game().position();
            const char32_t letter = solve(mainWindow(), p);
            lines << QStringLiteral("%1,%2,%3,%4,%5\r\n")
                             .arg(mainWindow()->game().textIndex())
                             .arg(position)
                             .arg(letter == U' ' ? QStringLiteral("\" \"") : q(letter))
                             .arg(p)
                             .arg(QString());
        }
        return lines;
    }
};

// "text,position,letter,attempts" of a line of an export, the game, player,
// start and passage left out; the passage must be the key of the built-in
// text, else the tail says so.
QString tailOf(const QString &line)
{
    const QString text = line.section(u',', 3, 3);
    if (line.section(u',', 4, 4) != store::textKey(fullText(text.toInt())))
        return QStringLiteral("wrong passage in ") + line;
    return text + u',' + line.section(u',', 5, 7) + QStringLiteral(",\r\n");
}

QStringList tails(const QString &csv)
{
    QStringList result;
    const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i)
        result << tailOf(lines[i]);
    return result;
}

} // namespace

class RecordTest : public QObject
{
    Q_OBJECT

private slots:
    void gamePlayedThroughTheWindowsIsExportedExactly();
    void noRecordTouchesNoFile();
    void badFileIsReportedOnceAndPlayGoesOn();
    void statisticsOpenFromEachPlace_data();
    void statisticsOpenFromEachPlace();
    void statisticsThatCannotLoadAreReported_data();
    void statisticsThatCannotLoadAreReported();
    void statisticsFiguresAfterAKnownGame();
    void statisticsOneGameHasNoIntervalInAnyRowAndSaysWhy();
    void statisticsBoundsAxisGrowsToFitL();
    void lowerAboveUpperIsMarkedInTheWindowAndTheReport();
    void statisticsContextAxisKeepsLog2Of25UnlessAPointLiesAbove_data();
    void statisticsContextAxisKeepsLog2Of25UnlessAPointLiesAbove();
    void statisticsFigureWiderThanItsColumnIsShownWhole();
    void statisticsMachineRowsBesideThePeoplesAndByLettersKnown();
    void statisticsMachineHoldsOutARecordedTextItIsNotTrainedOn();
    void statisticsLiveUpdateAndAllGames();
    void statisticsIntervalsFromEnoughGames();
    void statisticsExport();
    void commandLine();
    void commandLineMachineRowsAndExportModel();
    void commandLineMachineHoldsOutARecordedTextItIsNotTrainedOn();
    void commandLineRefusesToReplaceAFile();
    void killedMidGameKeepsEverySolvedLetter();
    void killedRightAfterAClickKeepsAGapFreePrefix();
    void twoProgramsRecordAtOnce();
    void windowClosedWhileAnotherProgramHoldsTheLockLosesNoLetter();
    void exportOfAKnownGameIsExactlyThisText();
    void damagedRecordIsRefusedByReportAndExportAlike();
    void recordOfAnotherOwnerIsReadWithReadPermissionAlone();
    void commandLineTellsTheSystemsReason();
    void exportToAFullDiskSaysSoAndLeavesNothing();
};

void RecordTest::gamePlayedThroughTheWindowsIsExportedExactly()
{
    Fixture f;
    const QStringList first = f.play({1, 3, 2, 25, 1, 1, 4});
    QTest::mouseClick(f.mainWindow()->resetButton(), Qt::LeftButton);
    f.fake.chooseText(2);
    const QStringList second = f.play({2, 1, 1});
    f.mainWindow()->close();
    f.recorder->flush();
    QVERIFY(f.fake.errors.isEmpty());

    const QString csv = exportOf(f.path);
    QVERIFY2(csv.startsWith(store::csvHeader()), qPrintable(csv));
    QCOMPARE(tails(csv), first + second);

    // Each game under its own UUID, player and start, as the first line of
    // each game shows.
    const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + 7 + 3);
    const QString game1 = lines[1].section(u',', 0, 0);
    const QString game2 = lines[8].section(u',', 0, 0);
    QVERIFY(!QUuid::fromString(game1).isNull());
    QVERIFY(game1 != game2);
    QCOMPARE(lines[1].section(u',', 1, 2), QStringLiteral("maria,2024-09-01T08:31:00.000Z"));
    QCOMPARE(lines[8].section(u',', 1, 2), QStringLiteral("maria,2024-09-01T08:32:00.000Z"));
    for (int i = 1; i <= 7; ++i)
        QCOMPARE(lines[i].section(u',', 0, 0), game1);

    // The first game was left by RESET, the second by closing.
    store::Store record(f.path, {store::Store::Mode::ReadOnly, 5000});
    const auto games = record.gameCounts();
    QVERIFY(games);
    QCOMPARE(games->size(), std::size_t{2});
    QCOMPARE((*games)[0].counts, countsOf(std::vector<int>{1, 3, 2, 25, 1, 1, 4}));
}

void RecordTest::noRecordTouchesNoFile()
{
    Fixture f(false);
    f.play({1, 2});
    QVERIFY(!QFileInfo::exists(f.dir.filePath(QStringLiteral("record"))));
    f.program->statistics()->showStatistics();
    QCOMPARE(f.statistics()->figure(QStringLiteral("allGames")), QStringLiteral("—"));
    QCOMPARE(f.statistics()->figure(QStringLiteral("gameLetters")), QStringLiteral("2"));
    QVERIFY(!f.statistics()->findChild<QPushButton *>(QStringLiteral("exportButton"))->isEnabled());
}

void RecordTest::badFileIsReportedOnceAndPlayGoesOn()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("My thesis notes, not a database.\n");
    }
    const QByteArray before = fileBytes(path);
    FakeEnvironment fake;
    store::Recorder recorder(store::directStores(), path, QStringLiteral("x"),
                             fake.environment().reportError);
    ui::Program program(fake.environment(), &recorder);
    program.show();
    for (int i = 0; i < 5; ++i)
        solve(program.mainWindow(), 2);
    QCOMPARE(program.mainWindow()->game().position(), 5);
    recorder.flush();
    QCOMPARE(fake.errors.size(), 1);
    QVERIFY(fake.errors[0].contains(QStringLiteral("not a Velmora record of play")));
    program.statistics()->showStatistics();
    QCOMPARE(fake.errors.size(), 1);
    QCOMPARE(fileBytes(path), before);
}

void RecordTest::statisticsOpenFromEachPlace_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("entropy caption") << "Label5";
    QTest::newRow("entropy display") << "Entropy";
    QTest::newRow("result value") << "Form2.Label1";
}

void RecordTest::statisticsOpenFromEachPlace()
{
    QFETCH(QString, place);
    Fixture f;
    QVERIFY(!f.statistics()); // not created at start-up
    QWidget *target = nullptr;
    if (place.startsWith(QStringLiteral("Form2."))) {
        f.program->resultWindow()->showResult();
        target = f.program->resultWindow()->findChild<QLabel *>(QStringLiteral("Label1"));
    } else {
        target = f.mainWindow()->findChild<QWidget *>(place);
        QCOMPARE(target->cursor().shape(), Qt::PointingHandCursor);
    }
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    QVERIFY(f.statistics());
    QVERIFY(f.statistics()->isVisible());
    QCOMPARE(f.statistics()->windowTitle(), QStringLiteral("Στατιστικά"));
    QVERIFY(!f.statistics()->isModal());
    QVERIFY(f.mainWindow()->isEnabled());

    // The close box hides it; a second click shows the same window again.
    ui::StatisticsWindow *window = f.statistics();
    window->close();
    QVERIFY(!window->isVisible());
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(f.statistics(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(f.mainWindow()->findChildren<ui::StatisticsWindow *>().size(), 1);
}

void RecordTest::statisticsThatCannotLoadAreReported_data()
{
    QTest::addColumn<QString>("module");
    QTest::newRow("missing") << QStringLiteral("missing/statistics.so");
    QTest::newRow("not a library") << QStringLiteral("statistics.so");
    // A library that loads, but is not the statistics module.
    QTest::newRow("no entry point")
            << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
}

void RecordTest::statisticsThatCannotLoadAreReported()
{
    QFETCH(QString, module);
    QTemporaryDir dir;
    {
        QFile garbage(dir.filePath(QStringLiteral("statistics.so")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a shared object\n");
    }
    const QString path = QDir::isAbsolutePath(module) ? module : dir.filePath(module);
    FakeEnvironment fake;
    ui::Environment environment = fake.environment();
    environment.createStatistics = ui::statisticsFromModule(path);
    ui::Program program(environment);
    program.show();

    // Each opening says why, naming the module; no window is made.
    auto *caption = program.mainWindow()->findChild<QWidget *>(QStringLiteral("Label5"));
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(caption, Qt::LeftButton);
        QCOMPARE(fake.errors.size(), i + 1);
        QVERIFY2(
                fake.errors[i].startsWith(QStringLiteral("The statistics window cannot be opened")),
                qPrintable(fake.errors[i]));
        QVERIFY2(fake.errors[i].contains(path), qPrintable(fake.errors[i]));
    }
    QVERIFY(!program.mainWindow()->findChild<ui::StatisticsWindow *>());

    // Play goes on.
    QVERIFY(program.mainWindow()->isEnabled());
    solve(program.mainWindow(), 2);
    QCOMPARE(program.mainWindow()->game().position(), 1);
}

void RecordTest::statisticsFiguresAfterAKnownGame()
{
    Fixture f;
    f.play({1, 1, 2, 3});
    f.program->statistics()->showStatistics();
    ui::StatisticsWindow *w = f.statistics();
    QTRY_VERIFY(!w->recordPending());
    // q = (1/2, 1/4, 1/4): U = 1.5, L = 3 (1/4) log2 3 = 1.18872...
    QCOMPARE(w->figure(QStringLiteral("gameLetters")), QStringLiteral("4"));
    QCOMPARE(w->figure(QStringLiteral("gameUpper")), QStringLiteral("1,500"));
    QCOMPARE(w->figure(QStringLiteral("gameLower")), QStringLiteral("1,189"));
    QCOMPARE(w->figure(QStringLiteral("gameInterval")), QStringLiteral("—"));
    // The same game is the whole record: one game gives no interval.
    QCOMPARE(w->figure(QStringLiteral("allGames")), QStringLiteral("1"));
    QCOMPARE(w->figure(QStringLiteral("allLetters")), QStringLiteral("4"));
    QCOMPARE(w->figure(QStringLiteral("allUpper")), QStringLiteral("1,500"));
    QCOMPARE(w->figure(QStringLiteral("allInterval")), QStringLiteral("—"));
    QCOMPARE(w->figure(QStringLiteral("text1Letters")), QStringLiteral("4"));
    QCOMPARE(w->figure(QStringLiteral("text0Games")), QStringLiteral("0"));
    QCOMPARE(w->figure(QStringLiteral("text0Upper")), QStringLiteral("—"));

    // The charts say their figures in words.
    const QString bounds = w->boundsChart()->accessibleDescription();
    QVERIFY2(bounds.contains(QStringLiteral("μετά από 4 γράμματα U 1,500, L 1,189")),
             qPrintable(bounds));
    const QString shares = w->sharesChart()->accessibleDescription();
    QVERIFY2(shares.contains(
                     QStringLiteral("k = 1: αυτό το παιχνίδι 0,500, όλα τα παιχνίδια 0,500")),
             qPrintable(shares));
    QVERIFY(!shares.contains(QStringLiteral("k = 4:")));

    // An empty group shows the dash, never 0.
    QCOMPARE(w->figure(QStringLiteral("text0Lower")), QStringLiteral("—"));
    // Four letters are too few for an interval: the dash says why.
    for (const char *name : {"gameInterval", "allInterval"}) {
        const QString why = w->findChild<QLabel *>(QString::fromLatin1(name))->toolTip();
        QVERIFY2(why.contains(QStringLiteral("%1 παιχνίδια").arg(kMinGamesForInterval)),
                 qPrintable(why));
    }
    QVERIFY(w->findChild<QLabel *>(QStringLiteral("allUpper"))->toolTip().isEmpty());
}

void RecordTest::statisticsOneGameHasNoIntervalInAnyRowAndSaysWhy()
{
    Fixture f;
    // Nine first presses and one second: U = 0.468995593589281, L = 0.2.
    // One game is far from the 30 the coverage study asks for: no row has
    // an interval, people's or the machine's, and each dash says why.
    f.play({1, 1, 1, 1, 1, 1, 1, 1, 1, 2});
    f.program->statistics()->showStatistics();
    ui::StatisticsWindow *w = f.statistics();
    QTRY_VERIFY(!w->recordPending());
    QTRY_VERIFY(!w->intervalsPending());
    QTRY_VERIFY_WITH_TIMEOUT(!w->machineSection()->pending(), 20000);
    for (const char *row : {"game", "all", "text1"}) {
        const QString prefix = QString::fromLatin1(row);
        QCOMPARE(w->figure(prefix + QStringLiteral("Upper")), QStringLiteral("0,469"));
        QCOMPARE(w->figure(prefix + QStringLiteral("Lower")), QStringLiteral("0,200"));
        QCOMPARE(w->figure(prefix + QStringLiteral("Interval")), QStringLiteral("—"));
    }
    for (const char *name :
         {"gameInterval", "allInterval", "text1Interval", "machineGameInterval",
          "machineGameBitsInterval", "machineAllInterval", "machineAllBitsInterval"}) {
        QCOMPARE(w->figure(QString::fromLatin1(name)), QStringLiteral("—"));
        const QString why = w->findChild<QLabel *>(QString::fromLatin1(name))->toolTip();
        QVERIFY2(why.contains(QStringLiteral("%1 παιχνίδια").arg(kMinGamesForInterval)),
                 qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") + why));
    }
    // A screen reader hears the row, the column and the figure.
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("gameUpper"))->accessibleName(),
             QStringLiteral("Αυτό το παιχνίδι, Άνω όριο U: 0,469"));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("text0Upper"))->accessibleName(),
             QStringLiteral("Κείμενο 0, Άνω όριο U: —"));
}

void RecordTest::statisticsMachineRowsBesideThePeoplesAndByLettersKnown()
{
    Fixture f;
    f.play({1, 1, 2});
    auto *panel = f.program->statistics();
    ui::StatisticsWindow *w = f.statistics();
    ui::MachineSection *machine = w->machineSection();
    QVERIFY(machine);
    // The groups' rows come first, the table by letters known after them;
    // the bar shows until the table is there too.
    const auto *bar = machine->findChild<QProgressBar *>(QStringLiteral("trainingProgress"));
    QVERIFY(bar);
    QStringList arrived;
    QObject listening;
    connect(machine, &ui::MachineSection::rowsScored, &listening, [&] {
        arrived << (bar->isVisible() ? QStringLiteral("rows, bar shown")
                                     : QStringLiteral("rows, no bar"));
    });
    connect(machine, &ui::MachineSection::recordScored, &listening,
            [&] { arrived << QStringLiteral("table"); });
    panel->showStatistics();
    QTRY_VERIFY_WITH_TIMEOUT(!machine->pending() && !w->recordPending(), 20000);
    QVERIFY2(arrived.size() >= 2, qPrintable(arrived.join(u';')));
    QCOMPARE(arrived.mid(0, 2),
             QStringList({QStringLiteral("rows, bar shown"), QStringLiteral("table")}));
    QTRY_VERIFY(!bar->isVisible());
    QTRY_COMPARE(w->figure(QStringLiteral("machineAllLetters")), QStringLiteral("3"));
    // The machine plays the same three letters of text 1 (ranks 11, 1, 4,
    // as --export-model shows): U = log2 3, L from its ranks.
    QCOMPARE(w->figure(QStringLiteral("machineGameLetters")), QStringLiteral("3"));
    QCOMPARE(w->figure(QStringLiteral("machineGameUpper")), QStringLiteral("1,585"));
    QCOMPARE(w->figure(QStringLiteral("machineText1Upper")), QStringLiteral("1,585"));
    QCOMPARE(w->figure(QStringLiteral("machineText0Upper")), QStringLiteral("—"));
    // (4.820962 + 1.561693 + 3.488589) / 3 bits a letter.
    QCOMPARE(w->figure(QStringLiteral("machineAllBits")), QStringLiteral("3,290"));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("trainingSize"))->text(),
             QStringLiteral("εκπαίδευση: 370 γράμματα"));
    // So little read, the window says so and how to give it a corpus.
    const auto *little = w->findChild<QLabel *>(QStringLiteral("trainingLittleRead"));
    QVERIFY(little->isVisibleTo(w));
    QVERIFY2(little->text().contains(QStringLiteral("--corpus")), qPrintable(little->text()));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("trainingSource"))->text(),
             QStringLiteral("· χωρίς σώμα κειμένων"));
    // The passage set's row: the built-in texts, as --report has it.
    QCOMPARE(w->figure(QStringLiteral("machineSet0Letters")), QStringLiteral("3"));
    QCOMPARE(w->figure(QStringLiteral("machineSet0Upper")), QStringLiteral("1,585"));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("machineSet0Caption"))->text(),
             QStringLiteral("Μηχανή: ενσωματωμένα κείμενα"));
    // By letters known: one letter each at 0, 1 and 2 known, too few.
    QCOMPARE(w->figure(QStringLiteral("context0Letters")), QStringLiteral("1"));
    QCOMPARE(w->figure(QStringLiteral("context3Letters")), QStringLiteral("0"));
    QCOMPARE(w->figure(QStringLiteral("context0PeopleUpper")), QStringLiteral("—"));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("machineAllBits"))->accessibleName(),
             QStringLiteral("Μηχανή: όλα τα παιχνίδια, bit ανά γράμμα: 3,290"));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("context2Letters"))->accessibleName(),
             QStringLiteral("Γνωστά 2, Γράμματα: 1"));
    QVERIFY(machine->contextChart());
    QVERIFY(!w->findChild<QLabel *>(QStringLiteral("versusMachine"))->isVisibleTo(w));

    // The rest of text 1 at one press each: a finished game sets the player
    // against the machine on all its 122 letters.
    f.play(std::vector<int>(119, 1));
    QVERIFY(f.mainWindow()->game().finished());
    const auto *versus = w->findChild<QLabel *>(QStringLiteral("versusMachine"));
    QTRY_VERIFY(versus->isVisibleTo(w));
    QVERIFY2(versus->text().startsWith(
                     QStringLiteral("Εσείς εναντίον της μηχανής στα ίδια 122 γράμματα: εσείς U ")),
             qPrintable(versus->text()));
}

void RecordTest::statisticsFigureWiderThanItsColumnIsShownWhole()
{
    // A figure label keeps the size of its column's widest figure, so that
    // a new figure does not lay the window out again; one wider still (a
    // cross-entropy of hundreds of bits) makes it grow rather than be cut.
    QWidget parent;
    ui::FigureLabel label(QStringLiteral("—"), u"0,000", QStringLiteral("Όλα τα παιχνίδια, bit"),
                          &parent);
    const int fixed = label.width();
    QCOMPARE(label.minimumWidth(), label.maximumWidth());
    QVERIFY(fixed >= label.fontMetrics().horizontalAdvance(QStringLiteral("0,000")));
    label.showFigure(QStringLiteral("1,234"));
    QCOMPARE(label.width(), fixed);
    const QString wide = QStringLiteral("123456,789 – 234567,891");
    label.showFigure(wide);
    QVERIFY(label.width() >= label.fontMetrics().horizontalAdvance(wide));
    QCOMPARE(label.text(), wide);
    QCOMPARE(label.accessibleName(), QStringLiteral("Όλα τα παιχνίδια, bit: ") + wide);
}

void RecordTest::statisticsBoundsAxisGrowsToFitL()
{
    Fixture f;
    // One letter found at the 25th press: L = 25 log2 25 - 24 log2 24 =
    // 6.057... bits, above U's ceiling of log2 25: the axis goes to 7.
    f.play({25});
    f.program->statistics()->showStatistics();
    ui::StatisticsWindow *w = f.statistics();
    const auto axes = w->boundsChart()->chart()->axes(Qt::Vertical);
    QCOMPARE(axes.size(), 1);
    const auto *y = qobject_cast<QValueAxis *>(axes.constFirst());
    QVERIFY(y);
    QCOMPARE(y->max(), 7.0);
    // A new game with no letters: back to log2 25.
    QTest::mouseClick(f.mainWindow()->resetButton(), Qt::LeftButton);
    QCOMPARE(y->max(), std::log2(25.0));
}

void RecordTest::statisticsContextAxisKeepsLog2Of25UnlessAPointLiesAbove_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<double>("top");
    // Sixteen letters with 16 to 31 known, each at the same press k:
    // L = k log2 k - (k - 1) log2 (k - 1).
    QTest::newRow("L of 4.35 fits under log2 25") << 8 << std::log2(25.0);
    QTest::newRow("L of 6.06 lifts the top to 7") << 25 << 7.0;
}

void RecordTest::statisticsContextAxisKeepsLog2Of25UnlessAPointLiesAbove()
{
    QFETCH(int, presses);
    QFETCH(double, top);
    Fixture f;
    std::vector<int> game(16, 1);
    game.insert(game.end(), 16, presses);
    f.play(game);
    f.program->statistics()->showStatistics();
    ui::StatisticsWindow *w = f.statistics();
    ui::MachineSection *machine = w->machineSection();
    QTRY_VERIFY_WITH_TIMEOUT(!machine->pending() && !w->recordPending(), 20000);
    QTRY_COMPARE(w->figure(QStringLiteral("context7Letters")), QStringLiteral("16"));
    const auto axes = machine->contextChart()->chart()->axes(Qt::Vertical);
    QCOMPARE(axes.size(), 1);
    const auto *y = qobject_cast<QValueAxis *>(axes.constFirst());
    QVERIFY(y);
    QTRY_COMPARE(y->max(), top);
}

void RecordTest::statisticsLiveUpdateAndAllGames()
{
    Fixture f;
    // Two earlier games, then this one.
    f.play({1, 2, 1, 1, 3});
    QTest::mouseClick(f.mainWindow()->resetButton(), Qt::LeftButton);
    f.play({2, 2, 1});
    QTest::mouseClick(f.mainWindow()->resetButton(), Qt::LeftButton);
    f.fake.chooseText(0);
    QTest::mouseClick(f.mainWindow()->resetButton(), Qt::LeftButton);

    QTest::mouseClick(f.mainWindow()->findChild<QWidget *>(QStringLiteral("Entropy")),
                      Qt::LeftButton);
    ui::StatisticsWindow *w = f.statistics();
    QSignalSpy ready(w, &ui::StatisticsWindow::intervalsReady);
    QCOMPARE(w->figure(QStringLiteral("gameLetters")), QStringLiteral("0"));
    QTRY_VERIFY(!w->recordPending());
    QCOMPARE(w->figure(QStringLiteral("allGames")), QStringLiteral("2"));
    QCOMPARE(w->figure(QStringLiteral("allLetters")), QStringLiteral("8"));
    // Two games are too few for an interval: none is computed.
    QCOMPARE(w->figure(QStringLiteral("allInterval")), QStringLiteral("—"));
    QVERIFY(!w->intervalsPending());
    QCOMPARE(w->figure(QStringLiteral("text1Games")), QStringLiteral("2"));

    // A right guess while the window is open updates it.
    f.play({4});
    QCOMPARE(w->figure(QStringLiteral("gameLetters")), QStringLiteral("1"));
    QTRY_VERIFY(!w->recordPending());
    QCOMPARE(w->figure(QStringLiteral("allGames")), QStringLiteral("3"));
    QCOMPARE(w->figure(QStringLiteral("allLetters")), QStringLiteral("9"));
    QCOMPARE(w->figure(QStringLiteral("text0Letters")), QStringLiteral("1"));
    QVERIFY(w->boundsChart()->accessibleDescription().contains(
            QStringLiteral("μετά από 1 γράμματα")));
    QVERIFY(!w->intervalsPending());
    QCOMPARE(ready.size(), 0);

    // RESET empties this game's figures.
    QTest::mouseClick(f.mainWindow()->resetButton(), Qt::LeftButton);
    QCOMPARE(w->figure(QStringLiteral("gameLetters")), QStringLiteral("0"));
}

void RecordTest::statisticsExport()
{
    Fixture f;
    f.play({1, 2, 3, 1, 25, 2});
    f.program->statistics()->showStatistics();
    ui::StatisticsWindow *w = f.statistics();
    const QString target = f.dir.filePath(QStringLiteral("out.csv"));
    int asked = 0;
    w->setExportFileChooser([&] {
        ++asked;
        return target;
    });
    QSignalSpy exported(w, &ui::StatisticsWindow::exportFinished);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("exportButton")), Qt::LeftButton);
    QCOMPARE(asked, 1);
    // Written on the record's thread, and told when done.
    QVERIFY(exported.wait());
    QCOMPARE(QString::fromUtf8(fileBytes(target)), exportOf(f.path));
    QCOMPARE(tails(QString::fromUtf8(fileBytes(target))).size(), 6);

    // A cancelled dialog writes nothing.
    w->setExportFileChooser([] { return QString(); });
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("exportButton")), Qt::LeftButton);
    QVERIFY(f.fake.errors.isEmpty());
}

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run runVelmora(const QStringList &arguments, const QProcessEnvironment &environment = {},
               const QStringList &prefix = {})
{
    QProcess process;
    QProcessEnvironment env
            = environment.isEmpty() ? QProcessEnvironment::systemEnvironment() : environment;
    // Neither command needs a display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    if (prefix.isEmpty())
        process.start(QStringLiteral(VELMORA_BINARY), arguments);
    else
        process.start(prefix.first(), prefix.mid(1) + arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

void RecordTest::statisticsIntervalsFromEnoughGames()
{
    Fixture f;
    // Enough games of text 2 recorded before, a few of text 0 too few for
    // their own interval; then one more game played.
    std::vector<PressCounts> all, text2;
    {
        store::Store record(f.path);
        QVERIFY(record.open());
        for (int g = 0; g < static_cast<int>(kMinGamesForInterval) + 3; ++g) {
            store::GameStart game;
            game.player = QStringLiteral("nikos");
            game.started = QDateTime(QDate(2024, 8, 1), QTime(9, 0), Qt::UTC).addSecs(600 * g);
            game.textIndex = g < 3 ? 0 : 2;
            std::vector<int> presses;
            for (int p = 0; p < 30; ++p)
                presses.push_back(1 + (p * (g + 3)) % (2 + g % 5));
            for (int p = 0; p < 30; ++p)
                QVERIFY(record.recordGuess(game, p, QStringLiteral("Α"), presses[p]));
            QVERIFY(record.setOutcome(game.id, store::Outcome::Finished));
            all.push_back(countsOf(presses));
            if (g >= 3)
                text2.push_back(countsOf(presses));
        }
    }
    f.play({1, 2, 1});
    all.push_back(countsOf(std::vector<int>{1, 2, 1}));
    QVERIFY(intervalShortfall(all) == IntervalShortfall::None);

    f.program->statistics()->showStatistics();
    ui::StatisticsWindow *w = f.statistics();
    QSignalSpy ready(w, &ui::StatisticsWindow::intervalsReady);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 20000);
    const auto shown = [](const std::vector<PressCounts> &games) {
        const auto interval = upperInterval(games);
        return interval ? QStringLiteral("%1 – %2").arg(
                       QString::number(double(interval->low), 'f', 3).replace(u'.', u','),
                       QString::number(double(interval->high), 'f', 3).replace(u'.', u','))
                        : QStringLiteral("no interval");
    };
    QCOMPARE(w->figure(QStringLiteral("allInterval")), shown(all));
    QCOMPARE(w->figure(QStringLiteral("text2Interval")), shown(text2));
    QVERIFY(w->findChild<QLabel *>(QStringLiteral("allInterval"))->toolTip().isEmpty());
    // Text 0's three games and text 1's one get the dash and the reason.
    for (const char *name : {"text0Interval", "text1Interval"}) {
        QCOMPARE(w->figure(QString::fromLatin1(name)), QStringLiteral("—"));
        QVERIFY(!w->findChild<QLabel *>(QString::fromLatin1(name))->toolTip().isEmpty());
    }

    // The report shows the same interval, and says which rows have none.
    f.mainWindow()->close();
    f.recorder->flush();
    const Run report
            = runVelmora({QStringLiteral("--database"), f.path, QStringLiteral("--report")});
    QCOMPARE(report.code, 0);
    const auto interval = upperInterval(all);
    QVERIFY2(report.out.contains(QStringLiteral("%1 to %2")
                                         .arg(QString::number(double(interval->low), 'f', 3),
                                              QString::number(double(interval->high), 'f', 3))),
             qPrintable(report.out));
    QVERIFY2(report.out.contains(
                     QStringLiteral("No interval: text 0 (fewer than %1 games with letters); "
                                    "text 1 (fewer than %1 games with letters).")
                             .arg(kMinGamesForInterval)),
             qPrintable(report.out));
}

void RecordTest::lowerAboveUpperIsMarkedInTheWindowAndTheReport()
{
    Fixture f;
    // Two letters, at the 25th press and the first: U = 1 bit, L = 25/2
    // log2 25 - 24/2 log2 24 = 3.03 bits.
    f.play({25, 1});
    f.program->statistics()->showStatistics();
    ui::StatisticsWindow *w = f.statistics();
    QTRY_VERIFY_WITH_TIMEOUT(!w->recordPending(), 20000);
    const QString mark = QStringLiteral(" *");
    const auto label = [&](const QString &name) {
        return w->findChild<QLabel *>(name);
    };
    for (const char *name : {"gameLower", "allLower", "text1Lower"}) {
        QVERIFY2(w->figure(QString::fromLatin1(name)).endsWith(mark), name);
        QVERIFY2(label(QString::fromLatin1(name))->toolTip().contains(u'U'), name);
    }
    QVERIFY(w->findChild<QLabel *>(QStringLiteral("passageSets"))->text().contains(mark));
    QVERIFY(!w->findChild<QLabel *>(QStringLiteral("passageSets"))->toolTip().isEmpty());
    // No L of any row, the machine's included, shows above its U unmarked:
    // every label named ...Lower beside an ...Upper.
    const auto number = [](QString text) {
        text.remove(QStringLiteral(" *"));
        return text.replace(u',', u'.').toDouble();
    };
    const auto checkEveryRow = [&] {
        int compared = 0;
        for (QLabel *lower : w->findChildren<QLabel *>()) {
            const QString name = lower->objectName();
            if (!name.endsWith(QLatin1String("Lower")))
                continue;
            QLabel *upper = label(name.chopped(5) + QStringLiteral("Upper"));
            if (!upper || upper->text() == QStringLiteral("—") || lower->text() == u"—")
                continue;
            ++compared;
            const bool above = number(lower->text()) > number(upper->text());
            QCOMPARE(lower->text().endsWith(mark), above);
            QCOMPARE(!lower->toolTip().isEmpty(), above);
        }
        QVERIFY(compared >= 3);
    };
    checkEveryRow();

    // A game whose L is below its U: no mark, no note.
    QTest::mouseClick(f.mainWindow()->resetButton(), Qt::LeftButton);
    f.play({1, 2, 1, 1});
    QVERIFY(!w->figure(QStringLiteral("gameLower")).endsWith(mark));
    QVERIFY(label(QStringLiteral("gameLower"))->toolTip().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!w->recordPending(), 20000);
    checkEveryRow();

    // The report marks the same rows and says why under the table.
    f.mainWindow()->close();
    f.recorder->flush();
    const Run report
            = runVelmora({QStringLiteral("--database"), f.path, QStringLiteral("--report")});
    QCOMPARE(report.code, 0);
    const QStringList lines = report.out.split(u'\n');
    QString all;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("all texts ")))
            all = line.simplified();
    // Pooled: q_1 = 4/6, q_2 = 1/6, q_25 = 1/6: U 1.252, L 1.343.
    const std::vector<PressCounts> games{countsOf(std::vector<int>{25, 1}),
                                         countsOf(std::vector<int>{1, 2, 1, 1})};
    const Bounds pooledBounds = bounds(pooled(games));
    QVERIFY(pooledBounds.lower > pooledBounds.upper);
    QCOMPARE(all.split(u' ').value(6), QString::number(double(pooledBounds.lower), 'f', 3) + u'*');
    QVERIFY2(report.out.contains(QStringLiteral("\n* L is above U here.")), qPrintable(report.out));
    // The column of distinct texts played is named so.
    const QString header = lines.filter(QStringLiteral("upper U")).value(0);
    QVERIFY2(header.simplified().startsWith(QStringLiteral("games texts letters")),
             qPrintable(header));
}

void RecordTest::commandLine()
{
    Fixture f;
    f.play({1, 2, 1, 1, 3, 1, 1, 1, 2, 1, 1, 4});
    QTest::mouseClick(f.mainWindow()->resetButton(), Qt::LeftButton);
    f.play({1, 1, 2});
    f.mainWindow()->close();
    f.recorder->flush();

    const Run exported = runVelmora({QStringLiteral("--database"), f.path,
                                     QStringLiteral("--export"), QStringLiteral("-")});
    QCOMPARE(exported.code, 0);
    QCOMPARE(exported.out, exportOf(f.path));
    QVERIFY(exported.err.isEmpty());

    // VELMORA_DATABASE chooses the file when --database does not.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DATABASE"), f.path);
    QCOMPARE(runVelmora({QStringLiteral("--export"), QStringLiteral("-")}, env).out, exported.out);

    const Run report
            = runVelmora({QStringLiteral("--database"), f.path, QStringLiteral("--report")});
    QCOMPARE(report.code, 0);
    // People's table first, then the machine's.
    const qsizetype machineAt = report.out.indexOf(QStringLiteral("\nThe machine on the same"));
    QVERIFY2(machineAt > 0, qPrintable(report.out));
    const QStringList lines = report.out.left(machineAt).split(u'\n', Qt::SkipEmptyParts);
    const auto row = [&](const QString &name) {
        for (const QString &line : lines)
            if (line.startsWith(name))
                return line.simplified().mid(name.size()).trimmed().split(u' ');
        return QStringList();
    };
    const std::vector<PressCounts> games{
            countsOf(std::vector<int>{1, 2, 1, 1, 3, 1, 1, 1, 2, 1, 1, 4}),
            countsOf(std::vector<int>{1, 1, 2})};
    const Bounds all = bounds(pooled(games));
    QCOMPARE(row(QStringLiteral("all texts")),
             QStringList({"2", "1", "15", QString::number(double(all.upper), 'f', 3),
                          QString::number(double(all.lower), 'f', 3), "-"}));
    QCOMPARE(row(QStringLiteral("text 1")).mid(0, 3), QStringList({"2", "1", "15"}));
    QCOMPARE(row(QStringLiteral("text 0")), QStringList({"0", "0", "0", "-", "-", "-"}));
    QCOMPARE(row(QStringLiteral("built-in texts")).mid(0, 3), QStringList({"2", "1", "15"}));
    // Aligned: every line of the table is as long as the header; the note
    // on the rows without an interval follows it.
    const qsizetype width = lines[2].size();
    QVERIFY2(lines.last().startsWith(QStringLiteral("No interval: all texts (fewer than")),
             qPrintable(lines.last()));
    for (qsizetype i = 3; i + 1 < lines.size(); ++i)
        QCOMPARE(lines[i].size(), width);

    // Usage errors: the mistake and where the options are listed on
    // standard error, not the whole help, exit 2.
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("--frobnicate")}, QStringList{QStringLiteral("--export")},
          QStringList{QStringLiteral("--database")},
          QStringList{QStringLiteral("--report"), QStringLiteral("extra")}}) {
        const Run bad = runVelmora(arguments);
        QCOMPARE(bad.code, 2);
        QVERIFY(bad.out.isEmpty());
        QVERIFY2(bad.err.startsWith(QStringLiteral("velmora: ")), qPrintable(bad.err));
        QVERIFY2(bad.err.endsWith(QStringLiteral("Run 'velmora --help' to see the options.\n")),
                 qPrintable(bad.err));
        QVERIFY2(!bad.err.contains(QStringLiteral("Usage:")), qPrintable(bad.err));
    }
    const Run help = runVelmora({QStringLiteral("--help")});
    QCOMPARE(help.code, 0);
    QVERIFY(help.out.contains(QStringLiteral("--no-record")));
    QCOMPARE(runVelmora({QStringLiteral("--version")}).code, 0);

    // Nothing is recorded in a record that is not there yet: the header
    // alone, no games; a file named on the command line gets a line of its
    // own in case the name is wrong. Nothing is created.
    const QString missing = f.dir.filePath(QStringLiteral("none/velmora.sqlite"));
    const Run noReport
            = runVelmora({QStringLiteral("--database"), missing, QStringLiteral("--report")});
    QCOMPARE(noReport.code, 0);
    QCOMPARE(noReport.out,
             QStringLiteral("Record of play: %1\nNo games are recorded.\n").arg(missing));
    QCOMPARE(noReport.err,
             QStringLiteral("velmora: %1 does not exist; nothing has been recorded there\n")
                     .arg(missing));
    const Run noExport = runVelmora({QStringLiteral("--database"), missing,
                                     QStringLiteral("--export"), QStringLiteral("-")});
    QCOMPARE(noExport.code, 0);
    QCOMPARE(noExport.out, store::csvHeader());
    QCOMPARE(noExport.err, noReport.err);
    QProcessEnvironment missingEnv = QProcessEnvironment::systemEnvironment();
    missingEnv.insert(QStringLiteral("VELMORA_DATABASE"), missing);
    const Run fromEnvironment = runVelmora({QStringLiteral("--report")}, missingEnv);
    QCOMPARE(fromEnvironment.code, 0);
    QCOMPARE(fromEnvironment.err, QString());
    QVERIFY(!QFileInfo::exists(f.dir.filePath(QStringLiteral("none"))));
}

void RecordTest::commandLineMachineRowsAndExportModel()
{
    Fixture f;
    f.play({1, 1, 2});
    f.mainWindow()->close();
    f.recorder->flush();
    // Settings of this test's own: no passage file, no corpus.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    const QStringList database{QStringLiteral("--database"), f.path};

    const Run exported = runVelmora(
            database + QStringList{QStringLiteral("--export-model"), QStringLiteral("-")}, env);
    QCOMPARE(exported.code, 0);
    // Text 1 scored by a model of texts 0 and 2 alone (its own counts are
    // left out): Η is the 11th choice at the start, the space the first
    // after it, Η the 4th after "Η ".
    const QString id = exported.out.section(u'\n', 1, 1).section(u',', 0, 0);
    QCOMPARE(exported.out, QStringLiteral("game,position,letter,machine_rank,machine_bits\r\n"
                                          "%1,0,Η,11,4.820962\r\n"
                                          "%1,1,\" \",1,1.561693\r\n"
                                          "%1,2,Η,4,3.488589\r\n")
                                   .arg(id));

    // A corpus that quotes the text scored teaches the machine nothing of it.
    const QString corpus = home.filePath(QStringLiteral("corpus.txt"));
    {
        QFile file(corpus);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Ἡ ἡλεκτροδυναμική μαστίζεται ἀπὸ διάφορα ἀνταγωνιστικὰ συστήματα.\n");
    }
    const Run withCorpus = runVelmora(database
                                              + QStringList{QStringLiteral("--export-model"),
                                                            QStringLiteral("-"),
                                                            QStringLiteral("--corpus"), corpus},
                                      env);
    QCOMPARE(withCorpus.code, 0);
    // The polytonic corpus, folded as passages are, quotes 60 symbols of
    // text 1 ("Η ΗΛΕΚΤΡΟΔΥΝΑΜΙΚΗ ΜΑΣΤΙΖΕΤΑΙ ..."): every run of 20 of them
    // is cut before training, so text 1 scores as with no corpus at all.
    const QString id2 = withCorpus.out.section(u'\n', 1, 1).section(u',', 0, 0);
    QCOMPARE(withCorpus.out, QStringLiteral("game,position,letter,machine_rank,machine_bits\r\n"
                                            "%1,0,Η,11,4.820962\r\n"
                                            "%1,1,\" \",1,1.561693\r\n"
                                            "%1,2,Η,4,3.488589\r\n")
                                     .arg(id2));

    // A corpus that holds the game's own text, in lower case and quoted, as
    // an anthology would: the copy is found after folding and cut out, so
    // the machine scores text 1 as it did without a corpus.
    {
        QFile file(corpus);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("«" + QString::fromStdU32String(fullText(1)).toLower().toUtf8() + "»\n");
    }
    const Run withCopy = runVelmora(database
                                            + QStringList{QStringLiteral("--export-model"),
                                                          QStringLiteral("-"),
                                                          QStringLiteral("--corpus"), corpus},
                                    env);
    QCOMPARE(withCopy.code, 0);
    QCOMPARE(withCopy.out.section(u'\n', 1), exported.out.section(u'\n', 1));

    // The report has the machine's rows and the table by letters known.
    const Run report = runVelmora(database + QStringList{QStringLiteral("--report")}, env);
    QCOMPARE(report.code, 0);
    // Trained on the three built-in texts: 122 + 122 + 126 letters and
    // spaces before their full stops.
    QVERIFY2(report.out.contains(QStringLiteral("The machine learnt from 370 letters")),
             qPrintable(report.out.mid(report.out.indexOf(QStringLiteral("The machine")))));
    QVERIFY2(report.out.contains(QStringLiteral("machine, all texts")), qPrintable(report.out));
    QVERIFY2(report.out.contains(QStringLiteral("By letters known before the guess")),
             qPrintable(report.out));

    // A corpus that cannot be used: a clear message, nothing written.
    QFile big(home.filePath(QStringLiteral("big.txt")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(64 * 1024 * 1024 + 1));
    big.close();
    for (const auto &[file, message] :
         {std::pair{home.filePath(QStringLiteral("missing.txt")), QStringLiteral("does not exist")},
          std::pair{big.fileName(), QStringLiteral("at most 64 MiB")}}) {
        const Run refused = runVelmora(
                database
                        + QStringList{QStringLiteral("--report"), QStringLiteral("--corpus"), file},
                env);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(message), qPrintable(refused.err));
        QVERIFY(refused.out.isEmpty());
    }
}

namespace {

// A passage of a passage file no longer in use, and a game of it that
// stopped after six letters.
const std::u32string kOldPassage = U"ΟΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ ΤΑ ΜΠΛΟΚΑ ΤΟΥΣ.";

bool recordOldPassageGame(const QString &path)
{
    store::Store record(path);
    store::GameStart game;
    game.id = QUuid::fromString(QStringLiteral("0c0ffee0-1234-4abc-8def-000000000002"));
    game.player = QStringLiteral("maria");
    game.textIndex = -1;
    game.text = kOldPassage;
    game.passageSet = QStringLiteral("old.txt");
    const std::array<int, 6> presses{2, 1, 1, 3, 1, 1};
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const char32_t letter = kOldPassage[i];
        if (!record.recordGuess(game, static_cast<int>(i), QString::fromUcs4(&letter, 1),
                                presses[i]))
            return false;
    }
    return static_cast<bool>(record.setOutcome(game.id, store::Outcome::Reset));
}

// A corpus holding a copy of the old passage, polytonic and quoted, between
// other words.
bool writeCorpusHoldingOldPassage(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
           && file.write("πρῶτα ἔρχονται οἱ φυσικοί «οἱ ἀγρότες ἐνισχύουν τὰ μπλόκα τους» καὶ "
                         "μετὰ οἱ ἄλλοι\n")
                      > 0;
}

// What the machine must score the old passage with: no run of 20 of its
// symbols anywhere. It shares 31 with text 0 ("ΟΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ ΤΑ
// ΜΠΛΟΚΑ "), which is left out with it. The guillemets fold to nothing, so
// the corpus runs "ΦΥΣΙΚΟΙ ΟΙ ΑΓΡΟΤΕΣ" as text 0 runs "ΑΝΥΠΟΧΩΡΗΤΟΙ ΟΙ
// ΑΓΡΟΤΕΣ": its first 20 symbols shared with text 0 begin at the "ΟΙ" of
// "ΦΥΣΙΚΟΙ", and its last shared with the passage end at "ΤΟΥΣ", which the
// passage's full stop ends. The corpus loses that stretch alone and keeps
// the space after it.
const std::u32string kCorpusBefore = U"ΠΡΩΤΑ ΕΡΧΟΝΤΑΙ ΟΙ ΦΥΣΙΚ";
const std::u32string kCorpusAfter = U" ΚΑΙ ΜΕΤΑ ΟΙ ΑΛΛΟΙ";

CharacterModel modelWithoutOldPassage()
{
    TrainingText without;
    for (int t = 1; t < kTextCount; ++t)
        without.addScorable(fullText(t));
    without.addCorpus(kCorpusBefore);
    without.addCorpus(kCorpusAfter);
    return CharacterModel::train(without);
}

// What the machine learnt from: every text and the corpus less the cut.
std::int64_t lettersLearnt()
{
    TrainingText all;
    for (int t = 0; t < kTextCount; ++t)
        all.addScorable(fullText(t));
    all.addScorable(kOldPassage);
    all.addCorpus(kCorpusBefore);
    all.addCorpus(kCorpusAfter);
    return all.letters();
}

} // namespace

void RecordTest::commandLineMachineHoldsOutARecordedTextItIsNotTrainedOn()
{
    // The record holds a passage of a passage file no longer named; the
    // corpus holds a copy of it, polytonic and quoted, between other words.
    // The machine learns from the record's text but scores it without it,
    // without text 0 that shares 31 symbols with it, and without the
    // stretch of the corpus shared with either.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    QVERIFY(recordOldPassageGame(path));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    const QString corpus = dir.filePath(QStringLiteral("corpus.txt"));
    QVERIFY(writeCorpusHoldingOldPassage(corpus));
    const CharacterModel model = modelWithoutOldPassage();
    const auto scored = model.score(kOldPassage);
    QString expected = QStringLiteral("game,position,letter,machine_rank,machine_bits\r\n");
    for (std::size_t i = 0; i < 6; ++i)
        expected += QStringLiteral("0c0ffee0-1234-4abc-8def-000000000002,%1,%2,%3,%4\r\n")
                            .arg(i)
                            .arg(kOldPassage[i] == U' ' ? QStringLiteral("\" \"")
                                                        : QString::fromUcs4(&kOldPassage[i], 1))
                            .arg(scored[i].rank)
                            .arg(QString::number(scored[i].bits, 'f', 6));
    const QStringList withCorpus{QStringLiteral("--database"), path, QStringLiteral("--corpus"),
                                 corpus};
    const Run exported = runVelmora(
            withCorpus + QStringList{QStringLiteral("--export-model"), QStringLiteral("-")}, env);
    QCOMPARE(exported.code, 0);
    QCOMPARE(exported.out, expected);
    // It names what it learnt from, the cut left out: on standard error
    // beside the CSV, and in the report.
    const QString sha = QString::fromLatin1(
            QCryptographicHash::hash(fileBytes(corpus), QCryptographicHash::Sha256).toHex());
    const QString learnt
            = QStringLiteral("The machine learnt from %1 letters").arg(lettersLearnt());
    QVERIFY2(exported.err.contains(learnt) && exported.err.contains(sha), qPrintable(exported.err));
    const Run report = runVelmora(withCorpus + QStringList{QStringLiteral("--report")}, env);
    QCOMPARE(report.code, 0);
    QVERIFY2(report.out.contains(learnt) && report.out.contains(sha), qPrintable(report.out));
    // Under 100,000 letters: the note, with how to give a corpus.
    QVERIFY2(report.out.contains(QStringLiteral("It has read little")), qPrintable(report.out));
    // A passage file named or not, the same figures.
    const QString passageFile = dir.filePath(QStringLiteral("passages.txt"));
    {
        QFile file(passageFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Οι φυσικοί ενισχύουν την επικοινωνία μεταξύ των ομάδων και των εργαστηρίων "
                   "που μελετούν τα ίδια προβλήματα με διαφορετικά συστήματα μονάδων.\n\n"
                   "Στην πλαγιά του λόφου οι αγρότες περιμένουν τα μέτρα που ανακοίνωσε ο "
                   "υπουργός και κοιτάζουν προς την πόλη όπου κλείνουν οι δρόμοι.\n");
    }
    const Run again = runVelmora(withCorpus
                                         + QStringList{QStringLiteral("--passages"), passageFile,
                                                       QStringLiteral("--report")},
                                 env);
    QCOMPARE(again.code, 0);
    QCOMPARE(again.out, report.out);
}

void RecordTest::statisticsMachineHoldsOutARecordedTextItIsNotTrainedOn()
{
    // As on the command line: the record's passage of a passage file no
    // longer in use is cut out of the corpus before the window's machine
    // scores it, and the training size says so.
    Fixture f;
    QVERIFY(recordOldPassageGame(f.path));
    f.fake.corpus = f.dir.filePath(QStringLiteral("corpus.txt"));
    QVERIFY(writeCorpusHoldingOldPassage(f.fake.corpus));
    const CharacterModel model = modelWithoutOldPassage();
    const auto scored = model.score(kOldPassage);
    double bits = 0;
    for (std::size_t i = 0; i < 6; ++i)
        bits += scored[i].bits;

    f.program->statistics()->showStatistics();
    ui::StatisticsWindow *w = f.statistics();
    QTRY_VERIFY_WITH_TIMEOUT(!w->machineSection()->pending() && !w->recordPending(), 20000);
    QTRY_COMPARE(w->figure(QStringLiteral("machineAllLetters")), QStringLiteral("6"));
    QCOMPARE(w->figure(QStringLiteral("machineAllBits")),
             QString::number(bits / 6, 'f', 3).replace(u'.', u','));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("trainingSize"))->text(),
             QStringLiteral("εκπαίδευση: %1 γράμματα").arg(lettersLearnt()));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("trainingSource"))->text(),
             QStringLiteral("· σώμα κειμένων: corpus.txt"));
}

void RecordTest::commandLineRefusesToReplaceAFile()
{
    Fixture f;
    f.play({1});
    f.mainWindow()->close();
    f.recorder->flush();
    const QString target = f.dir.filePath(QStringLiteral("keep.csv"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("results I want to keep\n");
    }
    const Run refused = runVelmora(
            {QStringLiteral("--database"), f.path, QStringLiteral("--export"), target});
    QCOMPARE(refused.code, 1);
    QVERIFY(refused.err.contains(QStringLiteral("already exists")));
    QCOMPARE(fileBytes(target), QByteArray("results I want to keep\n"));

    const QString fresh = f.dir.filePath(QStringLiteral("new.csv"));
    QCOMPARE(runVelmora({QStringLiteral("--database"), f.path, QStringLiteral("--export"), fresh})
                     .code,
             0);
    QCOMPARE(QString::fromUtf8(fileBytes(fresh)), exportOf(f.path));

    // A record that is not one: refused, unchanged, nothing written.
    const QString notes = f.dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("lab notes\n").repeated(50));
    }
    const Run bad = runVelmora(
            {QStringLiteral("--database"), notes, QStringLiteral("--export"), QStringLiteral("-")});
    QCOMPARE(bad.code, 1);
    QVERIFY(bad.out.isEmpty());
    QCOMPARE(fileBytes(notes), QByteArray("lab notes\n").repeated(50));
}

namespace {

QProcess *startDriver(const QString &database, const QString &player, int text, int letters,
                      bool close, QObject *parent)
{
    return startDriverProgram(QStringLiteral(DRIVER_BINARY),
                              {database, player, QString::number(text), QString::number(letters)},
                              close, parent);
}

// The expected export lines of a driver's game, from "text," on.
QStringList driverTails(int text, int letters)
{
    QStringList lines;
    const std::u32string whole = fullText(text);
    for (int i = 0; i < letters; ++i) {
        const char32_t letter = whole.at(static_cast<std::size_t>(i));
        lines << QStringLiteral("%1,%2,%3,%4,\r\n")
                         .arg(text)
                         .arg(i)
                         .arg(letter == U' ' ? QStringLiteral("\" \"") : q(letter))
                         .arg(pressesFor(i));
    }
    return lines;
}

} // namespace

void RecordTest::killedMidGameKeepsEverySolvedLetter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    QProcess *driver = startDriver(path, QStringLiteral("killed"), 2, 57, false, this);
    QVERIFY(driver->waitForStarted());
    QByteArray out, err;
    const bool ready = readUntil(driver, out, err, "ready\n", 60000);
    QVERIFY2(ready, err.constData());
    driver->kill(); // SIGKILL: no clean-up of any kind
    QVERIFY(driver->waitForFinished());
    QCOMPARE(driver->exitStatus(), QProcess::CrashExit);
    QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));

    QCOMPARE(tails(exportOf(path)), driverTails(2, 57));
}

void RecordTest::twoProgramsRecordAtOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    QProcess *a = startDriver(path, QStringLiteral("a"), 0, 122, true, this);
    QProcess *b = startDriver(path, QStringLiteral("b"), 1, 122, true, this);
    for (QProcess *p : {a, b}) {
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        const QByteArray err = p->readAllStandardError();
        QVERIFY2(!err.contains("error:"), err.constData());
    }
    const QString csv = exportOf(path);
    QStringList fromA, fromB;
    for (const QString &line : csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1)) {
        const QString tail = tailOf(line);
        (line.section(u',', 1, 1) == u"a" ? fromA : fromB) << tail;
    }
    QCOMPARE(fromA, driverTails(0, 122));
    QCOMPARE(fromB, driverTails(1, 122));

    store::Store record(path, {store::Store::Mode::ReadOnly, 5000});
    const auto games = record.gameCounts();
    QVERIFY(games);
    QCOMPARE(games->size(), std::size_t{2});
}

void RecordTest::killedRightAfterAClickKeepsAGapFreePrefix()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    QProcess *driver = startDriver(path, QStringLiteral("killed"), 0, 200, false, this);
    QVERIFY(driver->waitForStarted());
    QByteArray out, err;
    const bool solved = readUntil(driver, out, err, "solved 30\n", 60000);
    QVERIFY2(solved, err.constData());
    driver->kill(); // at once after a click, commits still on their way
    QVERIFY(driver->waitForFinished());

    // Whatever was committed is a run of letters from the first, without
    // a gap; and the file takes the next program's letters.
    const QStringList exported = tails(exportOf(path));
    QVERIFY(exported.size() <= 200);
    QCOMPARE(exported, driverTails(0, int(exported.size())));
    store::Store next(path);
    store::GameStart game;
    game.player = QStringLiteral("next");
    const auto recorded = next.recordGuess(game, 0, QStringLiteral("Α"), 1);
    QVERIFY2(recorded, qPrintable(recorded.message()));
}

void RecordTest::windowClosedWhileAnotherProgramHoldsTheLockLosesNoLetter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    {
        store::Store record(path);
        QVERIFY(record.open());
    }
    // Another program holds the record through the first commit and its
    // busy timeout, until it is released once the program is closing.
    OtherProgramLock other(path, 600);
    QVERIFY2(other.held(), qPrintable(other.error()));

    QProcess *driver = startDriver(path, QStringLiteral("closed"), 1, 20, true, this);
    // Its standard error is kept whole: the wait is told before "ready".
    QByteArray out, said;
    const bool closing = readUntil(driver, out, said, "closing\n", 120000);
    QVERIFY2(closing, said.constData());
    // Every letter was played and the record waited for before closing.
    QVERIFY(out.contains("solved 20\nready\n"));
    other.release();
    QVERIFY(driver->waitForFinished(60000));
    const QString err = QString::fromUtf8(said + driver->readAllStandardError());
    QCOMPARE(driver->exitStatus(), QProcess::NormalExit);
    QCOMPARE(driver->exitCode(), 0);
    QCOMPARE(err.count(QStringLiteral("error: ")), 1);
    QVERIFY2(err.contains(QStringLiteral("error: The solved letters cannot be recorded just now: "
                                         "%1 is locked by another program")
                                  .arg(path)),
             qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("could not be written")), qPrintable(err));
    QCOMPARE(tails(exportOf(path)), driverTails(1, 20));
}

void RecordTest::exportOfAKnownGameIsExactlyThisText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    {
        store::Store record(path);
        store::GameStart game;
        game.id = QUuid::fromString(QStringLiteral("0c0ffee0-1234-4abc-8def-000000000001"));
        game.player = QStringLiteral("Άννα, \"η πρώτη\"");
        game.started = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0, 250), Qt::UTC);
        game.textIndex = -1;
        game.text = U"ΘΕ ΟΣ.";
        game.passageSet = QStringLiteral("lab.txt");
        const std::pair<const char16_t *, int> letters[] = {{u"Θ", 3}, {u"Ε", 1}, {u" ", 25}};
        for (int i = 0; i < 3; ++i)
            QVERIFY(record.recordGuess(game, i, QString::fromUtf16(letters[i].first),
                                       letters[i].second));
        QVERIFY(record.setOutcome(game.id, store::Outcome::Reset));
    }
    const QByteArray expected
            = "game,player,started,text,passage,position,letter,attempts,ended\r\n"
              "0c0ffee0-1234-4abc-8def-000000000001,\"\xce\x86\xce\xbd\xce\xbd\xce\xb1, "
              "\"\"\xce\xb7 \xcf\x80\xcf\x81\xcf\x8e\xcf\x84\xce\xb7\"\"\","
              "2024-03-01T10:00:00.250Z,,"
              "ff9a4e50651f4cfa1b1949f3ea8e58a65cd41af470c0adf411ef00220f4fc1e1,0,\xce\x98,3,"
              "reset\r\n"
              "0c0ffee0-1234-4abc-8def-000000000001,\"\xce\x86\xce\xbd\xce\xbd\xce\xb1, "
              "\"\"\xce\xb7 \xcf\x80\xcf\x81\xcf\x8e\xcf\x84\xce\xb7\"\"\","
              "2024-03-01T10:00:00.250Z,,"
              "ff9a4e50651f4cfa1b1949f3ea8e58a65cd41af470c0adf411ef00220f4fc1e1,1,\xce\x95,1,"
              "reset\r\n"
              "0c0ffee0-1234-4abc-8def-000000000001,\"\xce\x86\xce\xbd\xce\xbd\xce\xb1, "
              "\"\"\xce\xb7 \xcf\x80\xcf\x81\xcf\x8e\xcf\x84\xce\xb7\"\"\","
              "2024-03-01T10:00:00.250Z,,"
              "ff9a4e50651f4cfa1b1949f3ea8e58a65cd41af470c0adf411ef00220f4fc1e1,2,\" "
              "\",25,reset\r\n";
    QProcess process;
    process.start(
            QStringLiteral(VELMORA_BINARY),
            {QStringLiteral("--database"), path, QStringLiteral("--export"), QStringLiteral("-")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), expected);
}

void RecordTest::damagedRecordIsRefusedByReportAndExportAlike()
{
    Fixture f;
    for (int game = 0; game < 3; ++game) {
        f.play(std::vector<int>(40, 2));
        QTest::mouseClick(f.mainWindow()->resetButton(), Qt::LeftButton);
    }
    f.mainWindow()->close();
    f.recorder.reset(); // closed: the whole record in the one file
    f.program.reset();
    const qint64 size = QFileInfo(f.path).size();
    QVERIFY(size % 4096 == 0 && size > 8192);
    QVERIFY(QFile::resize(f.path, size - 960)); // cut short in the middle of its last page
    const QByteArray before = fileBytes(f.path);
    const QStringList files = QDir(QFileInfo(f.path).path()).entryList(QDir::Files);

    const Run report
            = runVelmora({QStringLiteral("--database"), f.path, QStringLiteral("--report")});
    const Run exported = runVelmora({QStringLiteral("--database"), f.path,
                                     QStringLiteral("--export"), QStringLiteral("-")});
    for (const Run &run : {report, exported}) {
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(QStringLiteral("velmora: %1 is damaged").arg(f.path)),
                 qPrintable(run.err));
        QCOMPARE(run.err.count(u'\n'), 1);
    }
    QCOMPARE(report.err, exported.err);
    // The window does not record into it either.
    FakeEnvironment fake;
    store::Recorder recorder(store::directStores(), f.path, QStringLiteral("x"),
                             fake.environment().reportError);
    ui::Program program(fake.environment(), &recorder);
    program.show();
    solve(program.mainWindow(), 1);
    recorder.flush();
    QCOMPARE(fake.errors.size(), 1);
    QVERIFY2(fake.errors[0].contains(QStringLiteral("is damaged")), qPrintable(fake.errors[0]));
    QCOMPARE(fileBytes(f.path), before);
    QCOMPARE(QDir(QFileInfo(f.path).path()).entryList(QDir::Files), files);
}

namespace {

// setpriv's arguments that run a command as nobody, with a copy of the
// program (and of the record module, where the program looks for it) that
// nobody may run; empty unless this process is the superuser.
QStringList asNobody(QTemporaryDir &copies)
{
    if (geteuid() != 0)
        return {};
    const QDir programDir = QFileInfo(QStringLiteral(VELMORA_BINARY)).dir();
    const QString module = programDir.relativeFilePath(QStringLiteral(VELMORA_RECORD_MODULE));
    const QDir copyDir(copies.filePath(QStringLiteral("bin")));
    const QString copy = copyDir.filePath(QStringLiteral("velmora"));
    const QString moduleCopy = QDir::cleanPath(copyDir.filePath(module));
    QDir().mkpath(copyDir.path());
    QDir().mkpath(QFileInfo(moduleCopy).path());
    QFile::copy(QStringLiteral(VELMORA_BINARY), copy);
    QFile::copy(QStringLiteral(VELMORA_RECORD_MODULE), moduleCopy);
    // Every folder on the way open to others.
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                    | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(copies.path(), open);
    for (QString folder : {copyDir.path(), QFileInfo(moduleCopy).path()}) {
        for (; folder.startsWith(copies.path()) && folder != copies.path();
             folder = QFileInfo(folder).path())
            QFile::setPermissions(folder, open);
    }
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"),
            QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"), copy};
}

} // namespace

void RecordTest::recordOfAnotherOwnerIsReadWithReadPermissionAlone()
{
    // As the superuser, the reader is another user (nobody) in a shared
    // folder; otherwise it is this user, with the record and its folder
    // made read-only for it while it reads. A record that its owner has
    // closed either way.
    const bool root = geteuid() == 0;
    Fixture f;
    f.play({1, 2, 3});
    f.mainWindow()->close();
    f.recorder.reset();
    f.program.reset();
    const QString folder = QFileInfo(f.path).path();
    for (const QString &path : {f.dir.path(), folder})
        QFile::setPermissions(path, QFile::Permissions(0x7777));
    QFile::setPermissions(f.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                          | QFile::ReadOther);
    const QByteArray before = fileBytes(f.path);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    const Run own = runVelmora({QStringLiteral("--database"), f.path, QStringLiteral("--report")});
    const Run ownExport = runVelmora({QStringLiteral("--database"), f.path,
                                      QStringLiteral("--export"), QStringLiteral("-")});
    const auto readOnlyForThisUser = [&](bool readOnly) {
        if (root)
            return;
        QFile::setPermissions(folder,
                              readOnly ? QFile::Permissions(0x5555) : QFile::Permissions(0x7755));
        QFile::setPermissions(f.path,
                              readOnly ? QFile::Permissions(0x4444) : QFile::Permissions(0x6644));
    };
    readOnlyForThisUser(true);

    QTemporaryDir copies;
    const QStringList nobody = asNobody(copies);
    const Run report = runVelmora(
            {QStringLiteral("--database"), f.path, QStringLiteral("--report")}, {}, nobody);
    QCOMPARE(report.err, QString());
    QCOMPARE(report.code, 0);
    QCOMPARE(report.out, own.out);
    const Run exported = runVelmora(
            {QStringLiteral("--database"), f.path, QStringLiteral("--export"), QStringLiteral("-")},
            {}, nobody);
    QCOMPARE(exported.code, 0);
    QCOMPARE(exported.out, ownExport.out);
    // Nothing of the reader's is left beside the record, and its owner
    // records on.
    QCOMPARE(QDir(folder).entryList(QDir::Files), files);
    QCOMPARE(fileBytes(f.path), before);
    readOnlyForThisUser(false);
    store::Store owner(f.path);
    store::GameStart game;
    game.player = QStringLiteral("owner");
    const auto recorded = owner.recordGuess(game, 0, QStringLiteral("Α"), 1);
    QVERIFY2(recorded, qPrintable(recorded.message()));

    // A record the reader may not read: the system's reason.
    QFile::setPermissions(f.path, root ? QFile::ReadOwner | QFile::WriteOwner
                                       : QFile::Permissions(QFile::WriteOwner));
    const Run refused = runVelmora(
            {QStringLiteral("--database"), f.path, QStringLiteral("--report")}, {}, nobody);
    QCOMPARE(refused.code, 1);
    QCOMPARE(refused.err,
             QStringLiteral("velmora: %1 cannot be read: permission denied\n").arg(f.path));
}

void RecordTest::commandLineTellsTheSystemsReason()
{
    Fixture f;
    f.play({1, 2});
    f.recorder->flush();
    const QStringList record{QStringLiteral("--database"), f.path};

    // A full standard output.
    QProcess full;
    full.setStandardOutputFile(QStringLiteral("/dev/full"));
    full.start(QStringLiteral(VELMORA_BINARY), record + QStringList{QStringLiteral("--report")});
    QVERIFY(full.waitForFinished(60000));
    QCOMPARE(full.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(full.readAllStandardError()),
             QStringLiteral("velmora: the output could not be written: the disk is full\n"));

    // A link to a file that is not there is not followed to make it.
    const QString target = f.dir.filePath(QStringLiteral("elsewhere.csv"));
    const QString link = f.dir.filePath(QStringLiteral("link.csv"));
    QVERIFY(QFile::link(target, link));
    const Run dangling = runVelmora(record + QStringList{QStringLiteral("--export"), link});
    QCOMPARE(dangling.code, 1);
    QVERIFY2(dangling.err.contains(
                     QStringLiteral("%1 is a link to a file that does not exist").arg(link)),
             qPrintable(dangling.err));
    QVERIFY(!QFileInfo::exists(target));

    // A folder that may not be written: by this user, or as the superuser
    // by nobody.
    {
        const QString closed = f.dir.filePath(QStringLiteral("closed"));
        QVERIFY(QDir().mkpath(closed));
        QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                              | QFile::ExeOther);
        for (const QString &path : {f.dir.path(), QFileInfo(f.path).path()})
            QFile::setPermissions(path, QFile::Permissions(0x7755));
        QFile::setPermissions(f.path, QFile::Permissions(0x6644));
        QTemporaryDir copies;
        const Run refused = runVelmora(record
                                               + QStringList{QStringLiteral("--export"),
                                                             closed + QStringLiteral("/out.csv")},
                                       {}, asNobody(copies));
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.endsWith(QStringLiteral("cannot be written: permission denied\n")),
                 qPrintable(refused.err));
    }
}

void RecordTest::exportToAFullDiskSaysSoAndLeavesNothing()
{
    Fixture f;
    for (int game = 0; game < 4; ++game) {
        f.play(std::vector<int>(100, 1));
        QTest::mouseClick(f.mainWindow()->resetButton(), Qt::LeftButton);
    }
    f.recorder->flush();
    // A disk of 64 KiB, far less than the export.
    const SmallDisk mountPoint(QStringLiteral("64k"));
    if (!mountPoint.mounted())
        QFAIL(qPrintable(mountPoint.error()));
    {
        // Most of it taken already.
        QFile filler(mountPoint.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        QCOMPARE(filler.write(QByteArray(48 * 1024, 'x')), qint64(48 * 1024));
    }
    const QString target = mountPoint.filePath(QStringLiteral("out.csv"));
    const Run full = runVelmora(
            {QStringLiteral("--database"), f.path, QStringLiteral("--export"), target});
    QCOMPARE(full.code, 1);
    QCOMPARE(full.err, QStringLiteral("velmora: %1 could not be written: the disk is full; "
                                      "nothing was written there\n")
                               .arg(target));
    QCOMPARE(QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
}

QTEST_MAIN(RecordTest)
#include "ui_record_test.moc"
