#pragma once

#include "record.h"

class QSqlError;

namespace velmora::store {

// The local record of play: one SQLite file, reached through Qt SQL.
//
// Schema (PRAGMA user_version 6, PRAGMA application_id kApplicationId):
//   games(id INTEGER PRIMARY KEY, uuid TEXT UNIQUE, player TEXT,
//         started TEXT (ISO 8601 UTC with milliseconds), text_index INTEGER
//         (NULL for a passage of the player's), outcome TEXT: playing |
//         finished | reset | closed,
//         press_counts BLOB: written with the outcome when the game ends,
//           25 little-endian 32-bit counts of its letters by press, k = 1..25,
//           so that the statistics read one row per game; NULL while the
//           game is playing (or when its program was killed), and such a
//           game is counted from its guesses,
//         passage TEXT -> passages.key, passage_set TEXT: the passage
//           file's name, NULL for the built-in texts)
//   passages(key TEXT PRIMARY KEY: textKey() of the text, text TEXT): every
//           text played, once; the built-in texts are there from the start.
//   guesses(game -> games.id, position INTEGER from 0, letter TEXT,
//           attempts INTEGER 1..25), PRIMARY KEY (game, position)
//   bet_games(id INTEGER PRIMARY KEY, uuid TEXT UNIQUE, player, started,
//         text_index, passage -> passages.key, passage_set, outcome: as in
//         games): the games of the betting game, apart from the guessing
//         games so that nothing counted from guesses ever meets them
//   bets(game -> bet_games.id, position INTEGER from 0, letter TEXT, chips
//         TEXT: 25 comma-separated counts, one per symbol of kAlphabet, from
//         which the shares follow (sharesOf()), share REAL: the true
//         letter's), PRIMARY KEY (game, position)
// Version 2 added the passages table and the passage columns of games;
// version 3 adds to games uploaded_through (the highest position the shared
// server has confirmed, -1 for none) and uploaded_outcome (the outcome it
// holds; NULL before the game's row was sent); version 4 adds
// upload_refused (why the server refused the game as malformed; NULL for a
// game that goes or went to the server): such a game is never offered
// again; and uploaded_by (the server's login that first sent the game);
// version 5 adds bet_games and bets; version 6 adds to bet_games the
// columns of version 3 and 4 (uploaded_through, uploaded_outcome,
// upload_refused, uploaded_by), so that bets go to the server as guesses do.
// Each migration (storemigrations.cpp, kMigrations) takes the schema from version i to
// i + 1 in one transaction. Migrations only go forward; a file of a newer
// version is refused and left as it is.
//
// The file is opened with a WAL journal and synchronous=NORMAL, and every
// write is its own transaction begun IMMEDIATE, so that several programs
// can record into one file at once and a killed program loses no committed
// guess. A lock held by another program is waited for up to the busy
// timeout.
//
// Nothing here ever truncates, overwrites or deletes a file it did not
// create: a file that is not an SQLite database (its header is checked
// before SQLite may write to it), an SQLite database of another program, a
// damaged one or a newer one is refused with a message and left unchanged.
//
// An existing file is looked at before anything is read from it or written
// to it: its size must be a whole number of pages and, with no journal
// pending, agree with the page count in its header; then, through a
// connection that cannot write (so that SQLite cannot fold a pending
// journal into a file that is refused), its schema and PRAGMA quick_check.
// A read-only store keeps that connection: it needs read permission alone
// and leaves no journal files of its own (a record with no journal is
// opened as immutable; one with a journal uses the journal files already
// there).
//
// A Store and its connection belong to the thread that created it.
//
// The SQLite store is in the record module (and the tests): the program
// reaches it only as a Record (record.h).
class Store final : public Record
{
public:
    static constexpr int kSchemaVersion = 6;
    // "VLMR": marks a database as this program's record of play.
    static constexpr int kApplicationId = 0x564C4D52;

    // `path` is the database file; nothing is touched until open().
    explicit Store(QString path);
    Store(QString path, Options options);
    ~Store() override;

    const QString &path() const override { return m_path; }
    void limitBusyTimeout(int ms) override;
    int busyTimeout() const { return m_options.busyTimeoutMs; }

    Result<> open() override;
    bool isOpen() const override;
    void close() override;

    Result<> recordGuess(const GameStart &game, int position, const QString &letter,
                         int attempts) override;
    Result<> setOutcome(const QUuid &game, Outcome outcome) override;

    Result<> recordBet(const GameStart &game, int position, const QString &letter,
                       const Chips &chips) override;
    Result<> setBetOutcome(const QUuid &game, Outcome outcome) override;
    Result<> forEachBet(const std::function<void(const BetRow &)> &row) override;
    Result<int> importBetGames(const std::vector<RecordedBetGame> &games) override;

    Result<std::vector<GameCounts>> gameCounts() override;
    Result<std::map<QString, std::int64_t>> playCounts(const QString &player) override;
    Result<std::map<QString, std::u32string>> playedTexts() override;
    Result<> forEachGuess(const std::function<void(const ExportRow &)> &row) override;
    Result<std::vector<GameLetters>> gameLetters() override;
    Result<> forEachGame(const std::function<void(const RecordedGame &)> &game) override;

    Result<std::vector<ImportVerdict>> importGames(const std::vector<RecordedGame> &games,
                                                   std::vector<QString> *why = nullptr) override;

    Result<UploadBacklog> uploadBacklog(int maxGuesses, const QSet<QUuid> &leaveOut = {}) override;
    Result<> markUploaded(const UploadBacklog &backlog, const QString &login = {}) override;
    Result<qint64> pendingUploadCount() override;
    Result<> setAsideUpload(const QUuid &game, const QString &reason) override;
    Result<std::vector<SetAsideGame>> setAsideUploads() override;

private:
    struct Connection;
    class Transaction;

    // Closes the connection and says why, naming the file.
    Error fail(Failure failure, const QString &detail = QString());
    Error failFromSql(const QSqlError &error, const QString &doing);
    Result<> checkExistingFile();
    Result<> checkWhole(const QByteArray &header);
    bool journalPending() const;
    Result<> checkSchema();
    Result<> checkIntegrity();
    Result<> configure();
    Result<> migrate();
    // The bets and betting games that wait for the server, at most
    // `maxBets` bets, added to `backlog`; inside the backlog's read
    // transaction. `without` leaves games out as uploadBacklog does.
    Result<> betBacklog(int maxBets, const QString &without, UploadBacklog &backlog);
    // The games of `table` (games or bet_games) whose row or outcome the
    // server lacks, and those of `lastPositions` (row id to the highest
    // position handed on), added to `backlog` by row id.
    Result<> pendingGames(const QString &table, bool betting, const QString &without,
                          const std::map<qint64, int> &lastPositions, UploadBacklog &backlog);

    QString m_path;
    Options m_options;
    std::unique_ptr<Connection> m_connection;
};

} // namespace velmora::store
