// The texts in the record of play: each text kept once under its key, the
// key of every game's text, play counts per player, and a record written
// before the texts were kept, read as it is and brought forward.
#include "csv.h"
#include "passagesets.h"
#include "store.h"
#include "velmora/texts.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::store;

namespace {

// None of the built-in texts, so a game of it must carry the text itself. The closing full stop is
// part of the text and therefore of its key.
const std::u32string kPassage = U"ΑΒΓΔΕ ΖΗΘΙΚ ΛΜΝΞΟ ΠΡΣΤΥ.";

// A file that cannot be opened gives a marker rather than empty bytes, so a file that vanished
// does not compare equal to an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Runs SQL on a file through a connection of the test's own.
class Raw
{
public:
    explicit Raw(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        db.open();
    }
    ~Raw()
    {
        // The false fetches the connection without opening it again. The handle is a temporary
        // that is gone at the end of this statement, because Qt wants no copy of a connection
        // alive when removeDatabase() drops it.
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    bool exec(const QString &sql) { return QSqlQuery(QSqlDatabase::database(kName)).exec(sql); }
    QString value(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(kName));
        if (!query.exec(sql) || !query.next())
            return QStringLiteral("<none>");
        return query.value(0).toString();
    }

private:
    static inline const QString kName = QStringLiteral("raw");
};

// The index -1 says that the text is not a built-in one, and the text then travels with the game.
// Two calls make two games, even for the same player and text.
GameStart passageGame(const QString &player, const std::u32string &text, const QString &set)
{
    GameStart game;
    game.player = player;
    game.textIndex = -1;
    game.text = text;
    game.passageSet = set;
    return game;
}

// Gives the index alone and leaves the text empty; the store finds the text and its key from the
// index. With -1 the game names no text at all, which the refusal below relies on.
GameStart builtInGame(const QString &player, int text)
{
    GameStart game;
    game.player = player;
    game.textIndex = text;
    return game;
}

} // namespace

class StorePassagesTest : public QObject
{
    Q_OBJECT

private slots:
    // Pins the key to a value computed outside the program. Keys are stored in records, so a
    // change in encoding or in the treatment of the full stop would part old records from their
    // texts. The length of 64 is 32 bytes of SHA-256 at two hex digits each.
    void keyIsTheSha256OfTheUtf8WithTheFullStop()
    {
        // printf 'ΑΒ.' | sha256sum
        QCOMPARE(
                textKey(U"ΑΒ."),
                QStringLiteral("829e7bc8d0115e05be3561c12dc54fea3b8b43edf82d2892e476470c7bc3911a"));
        QCOMPARE(textKey(fullText(0)).size(), 64);
        QVERIFY(textKey(fullText(0)) != textKey(fullText(1)));
    }

    // Records three games through one store, then looks at the tables behind its back. The inner
    // block closes the store before the raw connection changes the file.
    void textsAreKeptOnceAndEveryGameNamesItsText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.sqlite"));
        {
            Store store(path);
            const auto opened = store.open();
            QVERIFY2(opened, qPrintable(opened.message()));
            const GameStart a
                    = passageGame(QStringLiteral("anna"), kPassage, QStringLiteral("p.txt"));
            const GameStart b
                    = passageGame(QStringLiteral("bob"), kPassage, QStringLiteral("p.txt"));
            const GameStart c = builtInGame(QStringLiteral("anna"), 2);
            QVERIFY(store.recordGuess(a, 0, QStringLiteral("Α"), 1));
            QVERIFY(store.recordGuess(a, 1, QStringLiteral("Β"), 2));
            QVERIFY(store.recordGuess(b, 0, QStringLiteral("Α"), 3));
            QVERIFY(store.recordGuess(c, 0, QStringLiteral("Φ"), 1));
            // A game naming neither a text nor a built-in index is refused.
            QVERIFY(!store.recordGuess(builtInGame(QStringLiteral("x"), -1), 0, "Α", 1));

            // Play counts are per game, not per letter: anna's passage has two guesses yet counts
            // 1, and bob's game of the same passage is left out.
            const auto counts = store.playCounts(QStringLiteral("anna"));
            QVERIFY(counts);
            QCOMPARE(*counts, (std::map<QString, std::int64_t>{{textKey(kPassage), 1},
                                                               {textKey(fullText(2)), 1}}));
            const auto games = store.gameCounts();
            QVERIFY(games);
            // Three games fall into two sets: the built-in game under the empty name, and the two
            // of p.txt. Those two share one passage, so there are two distinct passages and not
            // three.
            const PassageSets sets = groupByPassageSet(*games);
            QCOMPARE(sets.distinctPassages, std::size_t{2});
            QCOMPARE(sets.sets.size(), std::size_t{2});
            QCOMPARE(sets.sets[0].name, QString()); // the built-in texts first
            QCOMPARE(sets.sets[0].games.size(), std::size_t{1});
            QCOMPARE(sets.sets[1].name, QStringLiteral("p.txt"));
            QCOMPARE(sets.sets[1].games.size(), std::size_t{2});
            QCOMPARE(sets.sets[1].passages, std::set<QString>{textKey(kPassage)});
        }
        Raw raw(path);
        // The three built-in texts and the one passage, each once.
        QCOMPARE(raw.value(QStringLiteral("SELECT count(*) FROM passages")), QStringLiteral("4"));
        QCOMPARE(raw.value(QStringLiteral("SELECT text FROM passages WHERE key = '%1'")
                                   .arg(textKey(kPassage))),
                 QString::fromStdU32String(kPassage));
        QCOMPARE(raw.value(QStringLiteral("SELECT count(*) FROM games WHERE text_index IS NULL"
                                          " AND passage_set = 'p.txt'")),
                 QStringLiteral("2"));

        // The texts as played, for the machine to score whole; one whose
        // key does not match it (a damaged record) is left out.
        QVERIFY(raw.exec(QStringLiteral("UPDATE passages SET text = 'ΑΒ.' WHERE key = '%1'")
                                 .arg(textKey(fullText(0)))));
        // Text 0 no longer hashes to its key and must be missing from the result. Text 1 is
        // expected although no game above used it, since it is kept in the table with the others.
        Store store(path, {Store::Mode::ReadOnly, 5000});
        const auto texts = store.playedTexts();
        QVERIFY2(texts, qPrintable(texts.message()));
        QCOMPARE(*texts, (std::map<QString, std::u32string>{{textKey(kPassage), kPassage},
                                                            {textKey(fullText(1)), fullText(1)},
                                                            {textKey(fullText(2)), fullText(2)}}));
    }

    // Builds a version 1 file by hand, without a passages table or a passage column. It is first
    // read in read-only mode, which must not touch a byte, and then opened for writing, which
    // upgrades it.
    void aRecordFromBeforeTheTextsIsReadAsItIsThenBroughtForward()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite"));
        {
            Raw raw(path);
            for (const char *sql : {
                         "CREATE TABLE games (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE,"
                         " player TEXT NOT NULL, started TEXT NOT NULL, text_index INTEGER,"
                         " outcome TEXT NOT NULL DEFAULT 'playing', press_counts BLOB)",
                         "CREATE TABLE guesses (game INTEGER NOT NULL REFERENCES games (id),"
                         " position INTEGER NOT NULL, letter TEXT NOT NULL,"
                         " attempts INTEGER NOT NULL, PRIMARY KEY (game, position)) WITHOUT ROWID",
                         // A game still playing: counted from its guesses.
                         "INSERT INTO games VALUES (1, '11111111-1111-1111-1111-111111111111',"
                         " 'anna', '2024-01-01T10:00:00.000Z', 1, 'playing', NULL)",
                         "INSERT INTO guesses VALUES (1, 0, 'Η', 2)",
                         "PRAGMA application_id = 1447841106", // "VLMR"
                         "PRAGMA user_version = 1",
                 })
                QVERIFY2(raw.exec(QString::fromUtf8(sql)), sql);
        }
        // Taken after the raw connection has closed, so that later differences can come from the
        // store alone.
        const QByteArray before = fileBytes(path);

        // Read-only: the old file is read as it stands and left unchanged.
        {
            Store store(path, {Store::Mode::ReadOnly, 5000});
            QStringList lines;
            const auto read
                    = store.forEachGuess([&](const ExportRow &row) { lines << csvLine(row); });
            QVERIFY2(read, qPrintable(read.message()));
            // The old table holds no key, so the one in this line is worked out from text_index 1.
            // The last field is empty because the game is still playing.
            QCOMPARE(lines, QStringList{QStringLiteral("11111111-1111-1111-1111-111111111111,anna,"
                                                       "2024-01-01T10:00:00.000Z,1,%1,0,Η,2,\r\n")
                                                .arg(textKey(fullText(1)))});
            QCOMPARE(store.playCounts(QStringLiteral("anna"))->at(textKey(fullText(1))), 1);
            const auto games = store.gameCounts();
            QVERIFY2(games, qPrintable(games.message()));
            QCOMPARE(games->at(0).passage, textKey(fullText(1)));
            QCOMPARE(games->at(0).counts[1], 1); // one letter at the second press
            // No texts kept yet: only built-in texts were played.
            QVERIFY(store.playedTexts()->empty());
        }
        QCOMPARE(fileBytes(path), before);

        // Writable: brought forward, its game keeps its guess and names its text.
        {
            // Opening for writing is enough to upgrade the file; no guess is recorded here. The
            // block closes the store before the raw connection looks at the result.
            Store store(path);
            const auto opened = store.open();
            QVERIFY2(opened, qPrintable(opened.message()));
        }
        Raw raw(path);
        QCOMPARE(raw.value(QStringLiteral("PRAGMA user_version")),
                 QString::number(Store::kSchemaVersion));
        QCOMPARE(raw.value(QStringLiteral("SELECT passage FROM games WHERE id = 1")),
                 textKey(fullText(1)));
        QCOMPARE(raw.value(QStringLiteral("SELECT text FROM passages WHERE key = '%1'")
                                   .arg(textKey(fullText(1)))),
                 QString::fromStdU32String(fullText(1)));
        // Letter and presses joined: the one guess put in above, Η at 2 presses, must come through
        // the upgrade as Η2.
        QCOMPARE(raw.value(QStringLiteral("SELECT letter || attempts FROM guesses")),
                 QStringLiteral("Η2"));
    }
};

QTEST_MAIN(StorePassagesTest)
#include "store_passages_test.moc"
