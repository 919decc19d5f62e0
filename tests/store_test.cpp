// The record of play on real SQLite files in temporary folders.
#include "csv.h"
#include "other_program_lock.h"
#include "recorder.h"
#include "recordthread.h"
#include "small_disk.h"
#include "store.h"
#include "storemaker.h"
#include "velmora/texts.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <future>
#include <sys/resource.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace velmora;
using namespace velmora::store;

namespace {

// Stores made here whose record waits at most `ms` for another program's
// lock; read-only looks as asked.
StoreMaker storesWaiting(int ms)
{
    // The wait is captured by value because the maker is used after this function has returned.
    // The options come in as a copy, so changing them here does not reach the caller. The unnamed
    // last parameter takes the reason for a failure, and this maker has none to give.
    return [ms](const QString &path, Store::Options options, QString *) {
        if (options.mode == Store::Mode::ReadWrite)
            options.busyTimeoutMs = ms;
        return std::make_unique<Store>(path, options);
    };
}

// The play counts as the recorder gives them, waited for by its answer.
std::optional<Recorder::PlayCounts> playCounts(Recorder &recorder)
{
    // Two layers of optional: the outer one tells whether the answer has come, the inner one
    // whether the counts could be read. With a single layer, an answer of "no counts" would look
    // like no answer yet and the wait would run to its end.
    std::optional<std::optional<Recorder::PlayCounts>> answer;
    recorder.readPlayCounts(&recorder, [&](const auto &played) { answer = played; });
    // qWaitFor keeps the event loop running, so that the answer can be delivered on this thread.
    // Ending the run after 30 seconds also means that the callback cannot write to `answer` once
    // it has gone out of scope.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 30000))
        qFatal("the play counts never came");
    return *answer;
}

// The marker for a file that cannot be opened lets a journal be compared before and after even
// when there is none: missing equals missing, but a new empty journal does not.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Truncation matters where a shorter content replaces a longer one, as in the cut-off records
    // below: no tail of the old bytes may stay behind.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Start times are given by the caller, so tests know the order in which the games must come out.
// The game's id comes with the new GameStart, and tests read it back from there.
GameStart game(const QString &player, int textIndex, const QString &started)
{
    GameStart g;
    g.player = player;
    g.textIndex = textIndex;
    g.started = QDateTime::fromString(started, Qt::ISODateWithMs);
    return g;
}

// Runs SQL on a file through a connection of the test's own.
class RawConnection
{
public:
    // The counter gives each object a connection name of its own, so several may be open together.
    // It is atomic because one test makes such an object in a second thread while another exists.
    explicit RawConnection(const QString &path)
        : m_name(QStringLiteral("raw-") + QString::number(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawConnection()
    {
        {
            // The handle lives in a block of its own so that it is destroyed before
            // removeDatabase(); Qt warns of a connection still in use otherwise. The false keeps
            // the lookup from opening the connection again.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool exec(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        return query.exec(sql);
    }
    // A failing statement or an empty result gives an invalid QVariant, which toInt() turns into 0
    // and toString() into an empty string.
    QVariant value(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        if (!query.exec(sql) || !query.next())
            return {};
        return query.value(0);
    }

private:
    static inline std::atomic<int> s_count = 0;
    QString m_name;
};

// Runs `function` of this test in a child without the superuser's
// privileges (as nobody, through setpriv), from a copy of the test that
// nobody may run; false with the child's output when it fails.
bool runUnprivileged(const QString &function, QString *output)
{
    // Static, so the copy is made once per run, used again by later calls, and removed when the
    // program ends.
    static QTemporaryDir copies;
    const QString copy = copies.filePath(QStringLiteral("store_test"));
    if (!QFileInfo::exists(copy)) {
        QFile::copy(QCoreApplication::applicationFilePath(), copy);
        // QTemporaryDir makes its folder for the owner alone. Others need read and execute
        // permission on it, or the child could not reach the copy inside.
        QFile::setPermissions(copies.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ReadOther | QFile::ExeOther);
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child makes temporary folders itself, so it must be pointed to a place where an
    // unprivileged user may write, not to what the parent's environment names.
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                 QStringLiteral("--clear-groups"), copy, function});
    // False both when the child runs longer than two minutes and when setpriv could not be
    // started; errorString() tells the two apart.
    if (!child.waitForFinished(120000)) {
        *output = QStringLiteral("setpriv could not run the test as nobody: ")
                  + child.errorString();
        return false;
    }
    *output = QString::fromLocal8Bit(child.readAll());
    // A skipped test still exits with 0. Counting SKIP in the output as a failure keeps checks
    // that did not run from passing as done.
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
           && !output->contains(QStringLiteral("SKIP"));
}

// The solved letters of a record as "position letter attempts", in order.
QStringList lettersOf(const QString &path)
{
    Store store(path, {Store::Mode::ReadOnly, 5000});
    QStringList letters;
    const auto read = store.forEachGuess([&](const ExportRow &row) {
        letters << QStringLiteral("%1 %2 %3").arg(row.position).arg(row.letter).arg(row.attempts);
    });
    // The reason for a failed read becomes one more entry. A comparison with the expected letters
    // then fails and shows the reason, where an empty list would have hidden it.
    if (!read)
        letters << read.message();
    return letters;
}

// A record of two games with a few guesses, closed and checkpointed so
// that the whole of it is in the one file.
void makeRecord(const QString &path)
{
    Store store(path);
    QVERIFY(store.open());
    // One game of anna's with text 0, two letters and a reset. Other tests rely on this content:
    // one game in gameCounts(), one play for anna, and guesses at positions 0 and 1.
    const GameStart first
            = game(QStringLiteral("anna"), 0, QStringLiteral("2024-03-01T10:00:00.000Z"));
    QVERIFY(store.recordGuess(first, 0, QStringLiteral("Α"), 3));
    QVERIFY(store.recordGuess(first, 1, QStringLiteral("Ν"), 1));
    QVERIFY(store.setOutcome(first.id, Outcome::Reset));
}

} // namespace

// Qt Test runs the slots in the order declared here. A slot whose name ends in _data is no test of
// its own but fills the rows for the test of that name. The tests share no record file, so one can
// be run alone by name, as runUnprivileged() does.
class StoreTest : public QObject
{
    Q_OBJECT

private slots:
    void recordsGamesAndGuessesInOrder();
    void lettersOfAGameRunFromItsFirstPositionUpToItsFirstGap();
    void newFileIsAVersionedWalDatabaseAndReopeningChangesNothing();
    void twoConnectionsRecordIntoOneFile();
    void aReadBesideTheWriterLeavesAnotherProgramUnableToTakeTheJournal();
    void readOnlyModeCreatesNothing();
    void badFilesAreRefusedAndLeftUnchanged_data();
    void badFilesAreRefusedAndLeftUnchanged();
    void folderThatCannotBeCreated();
    void readOnlyFileOrFolder();
    void lockedLongerThanTheTimeout();
    void fullDiskKeepsWhatWasCommitted();
    void fullDiskForRealWaitsUntilThereIsRoom();
    void recorderReportsOnceAndPlayGoesOn();
    void recorderWhoseStoreCannotBeMadeReportsOnceAndPlayGoesOn();
    void recorderOutcomes();
    void recorderDoesNotHoldUpPlayWhileAnotherProgramHasTheLock();
    void lockHeldPastTheBusyTimeoutKeepsEveryLetterInOrder();
    void playCountsAtTheStartLeaveOpeningTheRecordToTheFirstLetter();
    void closingDuringALockWaitsThenCountsWhatIsLeft_data();
    void closingDuringALockWaitsThenCountsWhatIsLeft();
    void closingGivesEveryLaterTryOnlyTheTimeLeft();
    void csvQuotesWhatNeedsIt();
};

// The path lies in folders that do not exist yet, so opening has to make them. Two games are then
// recorded with their letters interleaved, and the export must still come out sorted.
void StoreTest::recordsGamesAndGuessesInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/folder/velmora.sqlite"));
    Store store(path);
    const auto opened = store.open();
    QVERIFY2(opened, qPrintable(opened.message()));
    // Recorded first although it started last: the rows below come out by start time, so an export
    // in order of insertion would fail.
    const GameStart later
            = game(QStringLiteral("bob"), 2, QStringLiteral("2024-03-02T09:30:00.250Z"));
    const GameStart earlier
            = game(QStringLiteral("anna"), 1, QStringLiteral("2024-03-01T22:15:05.000Z"));
    QVERIFY(store.recordGuess(later, 0, QStringLiteral("Φ"), 1));
    QVERIFY(store.recordGuess(earlier, 0, QStringLiteral("Η"), 4));
    QVERIFY(store.recordGuess(earlier, 1, QStringLiteral(" "), 1));
    QVERIFY(store.recordGuess(later, 1, QStringLiteral("Α"), 25));
    QVERIFY(store.recordGuess(earlier, 2, QStringLiteral("Η"), 4));
    // The same position twice is refused, the first one kept.
    QVERIFY(!store.recordGuess(earlier, 2, QStringLiteral("Λ"), 2));
    const auto ended = store.setOutcome(earlier.id, Outcome::Finished);
    QVERIFY2(ended, qPrintable(ended.message()));

    QStringList lines;
    QVERIFY(store.forEachGuess([&](const ExportRow &row) { lines << csvLine(row); }));
    // The CSV writes the id without braces, as the record does.
    const QString a = earlier.id.toString(QUuid::WithoutBraces);
    const QString b = later.id.toString(QUuid::WithoutBraces);
    // Each row names its text by the key of the text.
    const QString k1 = textKey(fullText(1));
    const QString k2 = textKey(fullText(2));
    QCOMPARE(lines,
             QStringList({
                     a + ",anna,2024-03-01T22:15:05.000Z,1," + k1 + ",0,Η,4,finished\r\n",
                     a + ",anna,2024-03-01T22:15:05.000Z,1," + k1 + ",1,\" \",1,finished\r\n",
                     a + ",anna,2024-03-01T22:15:05.000Z,1," + k1 + ",2,Η,4,finished\r\n",
                     b + ",bob,2024-03-02T09:30:00.250Z,2," + k2 + ",0,Φ,1,\r\n",
                     b + ",bob,2024-03-02T09:30:00.250Z,2," + k2 + ",1,Α,25,\r\n",
             }));

    const auto counts = store.gameCounts();
    QVERIFY(counts);
    QCOMPARE(counts->size(), std::size_t{2});
    QCOMPARE((*counts)[0].game, earlier.id);
    QCOMPARE((*counts)[0].textIndex, 1);
    // Index i counts the letters solved with i + 1 presses. Anna's letters took 4, 1 and 4
    // presses, which gives one at index 0 and two at index 3; bob's 1 and 25 land at indexes 0 and
    // 24.
    PressCounts expected{};
    expected[0] = 1;
    expected[3] = 2;
    QVERIFY((*counts)[0].counts == expected);
    QCOMPARE((*counts)[1].counts[0], 1);
    QCOMPARE((*counts)[1].counts[24], 1);

    // The record says "playing" for bob's open game, while the export above leaves its last field
    // empty.
    RawConnection raw(path);
    QCOMPARE(
            raw.value(QStringLiteral("SELECT outcome FROM games WHERE player = 'anna'")).toString(),
            QStringLiteral("finished"));
    QCOMPARE(raw.value(QStringLiteral("SELECT outcome FROM games WHERE player = 'bob'")).toString(),
             QStringLiteral("playing"));
}

// gameLetters() must give a run of letters that can be followed from position 0. Three games try
// its edges: one with a gap, one with an entry that is not a single character, and one with no
// guesses left.
void StoreTest::lettersOfAGameRunFromItsFirstPositionUpToItsFirstGap()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    const GameStart gap
            = game(QStringLiteral("anna"), 0, QStringLiteral("2024-03-01T10:00:00.000Z"));
    const GameStart odd
            = game(QStringLiteral("bob"), 1, QStringLiteral("2024-03-01T11:00:00.000Z"));
    const GameStart none
            = game(QStringLiteral("cleo"), 2, QStringLiteral("2024-03-01T12:00:00.000Z"));
    {
        Store store(path);
        // Written out of order, with position 3 missing: 0..2 are the
        // game's letters, 4 lies beyond what can be followed.
        for (const auto &[position, letter, presses] :
             std::vector<std::tuple<int, QString, int>>{{4, QStringLiteral("Ω"), 2},
                                                        {1, QStringLiteral(" "), 1},
                                                        {0, QStringLiteral("Η"), 7},
                                                        {2, QStringLiteral("Λ"), 25}})
            QVERIFY(store.recordGuess(gap, position, letter, presses));
        QVERIFY(store.recordGuess(odd, 0, QStringLiteral("Α"), 1));
        QVERIFY(store.recordGuess(none, 0, QStringLiteral("Β"), 1));
        // This game is ended before its guesses are deleted below, so its row stays in the record
        // with an outcome but no letters.
        QVERIFY(store.setOutcome(none.id, Outcome::Reset));
    }
    {
        // What another program might have written: a letter that is not
        // one character, and a game without guesses.
        QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("odd"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("INSERT INTO guesses SELECT id, 1, 'ΑΒ', 3 FROM games"
                                          " WHERE uuid = '%1'")
                                   .arg(odd.id.toString(QUuid::WithoutBraces))));
        QVERIFY(query.exec(QStringLiteral("DELETE FROM guesses WHERE game = (SELECT id FROM games"
                                          " WHERE uuid = '%1')")
                                   .arg(none.id.toString(QUuid::WithoutBraces))));
        // Assigning an empty query releases the statement that still holds the connection. Closing
        // and removing the connection need that to have happened, and the handle itself goes at
        // the end of the block.
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("odd"));

    Store store(path, {Store::Mode::ReadOnly, 5000});
    const auto read = store.gameLetters();
    QVERIFY2(read, qPrintable(read.message()));
    // Keyed by game id, so the comparison does not depend on the order in which the games are
    // returned.
    std::map<QUuid, std::pair<std::u32string, std::vector<int>>> games;
    for (const GameLetters &g : *read)
        games[g.game] = {g.letters, g.presses};
    // The first game stops before the missing position 3, so the Ω at 4 is dropped. In the second,
    // the two-character entry becomes one "?" and keeps its 3 presses, so letters and presses stay
    // equally long. The third does not appear at all.
    const std::map<QUuid, std::pair<std::u32string, std::vector<int>>> expected{
            {gap.id, {U"Η Λ", {7, 1, 25}}},
            {odd.id, {U"Α?", {1, 3}}},
    };
    QCOMPARE(games, expected);
}

// Checks the marks that later openings depend on: schema version, application id and WAL mode,
// which SQLite keeps in the file. After that, opening in either mode and reading must leave the
// bytes as they are.
void StoreTest::newFileIsAVersionedWalDatabaseAndReopeningChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    makeRecord(path);
    {
        RawConnection raw(path);
        QCOMPARE(raw.value(QStringLiteral("PRAGMA user_version")).toInt(), Store::kSchemaVersion);
        QCOMPARE(raw.value(QStringLiteral("PRAGMA application_id")).toInt(), Store::kApplicationId);
        QCOMPARE(raw.value(QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("wal"));
    }
    // Read after the raw connection has closed, so that its own closing work cannot be taken for a
    // change made by the store.
    const QByteArray before = fileBytes(path);
    for (auto mode : {Store::Mode::ReadWrite, Store::Mode::ReadOnly}) {
        Store store(path, {mode, 5000});
        const auto opened = store.open();
        QVERIFY2(opened, qPrintable(opened.message()));
        QVERIFY(store.gameCounts());
    }
    QCOMPARE(fileBytes(path), before);
}

void StoreTest::twoConnectionsRecordIntoOneFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    // Both connections stay open and take turns writing. SQLite admits one writer at a time, so a
    // recordGuess() that kept its transaction open on return would lock the other out.
    Store one(path), two(path);
    const GameStart a = game(QStringLiteral("a"), 0, QStringLiteral("2024-01-01T00:00:00.000Z"));
    const GameStart b = game(QStringLiteral("b"), 1, QStringLiteral("2024-01-01T00:00:01.000Z"));
    for (int position = 0; position < 50; ++position) {
        // The presses run through 1 to 25 twice: position 24 gives 25 and position 25 gives 1
        // again. With 50 positions in each of two games, 100 rows must come back.
        QVERIFY(one.recordGuess(a, position, QStringLiteral("Α"), 1 + position % 25));
        QVERIFY(two.recordGuess(b, position, QStringLiteral("Β"), 1));
    }
    int rows = 0;
    QVERIFY(one.forEachGuess([&](const ExportRow &) { ++rows; }));
    QCOMPARE(rows, 100);
}

// Another program that sees the file in nobody else's use, when it closes,
// writes the journal into the file and deletes it. A plain read of the file
// here (its header, looked at before opening) must not make a connection
// of this process look gone: its later letters would go to a deleted
// journal, and nobody would ever read them.
void StoreTest::aReadBesideTheWriterLeavesAnotherProgramUnableToTakeTheJournal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    Store writer(path);
    const GameStart a = game(QStringLiteral("a"), 0, QStringLiteral("2024-01-01T00:00:00.000Z"));
    QVERIFY(writer.recordGuess(a, 0, QStringLiteral("Α"), 1));
    {
        // This reader comes and goes in the writer's own process. On POSIX systems, closing any
        // descriptor of a file drops the locks the process holds on it, so a plain open and close
        // of the file here could strip the writer of its locks.
        Store reader(path, {Store::Mode::ReadOnly, 5000});
        const auto opened = reader.open();
        QVERIFY2(opened, qPrintable(opened.message()));
    }
    // A separate process is needed because POSIX locks are held per process and do not conflict
    // within one. Closing its connection is the step that would remove the journal. If the script
    // fails, the output is empty and the count reads as 0.
    const auto otherProgramCounts = [&] {
        QProcess other;
        other.start(
                QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sqlite3, sys\n"
                                "c = sqlite3.connect(sys.argv[1])\n"
                                "print(c.execute('SELECT count(*) FROM guesses').fetchone()[0])\n"
                                "c.close()\n"),
                 path});
        other.waitForFinished(30000);
        return other.readAllStandardOutput().trimmed().toInt();
    };
    QCOMPARE(otherProgramCounts(), 1);
    // The journal outlives the other program's closing, which shows that it saw the writer's
    // locks. The next letter must then be visible to it as well.
    QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
    QVERIFY(writer.recordGuess(a, 1, QStringLiteral("Β"), 2));
    QCOMPARE(otherProgramCounts(), 2);
}

// A look at a record that is not there must fail as Missing and leave no trace, not even the
// folder, which writing mode would create. Recording through such a store is refused too.
void StoreTest::readOnlyModeCreatesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/velmora.sqlite"));
    Store store(path, {Store::Mode::ReadOnly, 5000});
    const auto opened = store.open();
    QVERIFY(!opened);
    QCOMPARE(opened.failure(), Failure::Missing);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("new"))));
    QVERIFY(!store.recordGuess(GameStart{}, 0, QStringLiteral("Α"), 1));
}

// The kind chooses below how the file is spoiled. Files that are not the program's own count as
// NotADatabase, broken records as Damaged and later versions as NewerSchema. The failure is passed
// as an int and cast the same way for the comparison.
void StoreTest::badFilesAreRefusedAndLeftUnchanged_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("failure");
    QTest::newRow("text file") << "text" << int(Failure::NotADatabase);
    QTest::newRow("short file") << "short" << int(Failure::NotADatabase);
    QTest::newRow("sqlite header on garbage") << "header-garbage" << int(Failure::NotADatabase);
    QTest::newRow("another program's database") << "foreign" << int(Failure::NotADatabase);
    QTest::newRow("newer schema") << "newer" << int(Failure::NewerSchema);
    QTest::newRow("damaged schema page") << "damaged-schema" << int(Failure::Damaged);
    QTest::newRow("damaged table page") << "damaged-table" << int(Failure::Damaged);
    QTest::newRow("truncated mid-page") << "truncated" << int(Failure::Damaged);
    QTest::newRow("truncated at a page boundary") << "truncated-page" << int(Failure::Damaged);
    QTest::newRow("zeroed page") << "zeroed-page" << int(Failure::Damaged);
    QTest::newRow("page of random bytes") << "random-page" << int(Failure::Damaged);
    QTest::newRow("pending journal of a damaged file")
            << "pending-journal" << int(Failure::Damaged);
    QTest::newRow("pending journal of a newer file")
            << "pending-newer" << int(Failure::NewerSchema);
}

// Builds the file for the given kind, takes the bytes of file and journal and the list of files,
// then tries both modes and compares after each.
void StoreTest::badFilesAreRefusedAndLeftUnchanged()
{
    QFETCH(QString, kind);
    QFETCH(int, failure);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    const QString journal = path + QStringLiteral("-wal");
    if (kind == "text") {
        writeFile(path, QByteArray("Notes from the lab, not a database.\n").repeated(40));
    } else if (kind == "short") {
        // The length is given because the header string ends in a zero byte that belongs to it.
        // The file has the right first 16 bytes and nothing after them.
        writeFile(path, QByteArray("SQLite format 3\0", 16));
    } else if (kind == "header-garbage") {
        // 16 + 4080 bytes make 4096, one full page, so neither the size nor the first bytes give
        // the file away.
        QByteArray bytes = QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x5a');
        writeFile(path, bytes);
    } else if (kind == "foreign") {
        // A sound SQLite file with a table of its own and without the record's application id. It
        // has to be refused as not being a record, not as damaged.
        RawConnection raw(path);
        QVERIFY(raw.exec(QStringLiteral("CREATE TABLE recipes (name TEXT)")));
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO recipes VALUES ('soup')")));
    } else if (kind.startsWith(QStringLiteral("pending"))) {
        // A program killed while it recorded: guesses in the journal, not
        // yet in the file.
        makeRecord(path);
        const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
        {
            RawConnection writer(path);
            // Without automatic checkpoints, the inserts stay in the journal and do not reach the
            // main file while this connection is open.
            QVERIFY(writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
            // Game and position together are the key of a guess. Moving the copies by 10 turns
            // positions 0 and 1 into 10 and 11 and avoids a clash.
            QVERIFY(writer.exec(QStringLiteral("INSERT INTO guesses SELECT game, position + 10, "
                                               "letter, attempts FROM guesses")));
            // In WAL mode the new version number goes to the journal while the main file still
            // holds the old one. A check of the main file's header alone would miss it.
            if (kind == "pending-newer")
                QVERIFY(writer.exec(QStringLiteral("PRAGMA user_version = 99")));
            // Both files are copied while the writer is open. Its closing would move the journal
            // into the file and delete it, so the copies are what a killed program leaves behind.
            QVERIFY(QFile::copy(path, copy));
            QVERIFY(QFile::copy(journal, copy + QStringLiteral("-wal")));
        }
        // The original has to go first, since QFile::rename() does not overwrite an existing file.
        // The copy then takes its name, and the journal must follow it because SQLite finds the
        // journal by the name of the file.
        QFile::remove(path);
        QVERIFY(QFile::rename(copy, path));
        QVERIFY(QFile::rename(copy + QStringLiteral("-wal"), journal));
        QVERIFY(QFileInfo(journal).size() > 0);
        if (kind == "pending-journal") {
            QByteArray bytes = fileBytes(path);
            // Cuts into the last page of the main file and leaves the journal whole, so the damage
            // has to be noticed in spite of a good journal.
            writeFile(path, bytes.left(bytes.size() - 1000));
        }
    } else {
        makeRecord(path);
        QByteArray bytes = fileBytes(path);
        // The damage below needs pages after the first one. A record of at least four pages of
        // 4096 bytes makes sure that those cases do spoil something.
        QVERIFY(bytes.size() >= 4 * 4096);
        const qsizetype pages = bytes.size() / 4096;
        if (kind == "newer") {
            RawConnection raw(path);
            QVERIFY(raw.exec(QStringLiteral("PRAGMA user_version = 99")));
        } else if (kind == "damaged-schema") {
            // Garbage over the schema table's cells at the end of page 1.
            bytes.replace(4096 - 600, 600, QByteArray(600, '\xff'));
            writeFile(path, bytes);
        } else if (kind == "damaged-table") {
            // Garbage over every page but the first: the tables' b-trees.
            for (qsizetype page = 1; page < pages; ++page)
                bytes.replace(page * 4096, 64, QByteArray(64, '\xee'));
            writeFile(path, bytes);
        } else if (kind == "truncated") {
            // 960 is no multiple of the page size, so the file ends in the middle of a page.
            writeFile(path, bytes.left(bytes.size() - 960));
        } else if (kind == "truncated-page") {
            // Takes off one whole page. The size is still a multiple of 4096, so a check for
            // broken pages by size would not notice the loss.
            writeFile(path, bytes.left(bytes.size() - 4096));
        } else if (kind == "zeroed-page" || kind == "random-page") {
            QByteArray page(4096, '\0');
            if (kind == "random-page") {
                // A fixed start value gives the same "random" page on each run, so a failure can
                // be repeated. The arithmetic wraps at 32 bits, and the top byte is taken because
                // the low bits of such a generator repeat quickly.
                quint32 x = 12345;
                for (char &c : page) {
                    x = x * 1103515245u + 12345u;
                    c = static_cast<char>(x >> 24);
                }
            }
            // Replaces the last page and keeps the size, so the damage lies in the content alone.
            bytes.replace((pages - 1) * 4096, 4096, page);
            writeFile(path, bytes);
        }
    }
    const QByteArray before = fileBytes(path);
    const QByteArray journalBefore = fileBytes(journal);
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

    // Refused on opening, for reading as for writing, before anything is
    // read from it or written to it.
    for (const auto mode : {Store::Mode::ReadWrite, Store::Mode::ReadOnly}) {
        Store store(path, {mode, 5000});
        const auto opened = store.open();
        QVERIFY(!opened);
        QCOMPARE(int(opened.failure()), failure);
        QVERIFY2(opened.message().contains(path), qPrintable(opened.message()));
        QVERIFY(!store.recordGuess(GameStart{}, 0, QStringLiteral("Α"), 1));
        QVERIFY(!store.gameCounts());
        // Closed before the bytes are compared, so that a write made on closing would be caught as
        // well. The calls just above show that a refused store stays refused and does not start a
        // new record.
        store.close();
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(fileBytes(journal), journalBefore);
    }
    QStringList filesAfter = QDir(dir.path()).entryList(QDir::Files);
    // Reading a pending journal needs its index beside it (shared memory,
    // not data).
    filesAfter.removeAll(QStringLiteral("velmora.sqlite-shm"));
    QCOMPARE(filesAfter, filesBefore);
}

void StoreTest::folderThatCannotBeCreated()
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("data"));
    writeFile(blocker, "a file where the folder should be");
    // "data" is an ordinary file, so a folder below it cannot be made, whatever the user's rights
    // are. The file in the way must keep its content.
    Store store(dir.filePath(QStringLiteral("data/velmora/velmora.sqlite")));
    const auto opened = store.open();
    QVERIFY(!opened);
    QCOMPARE(opened.failure(), Failure::FolderUnusable);
    QVERIFY(opened.message().contains(QStringLiteral("cannot be created")));
    QCOMPARE(fileBytes(blocker), QByteArray("a file where the folder should be"));
}

// Three cases of missing rights, each with its own failure: a folder that may not be written, a
// file that may only be read, and a file that may not even be read.
void StoreTest::readOnlyFileOrFolder()
{
    // Permissions do not bind the superuser: the checks run in a copy of
    // this test without its privileges.
    if (geteuid() == 0) {
        QString output;
        QVERIFY2(runUnprivileged(QStringLiteral("readOnlyFileOrFolder"), &output),
                 qPrintable(output));
        return;
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    // Listing and entering stay allowed while creating files does not. The right to write is given
    // back further down so that the temporary folder can be cleared away.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    Store inFolder(folder + QStringLiteral("/velmora.sqlite"));
    const auto folderOpened = inFolder.open();
    QVERIFY(!folderOpened);
    QCOMPARE(folderOpened.failure(), Failure::FolderUnusable);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A record that may only be read: refused for writing, read with read
    // permission alone, and no journal files are left beside it.
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    makeRecord(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = fileBytes(path);
    Store store(path);
    const auto opened = store.open();
    QVERIFY(!opened);
    QCOMPARE(opened.failure(), Failure::ReadOnly);
    QVERIFY2(opened.message().contains(QStringLiteral("cannot be written")),
             qPrintable(opened.message()));
    {
        // Reading a WAL database usually creates files beside it. The list of files after this
        // block shows that this look left none.
        Store reader(path, {Store::Mode::ReadOnly, 5000});
        const auto opened = reader.open();
        QVERIFY2(opened, qPrintable(opened.message()));
        const auto games = reader.gameCounts();
        QVERIFY(games);
        QCOMPARE(games->size(), std::size_t{1});
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"velmora.sqlite"});
    QCOMPARE(fileBytes(path), before);

    // One that may not even be read: the system's reason, for either use.
    QFile::setPermissions(path, QFile::Permissions());
    for (const auto mode : {Store::Mode::ReadOnly, Store::Mode::ReadWrite}) {
        Store unreadable(path, {mode, 5000});
        const auto opened = unreadable.open();
        QVERIFY(!opened);
        QCOMPARE(opened.failure(), Failure::Unreadable);
        QVERIFY2(opened.message().endsWith(QStringLiteral("cannot be read: permission denied")),
                 qPrintable(opened.message()));
    }
    // The right to read is given back so that the test itself can compare the bytes; without it
    // fileBytes() would return its marker.
    QFile::setPermissions(path, QFile::ReadOwner);
    QCOMPARE(fileBytes(path), before);
}

// Two halves: a lock kept longer than the store's 200 ms, which must end in Locked with nothing
// written, and a lock let go within 5 seconds, which must be waited out.
void StoreTest::lockedLongerThanTheTimeout()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    makeRecord(path);
    {
        Store store(path);
        QVERIFY(store.open()); // leaves the file in WAL mode, as played
    }
    const QByteArray before = fileBytes(path);
    RawConnection other(path);
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    Store store(path, {Store::Mode::ReadWrite, 200});
    // The lock may be met on opening or at the first write, and either will do. The write is tried
    // only if opening worked, so `written` holds the first refusal.
    auto written = store.open();
    if (written)
        written = store.recordGuess(
                game(QStringLiteral("c"), 0, QStringLiteral("2024-05-05T05:05:05.000Z")), 0,
                QStringLiteral("Α"), 1);
    QVERIFY(!written);
    QCOMPARE(written.failure(), Failure::Locked);
    QVERIFY(written.message().contains(QStringLiteral("locked by another program")));
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(fileBytes(path), before);

    // A lock released within the timeout is waited for: the holder lets go
    // only after the write has begun, so a write that succeeds has waited.
    std::promise<void> locked;
    // Two signals order the threads: `locked` tells this thread that the lock is held, and
    // `writing` tells the holder that the write is about to begin. Without the first, the write
    // could come before the lock.
    std::promise<void> writing;
    std::atomic<bool> released = false;
    // The connection is made inside the thread because Qt allows a connection to be used only in
    // the thread that created it.
    std::thread holder([&] {
        RawConnection mine(path);
        mine.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        locked.set_value();
        writing.get_future().wait();
        // Gives the write time to meet the lock rather than race past it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Set before the rollback: as soon as the lock is gone the other thread may finish its
        // write and read this flag. Set afterwards, a write that did wait could still see false.
        released = true;
        mine.exec(QStringLiteral("ROLLBACK"));
    });
    locked.get_future().wait();
    Store patient(path, {Store::Mode::ReadWrite, 5000});
    writing.set_value();
    const auto waited = patient.recordGuess(
            game(QStringLiteral("c"), 0, QStringLiteral("2024-05-05T05:05:05.000Z")), 0,
            QStringLiteral("Α"), 1);
    // Read before the join, after which the flag would be true in any case. The join in turn comes
    // before the checks, since a failed check returns from the test and destroying a running
    // std::thread ends the program.
    const bool releasedFirst = released;
    holder.join();
    QVERIFY2(waited, qPrintable(waited.message()));
    QVERIFY(releasedFirst);
}

void StoreTest::fullDiskKeepsWhatWasCommitted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    Store store(path);
    QVERIFY(store.open());
    const GameStart g = game(QStringLiteral("d"), 0, QStringLiteral("2024-06-06T06:06:06.000Z"));
    // One letter is written before the limit is set. It must survive, and it gives the journal a
    // size from which the limit is taken.
    QVERIFY(store.recordGuess(g, 0, QStringLiteral("Α"), 2));

    // No file of this process may grow past its present size: a full disk
    // as SQLite sees it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Going past a file-size limit raises SIGXFSZ, which kills the process by default. With the
    // signal ignored, the write fails with an error that SQLite can report.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the soft one
    // again afterwards.
    limit.rlim_cur = static_cast<rlim_t>(QFileInfo(path + QStringLiteral("-wal")).size());
    setrlimit(RLIMIT_FSIZE, &limit);
    store::Result<> written;
    int position = 1;
    // A new Result counts as success, so the loop starts, and it ends at the first refusal. The
    // long strings bring that on soon, and the bound of 2000 stops the loop if no refusal comes.
    for (; written && position < 2000; ++position)
        written = store.recordGuess(g, position, QString(2000, QChar(u'Α')), 1);
    // Limit and signal are restored before the first check, because a failed check returns from
    // the function and would leave the later tests under the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    QVERIFY(!written);
    // A file-size limit is refused as an I/O error, no room on the disk as
    // a full disk; both say what may be wrong.
    QVERIFY2(written.failure() == Failure::DiskFull || written.failure() == Failure::InputOutput,
             qPrintable(written.message()));
    store.close();

    Store reader(path, {Store::Mode::ReadOnly, 5000});
    int rows = 0;
    const auto read = reader.forEachGuess([&](const ExportRow &) { ++rows; });
    QVERIFY2(read, qPrintable(read.message()));
    // The loop adds one to the position after the refused write too. If the write at 5 fails,
    // position is 6: positions 1 to 4 were written, and with the first letter at 0 that makes 5
    // rows, which is 6 - 2 + 1.
    QCOMPARE(rows, position - 2 + 1);
}

void StoreTest::fullDiskForRealWaitsUntilThereIsRoom()
{
    // A disk of 256 KiB of its own, most of it taken by another file.
    const SmallDisk mountPoint(QStringLiteral("256k"));
    if (!mountPoint.mounted())
        QFAIL(qPrintable(mountPoint.error()));
    const QString path = mountPoint.filePath(QStringLiteral("velmora.sqlite"));
    const QString fillerPath = mountPoint.filePath(QStringLiteral("filler"));
    {
        QFile filler(fillerPath);
        QVERIFY(filler.open(QIODevice::WriteOnly));
        QCOMPARE(filler.write(QByteArray(150 * 1024, 'x')), qint64(150 * 1024));
    }

    QStringList errors;
    Recorder recorder(directStores(), path, QStringLiteral("d"),
                      [&](const QString &message) { errors << message; });
    const QString big(1500, QChar(u'Α')); // a letter no window makes, to fill the disk fast
    int position = 0;
    // The flush has each letter tried before the next is handed over, and processEvents() lets the
    // recorder's messages reach this thread. The bound of 200 ends the loop if the disk does not
    // fill.
    while (!recorder.isWaiting() && position < 200) {
        recorder.recordGuess(position++, big, 1);
        recorder.flush();
        QCoreApplication::processEvents();
    }
    // Told once the letters have waited a moment, not at the first refusal.
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
    QVERIFY2(errors[0].contains(QStringLiteral("The disk holding %1 is full").arg(path)),
             qPrintable(errors[0]));
    QVERIFY(recorder.isWaiting());
    // One more letter is handed over while others wait. It has to queue behind them, so it must
    // come out last with the highest position.
    recorder.letterSolved({position++, U'Ω', 2});

    // Room again: every letter is written, in order.
    QVERIFY(QFile::remove(fillerPath));
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.isWaiting(), 10000);
    QVERIFY(recorder.flush());
    QTRY_COMPARE(errors.size(), 2);
    QVERIFY2(errors[1].startsWith(QStringLiteral("Recording again;")), qPrintable(errors[1]));
    const QStringList letters = lettersOf(path);
    // `position` is one past the last letter handed over, so it is also their number. Entry i must
    // begin with position i, which rules out gaps, repeats and changes of order.
    QCOMPARE(letters.size(), qsizetype(position));
    for (int i = 0; i < position; ++i)
        QVERIFY(letters[i].startsWith(QString::number(i) + u' '));
    QCOMPARE(letters.last(), QStringLiteral("%1 Ω 2").arg(position - 1));
}

// Letters in two games go to a file that is no record. The failure is told once, not per letter or
// per game, and the file keeps its bytes.
void StoreTest::recorderReportsOnceAndPlayGoesOn()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    writeFile(path, "not a database");
    QStringList errors;
    Recorder recorder(directStores(), path, QStringLiteral("e"),
                      [&](const QString &message) { errors << message; });
    recorder.letterSolved({0, U'Α', 1});
    recorder.letterSolved({1, U'Ν', 1});
    recorder.gameStarted({PlayText::builtIn(0)});
    recorder.letterSolved({0, U'Α', 1});
    // Waits until the letters handed over have been dealt with, so that the one message is there
    // for the checks that follow.
    recorder.flush();
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].contains(path));
    QVERIFY(errors[0].contains(QStringLiteral("not a Velmora record of play")));
    QVERIFY(!recorder.isRecording());
    QVERIFY(!recorder.withStore([](Record &) {}));
    // Being refused by withStore() is answered by its return value and adds no message.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(fileBytes(path), QByteArray("not a database"));
}

void StoreTest::recorderWhoseStoreCannotBeMadeReportsOnceAndPlayGoesOn()
{
    // As when the program's record module cannot be loaded.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    // Atomic, because the maker may be called on the recorder's own thread while the test reads
    // the number here.
    std::atomic<int> tries = 0;
    const StoreMaker cannotMake = [&](const QString &, const Store::Options &, QString *whyNot) {
        ++tries;
        *whyNot = QStringLiteral("the record module cannot be loaded: gone");
        // No store together with a reason in *whyNot is how a maker reports failure; the reason
        // must turn up in the message to the player.
        return std::unique_ptr<Store>();
    };
    QStringList errors;
    QStringList atClose;
    {
        Recorder recorder(cannotMake, path, QStringLiteral("e"),
                          [&](const QString &message) { errors << message; });
        recorder.setCloseReporter([&](const QString &line) { atClose << line; });
        QCOMPARE(tries.load(), 0); // nothing made before it is needed
        // A look that fails gives an empty answer. It raises no message of its own: the single one
        // counted further down belongs to the record.
        QCOMPARE(playCounts(recorder), std::nullopt);
        recorder.letterSolved({0, U'Α', 1});
        recorder.letterSolved({1, U'Ν', 1});
        QVERIFY(!recorder.flush());
        QCoreApplication::processEvents();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("the record module cannot be loaded: gone")),
                 qPrintable(errors[0]));
        QVERIFY(!recorder.isRecording());
        QVERIFY(!recorder.withStore([](Record &) {}));
        recorder.letterSolved({2, U'Τ', 1});
        recorder.gameFinished();
        QVERIFY(!recorder.flush());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(tries.load(), 2); // the look above, then the record once
    }
    // The failure was already told during play, so closing does not report the unwritten letters
    // again.
    QCOMPARE(atClose, QStringList());
    QVERIFY(!QFile::exists(path));
}

void StoreTest::recorderOutcomes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    QStringList errors;
    {
        Recorder recorder(directStores(), path, QStringLiteral("f"),
                          [&](const QString &message) { errors << message; });
        int clock = 0;
        // Each reading of the clock moves it on by one second, so the start times show which games
        // took one. `clock` is captured by reference and has to outlive its use by the recorder.
        recorder.setClock(
                [&] { return QDateTime(QDate(2024, 7, 1), QTime(12, 0, clock++), Qt::UTC); });
        // Reset with letters solved; reset with none (no row); finished and
        // then played again; closed.
        recorder.gameStarted({PlayText::builtIn(0)});
        recorder.letterSolved({0, U'Α', 2});
        recorder.gameStarted({PlayText::builtIn(0)});
        recorder.gameStarted({PlayText::builtIn(1)});
        recorder.letterSolved({0, U'Η', 1});
        recorder.gameFinished();
        recorder.gameStarted({PlayText::builtIn(2)});
        recorder.letterSolved({0, U'Φ', 5});
        recorder.gameClosed();
    }
    QVERIFY(errors.isEmpty());
    RawConnection raw(path);
    QStringList seen;
    Store store(path, {Store::Mode::ReadOnly, 5000});
    QVERIFY(store.forEachGuess([&](const ExportRow &row) {
        seen << QStringLiteral("%1 %2 %3")
                        .arg(row.textIndex)
                        .arg(row.started.toString(Qt::ISODate), row.player);
    }));
    // Four games were started, at seconds 0 to 3. The one at second 1 had no letters and left no
    // row, so the times jump from 0 to 2.
    QCOMPARE(seen, QStringList({"0 2024-07-01T12:00:00Z f", "1 2024-07-01T12:00:02Z f",
                                "2 2024-07-01T12:00:03Z f"}));
    // The inner query sorts by start before the outcomes are joined. The finished game stays
    // "finished" although another game was started after it.
    QCOMPARE(raw.value(QStringLiteral("SELECT group_concat(outcome, ' ') FROM (SELECT outcome FROM "
                                      "games ORDER BY started)"))
                     .toString(),
             QStringLiteral("reset finished closed"));
}

void StoreTest::csvQuotesWhatNeedsIt()
{
    ExportRow row;
    row.game = QUuid::fromString(QStringLiteral("{12345678-1234-5678-9abc-123456789abc}"));
    // A comma, double quotes and a line break in one name. The field must be put in quotes with
    // the inner quotes doubled, while the line break stays as it is.
    row.player = QStringLiteral("O'Brien, \"Bo\"\nline");
    row.started = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    row.textIndex = 2;
    row.passage = QStringLiteral("abc");
    row.position = 0;
    row.letter = QStringLiteral("Ω");
    row.attempts = 7;
    QCOMPARE(csvLine(row), QStringLiteral("12345678-1234-5678-9abc-123456789abc,"
                                          "\"O'Brien, \"\"Bo\"\"\nline\",2024-01-02T03:04:05.006Z,"
                                          "2,abc,0,Ω,7,\r\n"));
    row.ended = QStringLiteral("reset");
    QVERIFY(csvLine(row).endsWith(QStringLiteral(",7,reset\r\n")));
    // A passage of the player's has no built-in index.
    row.textIndex = -1;
    // The index -1 becomes an empty field, seen as two commas in a row, so the later columns keep
    // their places.
    QVERIFY(csvLine(row).contains(QStringLiteral(".006Z,,abc,0,")));
    QCOMPARE(csvHeader(),
             QStringLiteral("game,player,started,text,passage,position,letter,attempts,ended\r\n"));
}

// Recording hands letters to a thread of the recorder's own, so a lock held elsewhere must not
// slow the caller. The letters get written once the lock is gone.
void StoreTest::recorderDoesNotHoldUpPlayWhileAnotherProgramHasTheLock()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    QStringList errors;
    Recorder recorder(directStores(), path, QStringLiteral("g"),
                      [&](const QString &message) { errors << message; });
    // Opened before the lock is taken, so that the record and its tables exist for the other
    // connection and the lock is met by the letters alone.
    recorder.open();
    RawConnection other(path);
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    // Handed over while the other program writes: these calls return at
    // once, where a commit on this thread would wait for the lock.
    recorder.letterSolved({0, U'Α', 3});
    recorder.letterSolved({1, U'Ν', 1});
    recorder.gameClosed();
    QCOMPARE(other.value(QStringLiteral("SELECT count(*) FROM guesses")).toInt(), 0);
    QVERIFY(other.exec(QStringLiteral("COMMIT")));

    // Waits for the handed-over letters to be written, which can happen now that the lock is gone.
    // Without it, the queries below could run too early.
    recorder.flush();
    QVERIFY(errors.isEmpty());
    QCOMPARE(other.value(QStringLiteral("SELECT group_concat(letter || attempts, ' ') FROM "
                                        "(SELECT letter, attempts FROM guesses ORDER BY position)"))
                     .toString(),
             QStringLiteral("Α3 Ν1"));
    QCOMPARE(other.value(QStringLiteral("SELECT outcome FROM games")).toString(),
             QStringLiteral("closed"));
}

void StoreTest::lockHeldPastTheBusyTimeoutKeepsEveryLetterInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    QStringList errors;
    Recorder recorder(storesWaiting(200), path, QStringLiteral("h"),
                      [&](const QString &message) { errors << message; });
    recorder.open();
    QStringList expected;
    int position = 0;
    // Hands over the next letters and notes what must be read back. Position 4, for example, gives
    // the fifth letter, Ε, with 5 presses and the entry "4 Ε 5". The position runs on between
    // calls.
    const auto play = [&](int letters) {
        for (int i = 0; i < letters; ++i, ++position) {
            const QString letter = QString(QChar(u'Α' + position % 20));
            recorder.recordGuess(position, letter, 1 + position % 25);
            expected << QStringLiteral("%1 %2 %3").arg(position).arg(letter).arg(1 + position % 25);
        }
    };
    play(2);
    QVERIFY(recorder.flush());

    OtherProgramLock lock(path);
    QVERIFY2(lock.held(), qPrintable(lock.error()));
    play(3);
    // Told once, while the letters wait; more letters wait behind them.
    QTRY_COMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("locked by another program")),
             qPrintable(errors[0]));
    QVERIFY(recorder.isWaiting());
    QVERIFY(recorder.isRecording());
    // Several more tries, each past the busy timeout, told of no more.
    const int tried = recorder.triesFailed();
    play(3);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.triesFailed() >= tried + 3, 30000);
    QCOMPARE(errors.size(), 1);
    // Readers are not blocked by a writer's lock in WAL mode, so the record can be read now. It
    // holds the two letters flushed before the lock and none of the waiting ones.
    QCOMPARE(lettersOf(path), expected.mid(0, 2));

    lock.release();
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.isWaiting(), 10000);
    QTRY_COMPARE(errors.size(), 2);
    // Three letters from the call that met the lock and three handed over while waiting make the 6
    // caught up. The two written before do not count.
    QVERIFY2(errors[1].startsWith(QStringLiteral("Recording again; 6 letters caught up")),
             qPrintable(errors[1]));
    play(2);
    recorder.gameClosed();
    QVERIFY(recorder.flush());
    QCOMPARE(errors.size(), 2);
    // As if there had been no lock: every letter once, in order, and the
    // game's row and outcome.
    QCOMPARE(lettersOf(path), expected);
    RawConnection raw(path);
    QCOMPARE(raw.value(QStringLiteral("SELECT group_concat(outcome) FROM games")).toString(),
             QStringLiteral("closed"));
}

// At the start only the games played are read, through a look that writes
// nothing beside the file and leaves its whole check to the first letter:
// that is when a damaged record is told, and its bytes stay as they were.
void StoreTest::playCountsAtTheStartLeaveOpeningTheRecordToTheFirstLetter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    makeRecord(path);
    QStringList errors;
    {
        Recorder recorder(directStores(), path, QStringLiteral("anna"),
                          [&](const QString &message) { errors << message; });
        const auto played = playCounts(recorder);
        QVERIFY(played);
        QCOMPARE(played->size(), std::size_t{1});
        QCOMPARE(played->begin()->second, 1);
        // The look for the play counts has left no journal or index beside the record.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"velmora.sqlite"});
        recorder.recordGuess(0, QStringLiteral("Α"), 1);
        QVERIFY(recorder.flush());
        // The journal appears with the first letter, which shows that the record is opened for
        // writing at that point and not before.
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
    }
    QCOMPARE(errors, QStringList());

    // Garbage over the first cell pointer of every page but the first:
    // the first letter finds it.
    QByteArray bytes = fileBytes(path);
    for (qsizetype page = 1; page < bytes.size() / 4096; ++page)
        bytes.replace(page * 4096 + 8, 1, QByteArray(1, '\xee'));
    writeFile(path, bytes);
    Recorder recorder(directStores(), path, QStringLiteral("anna"),
                      [&](const QString &message) { errors << message; });
    // The counts themselves do not matter here, only that looking at a damaged record raises no
    // message.
    playCounts(recorder);
    QCOMPARE(errors, QStringList());
    recorder.recordGuess(0, QStringLiteral("Α"), 1);
    QVERIFY(!recorder.flush());
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("damaged")), qPrintable(errors[0]));
    // The refused letter must not have changed the damaged file, so whatever can still be read
    // from it is kept.
    QCOMPARE(fileBytes(path), bytes);
}

void StoreTest::closingDuringALockWaitsThenCountsWhatIsLeft_data()
{
    QTest::addColumn<int>("lockSeconds");
    QTest::addColumn<int>("closingWaitMs");
    QTest::addColumn<bool>("written");
    // Times are far apart on purpose: a lock of 2 seconds against a closing wait of 20 in this
    // row, and 120 seconds against 0.8 in the next. A slow machine cannot turn one case into the
    // other.
    QTest::newRow("lock released while closing") << 2 << 20000 << true;
    QTest::newRow("lock held past the closing wait") << 120 << 800 << false;
}

// Closes the recorder while letters wait for a lock. Either they are written within the closing
// wait, or the close reporter is told how many were lost and why.
void StoreTest::closingDuringALockWaitsThenCountsWhatIsLeft()
{
    QFETCH(int, lockSeconds);
    QFETCH(int, closingWaitMs);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    QStringList errors;
    QStringList atClose;
    // The error box is modal: an event loop of its own runs while it shows.
    const auto box = [&](const QString &message) {
        errors << message;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // Held by a pointer so that reset() below runs the destructor at a chosen moment, with the
    // lock, the lists and the reporters still alive.
    auto recorder = std::make_unique<Recorder>(storesWaiting(200), path, QStringLiteral("c"), box);
    recorder->setClosingWait(std::chrono::milliseconds(closingWaitMs));
    recorder->setCloseReporter([&](const QString &line) { atClose << line; });
    recorder->open();
    OtherProgramLock lock(path, lockSeconds);
    QVERIFY2(lock.held(), qPrintable(lock.error()));
    recorder->gameStarted({PlayText::builtIn(1)});
    recorder->letterSolved({0, U'Η', 2});
    recorder->letterSolved({1, U' ', 1});
    // Waits for the message, so that the recorder is known to be held up by the lock before it is
    // closed. The letter after it joins those already waiting.
    QTRY_COMPARE(errors.size(), 1);
    recorder->letterSolved({2, U'Ν', 4});
    recorder->gameClosed();
    recorder.reset();
    QCOMPARE(errors.size(), 1); // nothing shown while closing
    if (written) {
        QCOMPARE(atClose, QStringList());
        // The middle entry is position 1, a space as its letter and 1 press, hence the three
        // spaces in a row.
        QCOMPARE(lettersOf(path), QStringList({"0 Η 2", "1   1", "2 Ν 4"}));
    } else {
        // One line for all that is left: the three letters are counted, while the start and the
        // end of the game are not.
        QCOMPARE(atClose.size(), 1);
        QVERIFY2(atClose[0].contains(
                         QStringLiteral("3 solved letters could not be written to %1").arg(path)),
                 qPrintable(atClose[0]));
        QVERIFY2(atClose[0].contains(QStringLiteral("locked by another program")),
                 qPrintable(atClose[0]));
        lock.release();
        // Read after the lock is released, so the empty list shows that the letters were not
        // written, rather than that they could not be read.
        QCOMPARE(lettersOf(path), QStringList());
    }
}

// However long the record waits for another program's lock in play, a try
// begun while closing waits only for the closing time that is left.
void StoreTest::closingGivesEveryLaterTryOnlyTheTimeLeft()
{
    QTemporaryDir dir;
    RecordThread thread(std::make_unique<Store>(dir.filePath(QStringLiteral("velmora.sqlite")),
                                                Store::Options{Store::Mode::ReadWrite, 60000}));
    std::vector<int> waits; // each try's wait for a lock
    // The job returns false, which tells the thread that it was not written and has to be tried
    // again. The 1 is the number of letters it stands for, and unwritten() gives it back after the
    // stop.
    thread.post(
            [&](Record &store) {
                // The cast holds because the thread was given a Store above. The list is filled on
                // the thread and read here only after stop().
                waits.push_back(static_cast<Store &>(store).busyTimeout());
                return false;
            },
            1);
    thread.start();
    // The first try must be over before the stop, so that it ran with the full 60000 ms of play
    // and the later ones fall into the closing time.
    QTRY_VERIFY(thread.stalled());
    thread.stop(std::chrono::milliseconds(300));
    QCOMPARE(thread.unwritten(), 1);
    // The first try and at least one more made while closing; with fewer, the loop below would
    // have nothing to check. The later waits may be at most the 300 ms given to stop().
    QVERIFY(waits.size() >= 2);
    QCOMPARE(waits.front(), 60000);
    for (std::size_t i = 1; i < waits.size(); ++i)
        QVERIFY2(waits[i] <= 300, qPrintable(QString::number(waits[i])));
}

// Runs the tests with a QCoreApplication, which gives them the event loop and timers they need
// without a display.
QTEST_GUILESS_MAIN(StoreTest)
#include "store_test.moc"
