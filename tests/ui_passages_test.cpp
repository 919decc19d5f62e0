// The player's own passages in the windows: a passage from a file played to
// its end through the keys, the next one on "play again", and a passage file
// that cannot be played leaving the built-in texts.
#include "csv.h"
#include "mainwindow.h"
#include "options.h"
#include "passagedeck.h"
#include "passagefile.h"
#include "passageoptions.h"
#include "passageplay.h"
#include "program.h"
#include "recorder.h"
#include "report.h"
#include "resultwindow.h"
#include "statisticswindow.h"
#include "storemaker.h"
#include "ui_test_support.h"
#include "velmora/alphabet.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

using namespace velmora;
using namespace velmora::ui;
using velmora::test::FakeEnvironment;

namespace {

// Two passages: 33 symbols, so that the full stop opens the second line,
// and 66 letters and spaces over two lines of the file.
const QByteArray kFile = "Ἐν ἀρχῇ ἦν ὁ λόγος, καὶ ὁ λόγος ἦν\n"
                         "\n"
                         "Μῆνιν ἄειδε θεὰ Πηληϊάδεω Ἀχιλῆος,\n"
                         "οὐλομένην, ἣ μυρί᾽ Ἀχαιοῖς ἄλγε᾽ ἔθηκε.\n";
const QString kFirst = QStringLiteral("ΕΝ ΑΡΧΗ ΗΝ Ο ΛΟΓΟΣ ΚΑΙ Ο ΛΟΓΟΣ ΗΝ");
const QString kSecond
        = QStringLiteral("ΜΗΝΙΝ ΑΕΙΔΕ ΘΕΑ ΠΗΛΗΙΑΔΕΩ ΑΧΙΛΗΟΣ ΟΥΛΟΜΕΝΗΝ Η ΜΥΡΙ ΑΧΑΙΟΙΣ ΑΛΓΕ ΕΘΗΚΕ");

using velmora::test::control;

// The four masks of `text` with its first `solved` symbols shown.
QStringList masksOf(const QString &text, int solved)
{
    QStringList masks;
    for (int line = 0; line < Game::kMaskCount; ++line) {
        QString mask;
        for (int column = 0; column < kLineWidth; ++column) {
            const int at = line * kLineWidth + column;
            mask += u' ';
            mask += at < solved ? text.at(at) : u'_';
        }
        masks << mask;
    }
    return masks;
}

using velmora::test::q;

// The record's play counts as the recorder reads them now, after everything
// handed to it; answered after every read asked of it before.
std::optional<store::Recorder::PlayCounts> readCounts(store::Recorder &recorder)
{
    std::optional<std::optional<store::Recorder::PlayCounts>> answer;
    recorder.readPlayCounts(&recorder, [&](const auto &played) { answer = played; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 30000))
        qFatal("the play counts never came");
    return *answer;
}

class PassagesWindowTest : public QObject
{
    Q_OBJECT

private:
    QString writeFile(const QByteArray &contents)
    {
        const QString path = m_dir.filePath(QStringLiteral("passages.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) < 0)
            qFatal("cannot write the test's passage file");
        return path;
    }

    QStringList shownMasks(const MainWindow *form) const
    {
        QStringList masks;
        for (int line = 1; line <= Game::kMaskCount; ++line)
            masks << control<QLabel>(form, QStringLiteral("Label%1").arg(line))->text();
        return masks;
    }

    // Solves every letter of the passage the main window shows, each after
    // one wrong key, checking that the result window opens at the last.
    void playToEnd(Program &program, const QString &text)
    {
        MainWindow *form = program.mainWindow();
        for (int i = 0; i < text.size(); ++i) {
            QCOMPARE(test::solve(form, 2), char32_t(text.at(i).unicode()));
            QCOMPARE(program.resultWindow()->isVisible(), i + 1 == text.size());
        }
        QCOMPARE(shownMasks(form), masksOf(text, static_cast<int>(text.size())));
        QCOMPARE(control<QLabel>(program.resultWindow(), QStringLiteral("Label1"))->text(),
                 control<QLabel>(form, QStringLiteral("Entropy"))->text());
        // Two presses for every letter: the estimate is 0.
        QCOMPARE(control<QLabel>(form, QStringLiteral("Entropy"))->text(), QStringLiteral("0"));
    }

    QTemporaryDir m_dir;

private slots:
    void playsPassagesFromAFileToTheirEnd()
    {
        const passages::PassageFile file = passages::readPassageFile(writeFile(kFile));
        QVERIFY2(file.usable(), qPrintable(file.error));
        QCOMPARE(file.passages.size(), std::size_t{2});

        // The player has played the second passage once, the first never.
        std::vector<std::int64_t> played{0, 1};
        const auto counts = [&](const std::vector<passages::Passage> &) {
            return played;
        };
        passages::PassageDeck deck(
                file.passages, [](std::size_t) -> std::size_t { qFatal("no tie expected"); },
                counts);
        FakeEnvironment fake;
        Environment environment = fake.environment();
        environment.nextPassage = [&]() -> std::optional<PlayText> {
            return deck.next().text;
        };

        Program program(environment);
        program.show();
        QVERIFY(QTest::qWaitForWindowExposed(program.mainWindow()));
        QCOMPARE(q(program.mainWindow()->game().text().whole()), kFirst + u'.');
        QCOMPARE(shownMasks(program.mainWindow()), masksOf(kFirst, 0));
        playToEnd(program, kFirst);
        if (QTest::currentTestFailed())
            return;

        // Now both have been played once: the tie is broken at random, here
        // by a pick that takes the second.
        ++played[0];
        deck = passages::PassageDeck(
                file.passages, [](std::size_t n) { return n - 1; }, counts);
        QTest::mouseClick(control<QPushButton>(program.resultWindow(), QStringLiteral("Button1")),
                          Qt::LeftButton);
        QVERIFY(!program.resultWindow()->isVisible());
        QCOMPARE(q(program.mainWindow()->game().text().whole()), kSecond + u'.');
        QCOMPARE(shownMasks(program.mainWindow()), masksOf(kSecond, 0));
        playToEnd(program, kSecond);
        QVERIFY(fake.errors.isEmpty());
    }

    // With a record: each reset takes the passage this player has played
    // least, every right guess is recorded under the passage's key, and the
    // export, the report and the statistics window show it.
    void recordedPassagesAreChosenLeastPlayedAndExported()
    {
        const QString database = m_dir.filePath(QStringLiteral("record.sqlite"));
        const QString firstKey = store::textKey((kFirst + u'.').toStdU32String());
        const QString secondKey = store::textKey((kSecond + u'.').toStdU32String());
        {
            // Before: anna has played the first passage once, bob the second
            // twice.
            store::Store earlier(database);
            const auto opened = earlier.open();
            QVERIFY2(opened, qPrintable(opened.message()));
            for (const auto &[player, text] : {std::pair{QStringLiteral("anna"), kFirst},
                                               std::pair{QStringLiteral("bob"), kSecond},
                                               std::pair{QStringLiteral("bob"), kSecond}}) {
                store::GameStart game;
                game.player = player;
                game.textIndex = -1;
                game.text = (text + u'.').toStdU32String();
                game.passageSet = QStringLiteral("passages.txt");
                QVERIFY(earlier.recordGuess(game, 0, text.left(1), 1));
            }
        }

        FakeEnvironment fake;
        Environment environment = fake.environment();
        store::Recorder recorder(store::directStores(), database, QStringLiteral("anna"),
                                 environment.reportError);
        // The first passage is chosen once the play counts are read.
        bool ready = false;
        QVERIFY(app::usePassageFile(writeFile(kFile), environment, &recorder,
                                    [&] { ready = true; }));
        QVERIFY(!ready);
        QTRY_VERIFY(ready);

        // Anna's least played passage is the second, whatever bob played.
        Program program(environment, &recorder);
        program.show();
        QVERIFY(QTest::qWaitForWindowExposed(program.mainWindow()));
        QCOMPARE(q(program.mainWindow()->game().text().whole()), kSecond + u'.');
        playToEnd(program, kSecond);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(fake.errors.isEmpty(), qPrintable(fake.errors.join(u'\n')));

        // The export: one row per letter, the text column empty, the passage
        // column the key of the passage with its full stop; the letters of
        // this game in order give back the passage.
        std::vector<store::ExportRow> rows;
        std::optional<std::map<QString, std::int64_t>> counts;
        bool read = false;
        QVERIFY(recorder.withStore([&](store::Record &record) {
            read = record.forEachGuess([&](const store::ExportRow &row) {
                             rows.push_back(row);
                         }).ok();
            if (auto played = record.playCounts(QStringLiteral("anna")))
                counts = std::move(*played);
        }));
        QVERIFY(read);
        const QString game = recorder.currentGame().id.toString(QUuid::WithoutBraces);
        QString letters;
        for (const store::ExportRow &row : rows) {
            const QString line = store::csvLine(row);
            if (!line.startsWith(game))
                continue;
            QCOMPARE(line.section(u',', 3, 4), u',' + secondKey);
            letters += row.letter;
        }
        QCOMPARE(letters, kSecond);

        QVERIFY(counts);
        QCOMPARE(*counts, (std::map<QString, std::int64_t>{{firstKey, 1}, {secondKey, 1}}));

        // The report and the statistics window pool the passages as one set.
        const app::Result<app::RecordReport> report = app::reportText(database);
        QVERIFY2(report, qPrintable(report.message()));
        QVERIFY(!report->missing);
        const QStringList reportLines = report->text.split(u'\n');
        const auto row = std::find_if(reportLines.begin(), reportLines.end(), [](const QString &l) {
            return l.startsWith(QStringLiteral("passages of passages.txt"));
        });
        QVERIFY2(row != reportLines.end(), qPrintable(report->text));
        // games, passages, letters
        QCOMPARE(row->split(u' ', Qt::SkipEmptyParts).mid(3, 3),
                 QStringList({"4", "2", QString::number(3 + kSecond.size())}));
        program.statistics()->showStatistics();
        QTRY_VERIFY(!test::statisticsWindow(program)->recordPending());
        const QString sets = test::statisticsWindow(program)
                                     ->findChild<QLabel *>(QStringLiteral("passageSets"))
                                     ->text();
        QVERIFY2(sets.startsWith(QStringLiteral("Διαφορετικά κείμενα: 2\npassages.txt: 4 "
                                                "παιχνίδια, 2 κείμενα")),
                 qPrintable(sets));

        // Both now played once by anna: "play again" takes either.
        QTest::mouseClick(control<QPushButton>(program.resultWindow(), QStringLiteral("Button1")),
                          Qt::LeftButton);
        const QString next = q(program.mainWindow()->game().text().whole()).chopped(1);
        QVERIFY2(next == kFirst || next == kSecond, qPrintable(next));
    }

    // Another program holds the record when the program starts: the play
    // counts are read while the windows' thread goes on, the read gives up
    // after its second, and the passages are taken as for a new player,
    // without a word.
    void aLockedRecordLeavesTheWindowsThreadFree()
    {
        const QString database = m_dir.filePath(QStringLiteral("locked.sqlite"));
        {
            store::Store earlier(database);
            QVERIFY(earlier.open());
        }
        // python3's SQLite holds the record, readers too, until a line
        // reaches it; what it wrote first stays in the journal, so that the
        // record is not read as a file nobody writes to.
        QProcess other;
        other.start(QStringLiteral("python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sqlite3, sys\n"
                                    "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                    "c.execute('PRAGMA locking_mode = EXCLUSIVE')\n"
                                    "c.execute('CREATE TABLE held(x)')\n"
                                    "c.execute('BEGIN EXCLUSIVE')\n"
                                    "print('locked', flush=True)\n"
                                    "sys.stdin.readline()\n"
                                    "c.execute('ROLLBACK')\n"),
                     database});
        QVERIFY2(other.waitForReadyRead(30000), other.readAllStandardError().constData());
        QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("locked"));

        FakeEnvironment fake;
        Environment environment = fake.environment();
        store::Recorder recorder(store::directStores(), database, QStringLiteral("anna"),
                                 environment.reportError);
        bool ready = false;
        QVERIFY(app::usePassageFile(writeFile(kFile), environment, &recorder,
                                    [&] { ready = true; }));
        // Events are handled while the read waits for the lock.
        bool handled = false;
        QTimer::singleShot(0, [&] { handled = true; });
        QTRY_VERIFY(handled);
        QVERIFY(!ready);
        QTRY_VERIFY_WITH_TIMEOUT(ready, 30000);
        // The record could not be read: the lock held.
        QCOMPARE(readCounts(recorder), std::nullopt);

        Program program(environment, &recorder);
        const QString text = q(program.mainWindow()->game().text().whole()).chopped(1);
        QVERIFY2(text == kFirst || text == kSecond, qPrintable(text));
        QVERIFY2(fake.errors.isEmpty(), qPrintable(fake.errors.join(u'\n')));
        other.write("release\n");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(30000));
    }

    // Game after game, each reset takes the passage played least so far,
    // counting the games of this run once their first letter is handed to
    // the record: read back from the record once it has the letter, or
    // counted as played when the reset comes before that read is back.
    void eachResetCountsTheGamesOfThisRun_data()
    {
        QTest::addColumn<bool>("waitForTheRecord");
        QTest::newRow("reset once the record has the letter") << true;
        QTest::newRow("reset at once") << false;
    }

    void eachResetCountsTheGamesOfThisRun()
    {
        QFETCH(bool, waitForTheRecord);
        const QString database
                = m_dir.filePath(QStringLiteral("run-%1.sqlite").arg(waitForTheRecord ? 1 : 0));
        {
            // Before this run: the first passage played once.
            store::Store earlier(database);
            const auto opened = earlier.open();
            QVERIFY2(opened, qPrintable(opened.message()));
            store::GameStart game;
            game.player = QStringLiteral("anna");
            game.textIndex = -1;
            game.text = (kFirst + u'.').toStdU32String();
            game.passageSet = QStringLiteral("passages.txt");
            QVERIFY(earlier.recordGuess(game, 0, kFirst.left(1), 1));
        }
        FakeEnvironment fake;
        Environment environment = fake.environment();
        store::Recorder recorder(store::directStores(), database, QStringLiteral("anna"),
                                 environment.reportError);
        bool ready = false;
        QVERIFY(app::usePassageFile(writeFile(kFile), environment, &recorder,
                                    [&] { ready = true; }));
        QTRY_VERIFY(ready);
        Program program(environment, &recorder);
        QSignalSpy recorded(&recorder, &store::Recorder::guessRecorded);

        std::map<QString, int> played{{kFirst, 1}, {kSecond, 0}};
        for (int game = 0; game < 8; ++game) {
            const QString text = q(program.mainWindow()->game().text().whole()).chopped(1);
            QVERIFY2(played.count(text), qPrintable(text));
            const QString other = text == kFirst ? kSecond : kFirst;
            // Ties are broken at random; otherwise the least played.
            QVERIFY2(played[text] <= played[other],
                     qPrintable(QStringLiteral("game %1 played %2 (%3 times before)")
                                        .arg(game)
                                        .arg(text)
                                        .arg(played[text])));
            test::solve(program.mainWindow(), 1);
            ++played[text];
            if (waitForTheRecord) {
                // The record has the letter, and the read the letter set
                // off is back (it was asked before this one): the reset
                // takes what the record says.
                QVERIFY(recorded.wait());
                const auto counts = readCounts(recorder);
                QVERIFY(counts);
                const QString key = store::textKey((text + u'.').toStdU32String());
                QCOMPARE(counts->count(key) ? counts->at(key) : 0, played[text]);
            }
            QTest::mouseClick(program.mainWindow()->resetButton(), Qt::LeftButton);
        }
        QVERIFY2(fake.errors.isEmpty(), qPrintable(fake.errors.join(u'\n')));
    }

    void aFileThatCannotBePlayedLeavesTheBuiltInTexts_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("message");
        QTest::newRow("not UTF-8") << QByteArray("\xC1\xC2\xC3 \xC4\n")
                                   << QStringLiteral("line 1 holds the byte 0xC1");
        QTest::newRow("nothing Greek")
                << QByteArray("English only.\n") << QStringLiteral("holds no passage to play");
    }

    void aFileThatCannotBePlayedLeavesTheBuiltInTexts()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        const QString path = writeFile(contents);
        FakeEnvironment fake;
        fake.chooseText(2);
        Environment environment = fake.environment();
        QVERIFY(!app::usePassageFile(path, environment));
        QVERIFY(!environment.nextPassage);
        QCOMPARE(fake.errors.size(), 1);
        QVERIFY2(fake.errors[0].contains(path) && fake.errors[0].contains(message)
                         && fake.errors[0].endsWith(QStringLiteral("built-in texts.")),
                 qPrintable(fake.errors[0]));

        Program program(environment);
        QCOMPARE(program.mainWindow()->game().text(), PlayText::builtIn(2));
        QCOMPARE(fake.errors.size(), 1);
    }

    // A passage that cannot be had is reported and the clock chooses a
    // built-in text instead; once the source gives passages again, they play.
    void aPassageThatCannotBeHadIsReportedAndTheClockChooses()
    {
        const passages::PassageFile file = passages::readPassageFile(writeFile(kFile));
        QVERIFY2(file.usable(), qPrintable(file.error));
        FakeEnvironment fake;
        fake.chooseText(2);
        Environment environment = fake.environment();
        const QString failure = QStringLiteral("The passages cannot be read");
        bool fails = true;
        environment.nextPassage = [&]() -> SourceResult<std::optional<PlayText>> {
            if (fails)
                return Error<SourceFailure>{SourceFailure::Unavailable, failure};
            return std::optional<PlayText>(file.passages.front().text);
        };

        Program program(environment);
        program.show();
        QVERIFY(QTest::qWaitForWindowExposed(program.mainWindow()));
        QCOMPARE(program.mainWindow()->game().text(), PlayText::builtIn(2));
        QCOMPARE(fake.errors, QStringList{failure});

        fails = false;
        QTest::mouseClick(program.mainWindow()->resetButton(), Qt::LeftButton);
        QCOMPARE(q(program.mainWindow()->game().text().whole()), kFirst + u'.');
        QCOMPARE(shownMasks(program.mainWindow()), masksOf(kFirst, 0));
        QCOMPARE(fake.errors.size(), 1);
    }

    void theCommandLineWinsOverTheSetting()
    {
        QSettings settings(m_dir.filePath(QStringLiteral("velmora.conf")), QSettings::IniFormat);
        QCOMPARE(app::passageFileToPlay(QString(), settings), QString());
        settings.setValue(app::kPassageFileKey, QStringLiteral("/lab/passages.txt"));
        QCOMPARE(app::passageFileToPlay(QString(), settings), QStringLiteral("/lab/passages.txt"));
        QCOMPARE(app::passageFileToPlay(QStringLiteral("mine.txt"), settings),
                 QStringLiteral("mine.txt"));
    }

    void aGoodFilePlaysItsPassagesAndNoFileChangesNothing()
    {
        FakeEnvironment fake;
        fake.chooseText(1);
        Environment environment = fake.environment();
        QVERIFY(!app::usePassageFile(QString(), environment));
        QVERIFY(!environment.nextPassage);

        const auto deck = app::usePassageFile(writeFile(kFile), environment);
        QVERIFY(deck);
        QVERIFY(environment.nextPassage);
        Program program(environment);
        const QString played = q(program.mainWindow()->game().text().whole());
        QVERIFY2(played == kFirst + u'.' || played == kSecond + u'.', qPrintable(played));
        QVERIFY(fake.errors.isEmpty());
    }
};

} // namespace

QTEST_MAIN(PassagesWindowTest)
#include "ui_passages_test.moc"
