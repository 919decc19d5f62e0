// --import and the CSVs it reads: records made by play brought together,
// bad rows, games held with other rows, folders, a full disk and a killed
// import, all through the real program over real files.
#include "classroster.h"
#include "csv.h"
#include "small_disk.h"
#include "store.h"
#include "velmora/texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::store;

namespace {

// What one finished run of the program left behind, kept together so that a test can check the
// exit code and show the error output when that check fails.
struct Run
{
    // Stays -1 for a run that crashed, so a crash cannot be mistaken for the codes the tests
    // expect: 0, 1 and 2.
    int status = -1;
    QString out;
    QString err;
};

// Runs the real binary to its end, for at most five minutes, and decodes both output streams as
// UTF-8. It checks nothing itself: each caller compares the status it expects.
Run runVelmora(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_BINARY), arguments);
    process.waitForFinished(300000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A file that cannot be opened gives a marker instead of empty bytes, so a comparison can tell a
// missing file from an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces whatever the file held. A failed check here leaves only this helper: the failure is
// recorded, but the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The lines of a CSV the program wrote, each checked to end in CRLF, the
// header left out.
QStringList rowsOf(const QString &csv)
{
    // Text that ends in CRLF splits into one empty piece too many, which is dropped next:
    // "h\r\na\r\n" gives "h", "a" and "", and in the end only "a" is returned.
    QStringList lines = csv.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

// The "-" sends the export to standard output. A failed run returns its error text in place of the
// CSV, so the comparison that then fails shows the reason.
QString exportOf(const QString &record)
{
    const Run run = runVelmora({QStringLiteral("--database"), record, QStringLiteral("--export"),
                                QStringLiteral("-")});
    return run.status == 0 ? run.out : QStringLiteral("export failed: ") + run.err;
}

// A game of `letters` letters of built-in text `text`, or of `passage`.
RecordedGame game(const QString &player, int minute, int text, int letters,
                  const QString &outcome = QStringLiteral("finished"),
                  const std::u32string &passage = {})
{
    RecordedGame g;
    g.start.player = player;
    // Minutes count from nine o'clock UTC, so minute 90 starts at 10:30. Giving each game its own
    // minute keeps the start times apart.
    g.start.started = QDateTime(QDate(2025, 3, 4), QTime(9, 0), Qt::UTC).addSecs(60 * minute);
    // A passage takes precedence: `text` is then ignored and the index is -1, since the game
    // belongs to none of the built-in texts.
    g.start.textIndex = passage.empty() ? text : -1;
    g.start.text = passage.empty() ? fullText(text) : passage;
    g.start.passageSet = passage.empty() ? QString() : QStringLiteral("poems.txt");
    g.passage = textKey(g.start.text);
    g.outcome = outcome;
    // One guess per position from 0 on. The attempts run 1, 4, 3, 2 and then again from 1, which
    // stays inside the 1..25 an import accepts. `letters` must not exceed the length of the text,
    // as the index is not checked.
    for (int i = 0; i < letters; ++i)
        g.guesses.push_back(
                {i, QString::fromUcs4(&g.start.text[std::size_t(i)], 1), 1 + (i * 7) % 4});
    return g;
}

// Writes games straight through the store, without starting the program, to make records that play
// alone would not give. The store lives only for this call, so it is gone before a test runs the
// program on the same file.
bool putGames(const QString &record, const std::vector<RecordedGame> &games)
{
    Store store(record);
    const auto written = store.importGames(games);
    if (!written)
        qWarning("%s", qPrintable(written.message()));
    return written.ok();
}

// Long enough for the longest passage game here: it has 46 characters and at most 30 are asked
// for. Its fourth character is a space, which the quoting checks rely on.
const std::u32string kPassage = U"ΕΝΑ ΚΕΙΜΕΝΟ ΜΕ ΑΡΚΕΤΑ ΓΡΑΜΜΑΤΑ ΓΙΑ ΝΑ ΠΑΙΧΤΕΙ.";

// Plays `letters` letters of text `text` in the real windows, as a player
// would, into `record`, and closes the program.
bool play(const QString &record, const QString &player, int text, int letters)
{
    QProcess driver;
    // The child gets a copy of this environment with the offscreen platform set, so its windows
    // need no display and the test's own environment stays as it was.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    driver.setProcessEnvironment(environment);
    driver.start(QStringLiteral(DRIVER_BINARY),
                 {record, player, QString::number(text), QString::number(letters),
                  QStringLiteral("close")});
    // A timeout, a crash and a non-zero exit code all count as a game not played.
    return driver.waitForFinished(120000) && driver.exitStatus() == QProcess::NormalExit
           && driver.exitCode() == 0;
}

} // namespace

// Each test builds its files in a temporary folder of its own and shares no state with the others,
// so any of them can be run alone. Qt Test finds the slots by name, and the one ending in `_data`
// supplies the rows for the test it is named after.
class ImportTest : public QObject
{
    Q_OBJECT

private slots:
    void recordsMadeByPlayComeTogether();
    void csvFilesAreWrittenAlikeAndReadBack();
    void badRowsRefuseTheirWholeGame_data();
    void badRowsRefuseTheirWholeGame();
    void aGameHeldWithOtherRowsIsNamed();
    void aFolderIsTakenInNameOrder();
    void aFullDiskLeavesTheRecordAsBeforeTheFile();
    void aKilledImportLeavesWholeFiles();
};

// Imports two records into a new one and compares the exports, then takes the same games through
// CSV and expects the same result. Each source holds three games, one played in the windows and
// two put in directly.
void ImportTest::recordsMadeByPlayComeTogether()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.sqlite"));
    const QString b = dir.filePath(QStringLiteral("b.sqlite"));
    QVERIFY(play(a, QStringLiteral("maria"), 0, 9));
    QVERIFY(play(b, QStringLiteral("nikos"), 2, 6));
    // A passage game, a reset and an open one beside what was played.
    QVERIFY(putGames(
            a, {game(QStringLiteral("maria"), 1, 1, 4, QStringLiteral("reset")),
                game(QStringLiteral("maria"), 2, 0, 6, QStringLiteral("finished"), kPassage)}));
    QVERIFY(putGames(b,
                     {game(QStringLiteral("eleni"), 3, 0, 30, QStringLiteral("finished"), kPassage),
                      game(QStringLiteral("eleni"), 4, 2, 3, QStringLiteral("playing"))}));
    // Taken after the last write to the sources and before the import, so any byte the import
    // changes will show.
    const QByteArray aBefore = fileBytes(a), bBefore = fileBytes(b);

    const QString c = dir.filePath(QStringLiteral("class.sqlite"));
    const Run run = runVelmora({QStringLiteral("--database"), c, QStringLiteral("--import"), a, b});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("3 games added")), qPrintable(run.out));
    // The sources are only read, and no journal is left beside them.
    QCOMPARE(fileBytes(a), aBefore);
    QCOMPARE(fileBytes(b), bBefore);
    for (const QString &source : {a, b})
        for (const char *suffix : {"-wal", "-shm"})
            QVERIFY(!QFile::exists(source + QLatin1String(suffix)));

    const QString exportA = exportOf(a), exportB = exportOf(b), exportC = exportOf(c);
    // The joined record may order its games differently from one export after the other, so both
    // lists are sorted. Sorting keeps duplicates, so a row imported twice still fails the
    // comparison.
    QStringList together = rowsOf(exportA) + rowsOf(exportB);
    // One row per guess: 9 from the played game, 4 from the reset one and 6 from the passage.
    QCOMPARE(rowsOf(exportA).size(), 9 + 4 + 6);
    QVERIFY(exportA.contains(QStringLiteral(",closed\r\n")));
    QVERIFY(exportB.contains(QStringLiteral(",\r\n"))); // the open game
    QStringList imported = rowsOf(exportC);
    together.sort();
    imported.sort();
    QCOMPARE(imported, together);

    // Again: nothing twice.
    const Run again
            = runVelmora({QStringLiteral("--database"), c, QStringLiteral("--import"), a, b});
    QCOMPARE(again.status, 0);
    QVERIFY2(again.out.contains(QStringLiteral("0 games added (0 guesses), 3 already")),
             qPrintable(again.out));
    // Compared unsorted this time: a repeated import must not even change the order of the rows.
    QCOMPARE(exportOf(c), exportC);

    // The same games through CSV: exports and the texts of passages.
    QStringList csvs;
    // The export of games carries only the key of a text, so the passages need a second file. Each
    // games file is listed before its texts, so the import has to match them across files whatever
    // their order.
    for (const QString &record : {a, b}) {
        const QString games = record + QStringLiteral(".csv");
        const QString texts = record + QStringLiteral(".passages.csv");
        QCOMPARE(runVelmora(
                         {QStringLiteral("--database"), record, QStringLiteral("--export"), games})
                         .status,
                 0);
        QCOMPARE(runVelmora({QStringLiteral("--database"), record,
                             QStringLiteral("--export-passages"), texts})
                         .status,
                 0);
        csvs << games << texts;
    }
    const QString d = dir.filePath(QStringLiteral("fromcsv.sqlite"));
    const Run fromCsv = runVelmora(
            QStringList{QStringLiteral("--database"), d, QStringLiteral("--import")} + csvs);
    QVERIFY2(fromCsv.status == 0, qPrintable(fromCsv.err));
    QCOMPARE(exportOf(d), exportC);
    // The exit status is not looked at here, so two failed runs could both give an empty text and
    // compare as equal. The check that the first report is not empty rules that out.
    const auto report = [](const QString &record) {
        // Its first line names the file.
        return runVelmora({QStringLiteral("--database"), record, QStringLiteral("--report")})
                .out.section(u'\n', 1);
    };
    QVERIFY(!report(c).isEmpty());
    QCOMPARE(report(d), report(c));
    // The passage games keep the file they came from, either way.
    for (const QString &record : {c, d}) {
        Store imported(record, {Store::Mode::ReadOnly, 5000});
        const auto counts = imported.gameCounts();
        QVERIFY(counts);
        int withSet = 0;
        // Adds 1 for each game that came from the passage file: one of maria's and one of eleni's,
        // hence 2.
        for (const GameCounts &g : *counts)
            withSet += g.passageSet == QStringLiteral("poems.txt");
        QCOMPARE(withSet, 2);
        // Games of other machines are never offered to a class server
        // from here, under this machine's login.
        const auto pending = imported.pendingUploadCount();
        QVERIFY(pending);
        QCOMPARE(*pending, 0);
    }
}

// Writes each kind of CSV, reads them all with the same reader, joins them by their keys and
// imports an export cut back to an older form. The player's name has spaces at both ends, a comma
// and quotes, so it comes back whole only if quoting and reading agree.
void ImportTest::csvFilesAreWrittenAlikeAndReadBack()
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("r.sqlite"));
    // Letters that need quoting (the space) in games of both kinds.
    QVERIFY(putGames(record, {game(QStringLiteral(" Zoë, \"Li\" "), 0, 0, 14),
                              game(QStringLiteral("nikos"), 1, 0, 5, QStringLiteral("finished"),
                                   kPassage)}));
    const Run games = runVelmora({QStringLiteral("--database"), record, QStringLiteral("--export"),
                                  QStringLiteral("-")});
    const Run model = runVelmora({QStringLiteral("--database"), record,
                                  QStringLiteral("--export-model"), QStringLiteral("-")});
    const Run texts = runVelmora({QStringLiteral("--database"), record,
                                  QStringLiteral("--export-passages"), QStringLiteral("-")});
    // The roster comes from the class itself, not from a run of the program, but is held to the
    // same rules as the other three.
    const QString roster = server::ClassRoster::csv(
            {{QStringLiteral(" Zoë, \"Li\" "), QStringLiteral("zoe_li"), QStringLiteral("pw")}});
    for (const Run *run : {&games, &model, &texts})
        QVERIFY2(run->status == 0, qPrintable(run->err));

    // Every file: CRLF after every record, fields quoted by the same rules.
    QMap<QString, QList<CsvRow>> read;
    for (const auto &[name, text] : {std::pair{QStringLiteral("export"), games.out},
                                     std::pair{QStringLiteral("model"), model.out},
                                     std::pair{QStringLiteral("passages"), texts.out},
                                     std::pair{QStringLiteral("roster"), roster}}) {
        QVERIFY2(text.endsWith(QStringLiteral("\r\n")), qPrintable(name));
        // Equal counts mean that no line feed stands without a carriage return before it.
        QCOMPARE(text.count(u'\n'), text.count(QStringLiteral("\r\n")));
        CsvReader reader(text.toUtf8());
        CsvRow row;
        while (reader.next(row))
            read[name] << row;
        // The loop above also ends when the reader meets a bad record, so only the empty error
        // shows that the whole text was read.
        QVERIFY2(reader.error().isEmpty(), qPrintable(name + u' ' + reader.error()));
    }
    // Row 0 is the header, so row 1 is the first record.
    QCOMPARE(read[QStringLiteral("roster")].at(1).fields.at(0), QStringLiteral(" Zoë, \"Li\" "));
    QCOMPARE(read[QStringLiteral("export")].at(1).fields.at(1), QStringLiteral(" Zoë, \"Li\" "));
    QVERIFY(games.out.contains(QStringLiteral(",\" \",")));
    QVERIFY(model.out.contains(QStringLiteral(",\" \",")));

    // Joined: the export's letters are the model's, its keys the passages'.
    QMap<QString, QString> letters, textsByKey;
    // Game and position together name one guess. Had two rows shared them, the map would hold
    // fewer than the 14 + 5 = 19 entries expected below.
    for (const CsvRow &row : read[QStringLiteral("export")].mid(1))
        letters[row.fields[0] + u'/' + row.fields[5]] = row.fields[6];
    QCOMPARE(letters.size(), 19);
    int joined = 0;
    for (const CsvRow &row : read[QStringLiteral("model")].mid(1)) {
        QCOMPARE(letters.value(row.fields[0] + u'/' + row.fields[1]), row.fields[2]);
        // Counted because the loop would also pass over a model export with no rows or with some
        // left out.
        ++joined;
    }
    QCOMPARE(joined, 19);
    for (const CsvRow &row : read[QStringLiteral("passages")].mid(1))
        textsByKey[row.fields[0]] = row.fields[2];
    // The key is computed afresh from the exported text. A row whose text was not exported would
    // be looked up as an empty string and fail, so the built-in texts have to be in the passages
    // file too.
    for (const CsvRow &row : read[QStringLiteral("export")].mid(1))
        QCOMPARE(textKey(textsByKey.value(row.fields[4]).toStdU32String()), row.fields[4]);
    QCOMPARE(textsByKey.value(textKey(kPassage)), QString::fromStdU32String(kPassage));

    // Read back with a byte-order mark, LF line ends and the old columns.
    QString old = games.out;
    // The first replacement takes the last column from the header and the second takes its value
    // from the rows. Both look for CRLF, so the change to LF has to come after them.
    old.replace(QStringLiteral(",ended\r\n"), QStringLiteral("\r\n"));
    old.replace(QStringLiteral(",finished\r\n"), QStringLiteral("\r\n"));
    old.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString oldFile = dir.filePath(QStringLiteral("old.csv"));
    // The three bytes are the UTF-8 byte-order mark, which must not be read as part of the first
    // column's name.
    writeFile(oldFile, "\xEF\xBB\xBF" + old.toUtf8());
    const QString passages = dir.filePath(QStringLiteral("passages.csv"));
    writeFile(passages, texts.out.toUtf8());
    const QString target = dir.filePath(QStringLiteral("t.sqlite"));
    const Run imported = runVelmora(
            {QStringLiteral("--database"), target, QStringLiteral("--import"), oldFile, passages});
    QVERIFY2(imported.status == 0, qPrintable(imported.err));
    QVERIFY2(imported.out.contains(QStringLiteral("2 games added (19 guesses)")),
             qPrintable(imported.out));
    // Without ended the games are open, every letter the same.
    QString open = games.out;
    open.replace(QStringLiteral(",finished\r\n"), QStringLiteral(",\r\n"));
    QCOMPARE(exportOf(target), open);
}

// Each case spoils one field, or one whole line, of maria's game, which has rows 1 to 3. The last
// column is a piece of the message the import must give.
void ImportTest::badRowsRefuseTheirWholeGame_data()
{
    QTest::addColumn<int>("row"); // 1: the first row of the first game, after the header
    QTest::addColumn<int>("field"); // -1: the whole line
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("columns") << 2 << -1 << QStringLiteral("a,b,c") << QStringLiteral("3 fields");
    QTest::newRow("letter") << 2 << 6 << QStringLiteral("Q") << QStringLiteral("not one of");
    // 26 and 0 lie just outside either end of the allowed range.
    QTest::newRow("attempts high")
            << 3 << 7 << QStringLiteral("26") << QStringLiteral("outside 1..25");
    QTest::newRow("attempts zero")
            << 1 << 7 << QStringLiteral("0") << QStringLiteral("outside 1..25");
    QTest::newRow("past text") << 3 << 5 << QStringLiteral("500")
                               << QStringLiteral("past its text");
    QTest::newRow("key") << 1 << 4 << QString(64, u'a') << QStringLiteral("does not match its key");
    // Unlike the Q above, Ω is a letter the game knows, so it is refused only because the text has
    // another letter at that position.
    QTest::newRow("wrong letter") << 2 << 6 << QStringLiteral("Ω")
                                  << QStringLiteral("not the text's");
    QTest::newRow("start") << 1 << 2 << QStringLiteral("yesterday") << QStringLiteral("not a date");
    QTest::newRow("other player") << 2 << 1 << QStringLiteral("someone")
                                  << QStringLiteral("differs from the game's first row");
    QTest::newRow("end") << 3 << 8 << QStringLiteral("won") << QStringLiteral("none of finished");
    // Row 3 holds position 2. Changed to 1, it repeats the position of row 2.
    QTest::newRow("position twice") << 3 << 5 << QStringLiteral("1") << QStringLiteral("twice");
}

// Spoils one game of an exported file and imports it: all of that game must stay out, its good
// rows included, while the other game in the file still goes in.
void ImportTest::badRowsRefuseTheirWholeGame()
{
    QFETCH(int, row);
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("s.sqlite"));
    QVERIFY(putGames(source, {game(QStringLiteral("maria"), 0, 0, 3),
                              game(QStringLiteral("nikos"), 1, 1, 4)}));
    QStringList lines = exportOf(source).split(QStringLiteral("\r\n"));
    // A plain split does for these rows as long as none of their fields is quoted, since a quoted
    // comma would shift the field numbers.
    QStringList fields = lines[row].split(u',');
    if (field < 0)
        lines[row] = value;
    else {
        fields[field] = value;
        lines[row] = fields.join(u',');
    }
    const QString csv = dir.filePath(QStringLiteral("bad.csv"));
    writeFile(csv, lines.join(QStringLiteral("\r\n")).toUtf8());
    const QString target = dir.filePath(QStringLiteral("t.sqlite"));
    const Run run
            = runVelmora({QStringLiteral("--database"), target, QStringLiteral("--import"), csv});
    // One refused game is enough for status 1, even though the other was added.
    QCOMPARE(run.status, 1);
    // Lines are counted from 1 and the header is the first, so a fault in row 2 is reported as
    // "bad.csv:3: ".
    const QString where = QStringLiteral("bad.csv:%1: ").arg(row + 1);
    QVERIFY2(run.err.contains(where) && run.err.contains(reason), qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("1 games added (4 guesses), 0 already in the record, "
                                             "1 refused")),
             qPrintable(run.out));
    const QStringList rows = rowsOf(exportOf(target));
    // The number of rows is checked first, because the loop below would pass over an empty export.
    QCOMPARE(rows.size(), 4);
    for (const QString &line : rows)
        QVERIFY(line.contains(QStringLiteral(",nikos,")));
}

// The record first takes a game while it is open with 3 letters, then meets the same game finished
// with 5. The import must neither replace nor extend what is held, but name the game and go on
// with the next.
void ImportTest::aGameHeldWithOtherRowsIsNamed()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.sqlite"));
    const QString later = dir.filePath(QStringLiteral("later.sqlite"));
    const QString target = dir.filePath(QStringLiteral("t.sqlite"));
    RecordedGame open = game(QStringLiteral("maria"), 0, 0, 3, QStringLiteral("playing"));
    RecordedGame ended = open;
    ended.outcome = QStringLiteral("finished");
    // Only the guesses are taken from the new game, so `ended` keeps the id of `open`. Its first
    // three guesses are the same as those already held, and it must be refused all the same.
    ended.guesses = game(QStringLiteral("maria"), 0, 0, 5).guesses;
    const RecordedGame other = game(QStringLiteral("nikos"), 1, 1, 4);
    QVERIFY(putGames(first, {open}));
    QVERIFY(putGames(later, {ended, other}));
    QCOMPARE(runVelmora({QStringLiteral("--database"), target, QStringLiteral("--import"), first})
                     .status,
             0);
    const Run run
            = runVelmora({QStringLiteral("--database"), target, QStringLiteral("--import"), later});
    QCOMPARE(run.status, 1);
    const QString id = open.start.id.toString(QUuid::WithoutBraces);
    QVERIFY2(run.err.contains(QStringLiteral("later.sqlite: game %1: the record holds this game "
                                             "with another end")
                                      .arg(id)),
             qPrintable(run.err));
    QVERIFY(run.err.contains(QStringLiteral("3 letters here, 5 in the file")));
    QVERIFY2(run.out.contains(QStringLiteral("1 games added (4 guesses), 0 already in the record, "
                                             "1 refused")),
             qPrintable(run.out));
    // The held game still has its 3 letters, beside the 4 of the game that was added.
    QCOMPARE(rowsOf(exportOf(target)).size(), 3 + 4);
}

void ImportTest::aFolderIsTakenInNameOrder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("lesson"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/below")));
    QVERIFY(putGames(folder + QStringLiteral("/b-pc2.sqlite"),
                     {game(QStringLiteral("nikos"), 1, 1, 4)}));
    // This game lies one folder further down and must not be imported: the final count of 7 rows
    // is 3 + 4, without its 4.
    QVERIFY(putGames(folder + QStringLiteral("/below/c.sqlite"),
                     {game(QStringLiteral("eleni"), 2, 2, 4)}));
    const QString a = folder + QStringLiteral("/a-pc1.csv");
    const QString source = dir.filePath(QStringLiteral("s.sqlite"));
    QVERIFY(putGames(source, {game(QStringLiteral("maria"), 0, 0, 3)}));
    // Written after b-pc2.sqlite although its name sorts before it, so taking files in the order
    // they were made would fail the checks below.
    writeFile(a, exportOf(source).toUtf8());
    writeFile(folder + QStringLiteral("/notes.txt"), "not a record");
    // These are the 16 bytes every SQLite file begins with, then 84 bytes of rubbish to fill the
    // 100-byte header. The length is given because the text ends in a zero byte that would
    // otherwise be lost. The file thus looks like a record but cannot be read as one.
    writeFile(folder + QStringLiteral("/z-broken.sqlite"),
              QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\x01'));

    const QString target = dir.filePath(QStringLiteral("t.sqlite"));
    const Run run = runVelmora(
            {QStringLiteral("--database"), target, QStringLiteral("--import"), folder});
    QCOMPARE(run.status, 1); // the damaged record
    const QStringList out = run.out.split(u'\n', Qt::SkipEmptyParts);
    // One line for each of the three files taken, then the total. The text file has no line here
    // and is only counted in the error output.
    QCOMPARE(out.size(), 4);
    QVERIFY2(out[0].startsWith(a + QStringLiteral(": 1 games added (3 guesses)")),
             qPrintable(run.out));
    QVERIFY(out[1].contains(QStringLiteral("b-pc2.sqlite: 1 games added (4 guesses)")));
    QVERIFY(out[2].contains(QStringLiteral("z-broken.sqlite: refused")));
    // The damaged file counts among the 3 files, but the refused figure counts games, and none
    // could be read from it.
    QCOMPARE(out[3], QStringLiteral("3 files: 2 games added, 0 already in the record, 0 refused"));
    QVERIFY2(run.err.contains(QStringLiteral("1 files that are neither a record nor a CSV")),
             qPrintable(run.err));
    QCOMPARE(rowsOf(exportOf(target)).size(), 7);

    // A file that is neither, named on its own, is refused; usage errors
    // end with 2.
    const Run text = runVelmora({QStringLiteral("--database"), target, QStringLiteral("--import"),
                                 folder + QStringLiteral("/notes.txt")});
    QCOMPARE(text.status, 1);
    QVERIFY(text.err.contains(QStringLiteral("neither a Velmora record nor a CSV")));
    QCOMPARE(runVelmora({QStringLiteral("--import"), folder, QStringLiteral("--report")}).status,
             2);
    QCOMPARE(runVelmora({QStringLiteral("--import")}).status, 2);
}

// Only the target lies on the small disk. The first source fits and the second does not, so the
// import has to undo what it wrote of the second and keep the first.
void ImportTest::aFullDiskLeavesTheRecordAsBeforeTheFile()
{
    const SmallDisk disk(QStringLiteral("400k"));
    // Without the small disk the test fails instead of being skipped, as nothing would have been
    // tested.
    if (!disk.mounted())
        QFAIL(qPrintable(disk.error()));
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.sqlite"));
    const QString big = dir.filePath(QStringLiteral("big.sqlite"));
    QVERIFY(putGames(small, {game(QStringLiteral("maria"), 0, 0, 5)}));
    std::vector<RecordedGame> many;
    // 400 games of 60 letters make 24,000 guesses, far more than 400k can hold. The remainder
    // spreads them over texts 0 to 2.
    for (int i = 0; i < 400; ++i)
        many.push_back(game(QStringLiteral("player%1").arg(i), i, i % 3, 60));
    QVERIFY(putGames(big, many));

    const QString target = disk.filePath(QStringLiteral("t.sqlite"));
    const Run run = runVelmora(
            {QStringLiteral("--database"), target, QStringLiteral("--import"), small, big});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.contains(QStringLiteral("small.sqlite: 1 games added")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("big.sqlite: refused")), qPrintable(run.out));
    QVERIFY2(run.err.contains(QStringLiteral("full")), qPrintable(run.err));
    // Just the 5 letters of the small record. It also shows that the record can still be opened
    // and exported while its disk is full.
    QCOMPARE(rowsOf(exportOf(target)).size(), 5);
}

// Kills the program in the middle of a folder and then counts the games by the file they came
// from. A file must be in whole or not at all, so each one found has all its 600 games.
void ImportTest::aKilledImportLeavesWholeFiles()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("lesson"));
    QVERIFY(QDir().mkpath(folder));
    std::map<QUuid, int> fileOf;
    for (int f = 0; f < 6; ++f) {
        std::vector<RecordedGame> games;
        for (int i = 0; i < 600; ++i) {
            // Steps of 1000 keep the start minutes of the files apart, as each has only 600 games:
            // game 5 of file 2 starts at minute 2005.
            games.push_back(game(QStringLiteral("p%1").arg(f), f * 1000 + i, i % 3, 40));
            fileOf[games.back().start.id] = f;
        }
        QVERIFY(putGames(folder + QStringLiteral("/pc%1.sqlite").arg(f), games));
    }
    const QString target = dir.filePath(QStringLiteral("t.sqlite"));
    QProcess child;
    child.start(QStringLiteral(VELMORA_BINARY),
                {QStringLiteral("--database"), target, QStringLiteral("--import"), folder});
    // Killed once the first file is in, while the others go.
    QVERIFY(child.waitForReadyRead(120000));
    child.kill();
    QVERIFY(child.waitForFinished(30000));

    Store record(target, {Store::Mode::ReadOnly, 5000});
    std::map<int, int> gamesByFile;
    // A failed comparison in here leaves only the lambda, so the reading goes on. An id that no
    // source holds makes `at` throw instead of being counted under file 0.
    const auto read = record.forEachGame([&](const RecordedGame &g) {
        ++gamesByFile[fileOf.at(g.start.id)];
        QCOMPARE(int(g.guesses.size()), 40);
    });
    QVERIFY2(read, qPrintable(read.message()));
    // Without this the loop below would pass on a record that holds nothing.
    QVERIFY(!gamesByFile.empty());
    for (const auto &[file, games] : gamesByFile)
        QCOMPARE(games, 600);
}

// No GUI application is made in this process: the windows run inside the driver, and the rest
// needs only the core library.
QTEST_GUILESS_MAIN(ImportTest)
#include "app_import_test.moc"
