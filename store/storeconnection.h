#pragma once

// The store's connection and its transactions, shared by the files that
// make up Store (store.cpp and the store*.cpp beside it, uploadbacklog.cpp).
#include "openrecords.h"
#include "store.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>

#include <optional>

namespace velmora::store {

// One named Qt SQL connection and the statements prepared on it; the
// statements go before the connection is removed.
struct Store::Connection
{
    QString name
            = QStringLiteral("velmora-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db;
    // Taken before the file is opened, given back after it is closed.
    std::optional<OpenRecords::Registration> registration;
    std::optional<QSqlQuery> begin;
    std::optional<QSqlQuery> commit;
    std::optional<QSqlQuery> insertPassage;
    std::optional<QSqlQuery> insertGame;
    std::optional<QSqlQuery> gameId;
    std::optional<QSqlQuery> insertGuess;
    // The game whose row the last guess went to, and that row's id.
    QUuid currentGame;
    qint64 currentGameRow = 0;
    // The same for the last bet of the betting game.
    QUuid currentBetGame;
    qint64 currentBetGameRow = 0;
    bool empty = false; // a read-only look at a database with no schema yet
    // The schema version as found; a read-only look leaves an older one as
    // it is, so the reading adapts to it.
    int version = Store::kSchemaVersion;

    // The passage columns of games; NULL in a record from before them, whose
    // games all played built-in texts. The key is ASCII: read as bytes, it
    // skips the driver's conversion to UTF-16.
    QString passageColumns(bool keyAsBytes = false) const
    {
        if (version < 2)
            return QStringLiteral("NULL, NULL");
        return keyAsBytes ? QStringLiteral("CAST(g.passage AS BLOB), g.passage_set")
                          : QStringLiteral("g.passage, g.passage_set");
    }

    void dropStatements()
    {
        begin.reset();
        commit.reset();
        insertPassage.reset();
        insertGame.reset();
        gameId.reset();
        insertGuess.reset();
    }

    ~Connection()
    {
        dropStatements();
        if (db.isValid())
            db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    bool open(const QString &path, int busyTimeoutMs)
    {
        registration.emplace(path, true);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        return db.open();
    }

    // A connection that cannot write. With a journal pending, or a
    // connection of this process that writes to the file, it reads through
    // the journal files that are there; otherwise the file is whole and is
    // read as immutable, which creates no journal files next to it (SQLite
    // would leave them behind, owned by the reader).
    bool openReadOnly(const QString &path, int busyTimeoutMs, bool journalThere)
    {
        registration.emplace(path, false);
        const bool shared = journalThere || registration->writtenHere();
        QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        url.setQuery(shared ? QStringLiteral("mode=ro") : QStringLiteral("mode=ro&immutable=1"));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db.setConnectOptions(
                QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI")
                        .arg(busyTimeoutMs));
        return db.open();
    }
};

// A game's counts by press as stored with its outcome: 25 little-endian
// 32-bit counts, k = 1..25.
inline QByteArray countsBlob(const PressCounts &counts)
{
    QByteArray blob;
    blob.reserve(static_cast<qsizetype>(counts.size()) * 4);
    for (std::int64_t c : counts) {
        const auto value = static_cast<quint32>(c);
        for (int shift = 0; shift < 32; shift += 8)
            blob.append(static_cast<char>((value >> shift) & 0xFF));
    }
    return blob;
}

// The counts of one game (its row id) from its guesses, read with `query`
// (storereading.cpp); false when the read fails, with the error in `query`.
bool countGuesses(QSqlQuery &query, qint64 game, PressCounts &counts);

// A transaction begun on the store's connection: rolled back when the guard
// goes out of scope unless commit() succeeded. A failure closes the
// connection (Store::fail), and SQLite rolls back what was open as it
// closes; the guard then has nothing left to do.
class Store::Transaction
{
public:
    explicit Transaction(const std::unique_ptr<Connection> &connection) : m_connection(connection)
    { }
    ~Transaction()
    {
        if (!m_done && m_connection)
            QSqlQuery(m_connection->db).exec(QStringLiteral("ROLLBACK"));
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Runs `commit` (a prepared COMMIT), or a COMMIT of its own; false,
    // with the error in `query`, when it fails, and the guard then rolls
    // back.
    bool commit(QSqlQuery &commit)
    {
        m_done = commit.exec();
        return m_done;
    }
    bool commit(QSqlQuery &query, const QString &sql)
    {
        m_done = query.exec(sql);
        return m_done;
    }

private:
    const std::unique_ptr<Connection> &m_connection;
    bool m_done = false;
};

} // namespace velmora::store
