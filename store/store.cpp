#include "store.h"
#include "storeconnection.h"
#include "storemaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>

#include "openrecords.h"
#include "velmora/texts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>

namespace velmora::store {

namespace {

// SQLite's primary result codes that decide the message.
enum SqliteCode {
    kBusy = 5,
    kLocked = 6,
    kReadOnly = 8,
    kIoError = 10,
    kCorrupt = 11,
    kFull = 13,
    kCantOpen = 14,
    kNotADatabase = 26,
};

int primaryCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xFF : -1;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

Store::Store(QString path) : Store(std::move(path), Options{}) { }

Store::Store(QString path, Options options) : m_path(std::move(path)), m_options(options) { }

Store::~Store() = default;

StoreMaker directStores()
{
    return [](const QString &path, const Store::Options &options, QString *) {
        return std::make_unique<Store>(path, options);
    };
}

void Store::limitBusyTimeout(int ms)
{
    if (ms >= m_options.busyTimeoutMs)
        return;
    m_options.busyTimeoutMs = ms;
    if (m_connection) {
        QSqlQuery query(m_connection->db);
        query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms));
    }
}

bool Store::isOpen() const
{
    return m_connection != nullptr;
}

void Store::close()
{
    m_connection.reset();
}

Error Store::fail(Failure failure, const QString &detail)
{
    m_connection.reset();
    const QString file = nativePath(m_path);
    QString message;
    switch (failure) {
    case Failure::None:
        break;
    case Failure::FolderUnusable:
        message = QStringLiteral("The folder %1 cannot be %2")
                          .arg(nativePath(QFileInfo(m_path).absolutePath()), detail);
        break;
    case Failure::NotADatabase:
        message = QStringLiteral("%1 is not a Velmora record of play (%2)").arg(file, detail);
        break;
    case Failure::Damaged:
        message = QStringLiteral("%1 is damaged (%2)").arg(file, detail);
        break;
    case Failure::NewerSchema:
        message = QStringLiteral("%1 was written by a newer version of Velmora (record version "
                                 "%2; this version knows versions up to %3)")
                          .arg(file, detail)
                          .arg(kSchemaVersion);
        break;
    case Failure::Locked:
        message = QStringLiteral("%1 is locked by another program").arg(file);
        break;
    case Failure::DiskFull:
        message = QStringLiteral("The disk holding %1 is full").arg(file);
        break;
    case Failure::ReadOnly:
        message = detail.isEmpty() ? QStringLiteral("%1 cannot be written").arg(file)
                                   : QStringLiteral("%1 cannot be written: %2").arg(file, detail);
        break;
    case Failure::Unreadable:
        message = QStringLiteral("%1 cannot be read: %2").arg(file, detail);
        break;
    case Failure::WriteFailed:
        message = QStringLiteral("%1 could not be used (%2)").arg(file, detail);
        break;
    case Failure::InputOutput:
        message = QStringLiteral("%1 could not be written or read: the disk may be full or "
                                 "failing (%2)")
                          .arg(file, detail);
        break;
    case Failure::Missing:
        message = QStringLiteral("%1 does not exist").arg(file);
        break;
    }
    return {failure, message};
}

Error Store::failFromSql(const QSqlError &error, const QString &doing)
{
    const QString detail = doing + QStringLiteral(": ") + error.text();
    switch (primaryCode(error)) {
    case kBusy:
    case kLocked:
        return fail(Failure::Locked);
    case kFull:
        return fail(Failure::DiskFull);
    case kCorrupt:
        return fail(Failure::Damaged, error.databaseText());
    case kNotADatabase:
        return fail(Failure::NotADatabase, error.databaseText());
    case kReadOnly:
        return fail(Failure::ReadOnly);
    case kCantOpen:
        if (m_options.mode == Mode::ReadWrite
            && !QFileInfo(QFileInfo(m_path).absolutePath()).isWritable())
            return fail(Failure::FolderUnusable, QStringLiteral("written"));
        return fail(Failure::WriteFailed, detail);
    case kIoError:
        return fail(Failure::InputOutput, error.databaseText());
    default:
        return fail(Failure::WriteFailed, detail);
    }
}

// Looks at a file that is already there before SQLite may write to it:
// SQLite takes almost any file for a database and would change it.
Result<> Store::checkExistingFile()
{
    const QFileInfo info(m_path);
    if (!info.isFile())
        return fail(Failure::NotADatabase, QStringLiteral("not a file"));
    // Read only while no connection of this process has the file open:
    // closing this descriptor would drop that connection's locks. Such a
    // file was looked at when that connection opened it.
    QByteArray header;
    int openError = 0;
    const bool alone = OpenRecords::readAlone(m_path, [&] {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) {
            openError = errno;
            return;
        }
        header = file.read(100);
    });
    if (!alone)
        return {};
    if (openError != 0)
        return fail(Failure::Unreadable, systemErrorText(openError));
    if (header.isEmpty())
        return {}; // an empty file holds nothing to lose: a new record
    static const QByteArray kMagic("SQLite format 3\0", 16);
    if (header.size() < 100 || !header.startsWith(kMagic))
        return fail(Failure::NotADatabase, QStringLiteral("not an SQLite database"));
    return checkWhole(header);
}

// SQLite writes whole pages, and the header of a file with no journal
// pending counts them: a file cut short (or padded) is damaged, whatever
// SQLite would make of it.
Result<> Store::checkWhole(const QByteArray &header)
{
    const auto *h = reinterpret_cast<const unsigned char *>(header.constData());
    const auto bigEndian = [h](int at) {
        return quint32(h[at]) << 24 | quint32(h[at + 1]) << 16 | quint32(h[at + 2]) << 8
               | quint32(h[at + 3]);
    };
    qint64 pageSize = qint64(h[16]) << 8 | h[17];
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return fail(Failure::NotADatabase, QStringLiteral("not an SQLite database"));
    const qint64 size = QFileInfo(m_path).size();
    if (size % pageSize != 0)
        return fail(Failure::Damaged, QStringLiteral("its %1 bytes are not a whole number of "
                                                     "%2-byte pages")
                                              .arg(size)
                                              .arg(pageSize));
    const quint32 counted = bigEndian(28);
    const bool countValid = counted != 0 && bigEndian(92) == bigEndian(24);
    if (countValid && !journalPending() && qint64(counted) != size / pageSize)
        return fail(Failure::Damaged, QStringLiteral("its header counts %1 pages, the file "
                                                     "holds %2")
                                              .arg(counted)
                                              .arg(size / pageSize));
    return {};
}

bool Store::journalPending() const
{
    return QFileInfo(m_path + QStringLiteral("-wal")).size() > 0;
}

// Every page and index looked at, without the slower checks of whole-table
// constraints.
Result<> Store::checkIntegrity()
{
    QSqlQuery query(m_connection->db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA quick_check(1)")) || !query.next())
        return failFromSql(query.lastError(), QStringLiteral("checking it"));
    const QString result = query.value(0).toString();
    query.finish();
    if (result != QStringLiteral("ok"))
        return fail(Failure::Damaged, result);
    return {};
}

// What the open connection holds: nothing yet, or this program's record of
// a version it knows. Only reads, so a refused file is left as it was.
Result<> Store::checkSchema()
{
    QSqlQuery query(m_connection->db);
    // One statement, so one snapshot: another program creating the same
    // record commits its whole schema between two separate reads.
    if (!query.exec(QStringLiteral("SELECT (SELECT application_id FROM pragma_application_id()),"
                                   " (SELECT user_version FROM pragma_user_version()),"
                                   " (SELECT count(*) FROM sqlite_schema)"))
        || !query.next())
        return failFromSql(query.lastError(), QStringLiteral("reading its schema"));
    const int applicationId = query.value(0).toInt();
    const int version = query.value(1).toInt();
    const int objects = query.value(2).toInt();
    query.finish();
    m_connection->empty = applicationId == 0 && version == 0 && objects == 0;
    m_connection->version = version;
    if (m_connection->empty)
        return {};
    if (applicationId != kApplicationId)
        return fail(Failure::NotADatabase, QStringLiteral("an SQLite database of another program"));
    if (version > kSchemaVersion)
        return fail(Failure::NewerSchema, QString::number(version));
    if (version < 1)
        return fail(Failure::Damaged, QStringLiteral("no schema version"));
    return {};
}

Result<> Store::open()
{
    if (m_connection)
        return {};
    const QFileInfo info(m_path);
    const bool readOnly = m_options.mode == Mode::ReadOnly;

    if (!info.exists()) {
        if (readOnly)
            return fail(Failure::Missing);
        const QString folder = info.absolutePath();
        if (!QDir().mkpath(folder))
            return fail(Failure::FolderUnusable, QStringLiteral("created"));
        if (!QFileInfo(folder).isWritable())
            return fail(Failure::FolderUnusable, QStringLiteral("written"));
    } else {
        if (auto checked = checkExistingFile(); !checked)
            return checked;
        if (!readOnly && !QFileInfo(info.absolutePath()).isWritable())
            return fail(Failure::FolderUnusable, QStringLiteral("written"));
        if (!readOnly && !info.isWritable())
            return fail(Failure::ReadOnly);
        // Looked at through a connection that cannot write: a refused file,
        // and its journal, stay exactly as they were.
        m_connection = std::make_unique<Connection>();
        if (!m_connection->openReadOnly(m_path, m_options.busyTimeoutMs, journalPending()))
            return failFromSql(m_connection->db.lastError(), QStringLiteral("opening"));
        if (auto checked = checkSchema(); !checked)
            return checked;
        if (m_options.wholeCheck) {
            if (auto checked = checkIntegrity(); !checked)
                return checked;
        }
        if (readOnly)
            return {};
        m_connection.reset();
    }

    m_connection = std::make_unique<Connection>();
    if (!m_connection->open(m_path, m_options.busyTimeoutMs))
        return failFromSql(m_connection->db.lastError(), QStringLiteral("opening"));
    if (auto checked = checkSchema(); !checked)
        return checked;
    if (auto configured = configure(); !configured)
        return configured;
    if (auto migrated = migrate(); !migrated)
        return migrated;
    m_connection->empty = false;
    m_connection->version = kSchemaVersion;
    return {};
}

Result<> Store::configure()
{
    QSqlQuery query(m_connection->db);
    if (!query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_options.busyTimeoutMs)))
        return failFromSql(query.lastError(), QStringLiteral("setting it up"));
    // The journal mode is the file's own: once it is WAL, it is not set
    // again, since setting it takes the whole file for a moment.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode")) || !query.next())
        return failFromSql(query.lastError(), QStringLiteral("setting it up"));
    const bool wal = query.value(0).toString().compare(u"wal", Qt::CaseInsensitive) == 0;
    query.finish();
    QStringList statements;
    if (!wal)
        statements << QStringLiteral("PRAGMA journal_mode = WAL");
    statements << QStringLiteral("PRAGMA synchronous = NORMAL")
               << QStringLiteral("PRAGMA foreign_keys = ON");
    for (const QString &sql : statements) {
        if (!query.exec(sql))
            return failFromSql(query.lastError(), QStringLiteral("setting it up"));
    }
    return {};
}

Result<> Store::recordGuess(const GameStart &game, int position, const QString &letter,
                            int attempts)
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (m_options.mode == Mode::ReadOnly)
        return fail(Failure::ReadOnly);
    Connection &c = *m_connection;
    // Statements prepared once: a right guess is on the player's click.
    if (!c.begin) {
        c.begin.emplace(c.db);
        c.commit.emplace(c.db);
        c.insertPassage.emplace(c.db);
        c.insertGame.emplace(c.db);
        c.gameId.emplace(c.db);
        c.insertGuess.emplace(c.db);
        const std::pair<QSqlQuery *, QString> statements[] = {
                {&*c.begin, QStringLiteral("BEGIN IMMEDIATE")},
                {&*c.commit, QStringLiteral("COMMIT")},
                {&*c.insertPassage, QStringLiteral("INSERT INTO passages (key, text) VALUES (?, ?)"
                                                   " ON CONFLICT (key) DO NOTHING")},
                {&*c.insertGame,
                 QStringLiteral("INSERT INTO games (uuid, player, started, text_index, outcome,"
                                " passage, passage_set) VALUES (?, ?, ?, ?, 'playing', ?, ?)"
                                " ON CONFLICT (uuid) DO NOTHING")},
                {&*c.gameId, QStringLiteral("SELECT id FROM games WHERE uuid = ?")},
                {&*c.insertGuess,
                 QStringLiteral("INSERT INTO guesses (game, position, letter, attempts)"
                                " VALUES (?, ?, ?, ?)")},
        };
        for (const auto &[query, sql] : statements) {
            if (!query->prepare(sql)) {
                const QSqlError error = query->lastError();
                c.dropStatements();
                return failFromSql(error, QStringLiteral("preparing to record"));
            }
        }
    }
    // A game that names no text of its own plays its built-in text.
    const bool builtIn = game.text.empty();
    if (builtIn && (game.textIndex < 0 || game.textIndex >= kTextCount))
        return fail(Failure::WriteFailed, QStringLiteral("a game without a text"));
    if (!c.begin->exec())
        return failFromSql(c.begin->lastError(), QStringLiteral("recording a guess"));
    Transaction transaction(m_connection);
    const auto rollBack = [&](const QSqlError &error) {
        return failFromSql(error, QStringLiteral("recording a guess"));
    };

    // The game's row comes with its first guess.
    if (c.currentGame != game.id) {
        // Its text too, once in the whole record.
        const std::u32string text = builtIn ? fullText(game.textIndex) : game.text;
        const QString key = textKey(text);
        c.insertPassage->bindValue(0, key);
        c.insertPassage->bindValue(1, QString::fromStdU32String(text));
        if (!c.insertPassage->exec())
            return rollBack(c.insertPassage->lastError());
        const QString uuid = game.id.toString(QUuid::WithoutBraces);
        c.insertGame->bindValue(0, uuid);
        c.insertGame->bindValue(1, game.player);
        c.insertGame->bindValue(2, game.started.toUTC().toString(Qt::ISODateWithMs));
        c.insertGame->bindValue(3, builtIn ? QVariant(game.textIndex) : QVariant());
        c.insertGame->bindValue(4, key);
        c.insertGame->bindValue(
                5, builtIn || game.passageSet.isEmpty() ? QVariant() : QVariant(game.passageSet));
        if (!c.insertGame->exec())
            return rollBack(c.insertGame->lastError());
        c.gameId->bindValue(0, uuid);
        if (!c.gameId->exec() || !c.gameId->next())
            return rollBack(c.gameId->lastError());
        c.currentGameRow = c.gameId->value(0).toLongLong();
        c.gameId->finish();
    }
    c.insertGuess->bindValue(0, c.currentGameRow);
    c.insertGuess->bindValue(1, position);
    c.insertGuess->bindValue(2, letter);
    c.insertGuess->bindValue(3, attempts);
    if (!c.insertGuess->exec())
        return rollBack(c.insertGuess->lastError());
    if (!transaction.commit(*c.commit))
        return rollBack(c.commit->lastError());
    // Known to be in the file only once committed.
    c.currentGame = game.id;
    return {};
}

namespace {

bool readCountsBlob(const QByteArray &blob, PressCounts &counts)
{
    if (blob.size() != static_cast<qsizetype>(counts.size()) * 4)
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(blob.constData());
    for (std::size_t k = 0; k < counts.size(); ++k) {
        const unsigned char *b = bytes + 4 * k;
        counts[k] = static_cast<std::int64_t>(quint32(b[0]) | quint32(b[1]) << 8
                                              | quint32(b[2]) << 16 | quint32(b[3]) << 24);
    }
    return true;
}

// The counts of one game from its guesses.
bool countGuesses(QSqlQuery &query, qint64 game, PressCounts &counts)
{
    query.prepare(QStringLiteral(
            "SELECT attempts, count(*) FROM guesses WHERE game = ? GROUP BY attempts"));
    query.bindValue(0, game);
    if (!query.exec())
        return false;
    counts.fill(0);
    while (query.next()) {
        const int attempts = query.value(0).toInt();
        if (attempts >= 1 && attempts <= static_cast<int>(counts.size()))
            counts[static_cast<std::size_t>(attempts - 1)] = query.value(1).toLongLong();
    }
    return !query.lastError().isValid();
}

} // namespace

Result<> Store::setOutcome(const QUuid &game, Outcome outcome)
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (m_options.mode == Mode::ReadOnly)
        return fail(Failure::ReadOnly);
    // The outcome and the game's counts by press, in one transaction: an
    // ended game is read from its row, a game still playing from its
    // guesses. A fresh query per statement: one that has held bound values
    // passes them on to the next.
    const QSqlDatabase &db = m_connection->db;
    const auto failed = [&](const QSqlQuery &query) {
        return failFromSql(query.lastError(), QStringLiteral("recording how a game ended"));
    };
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failFromSql(begin.lastError(), QStringLiteral("recording how a game ended"));
    Transaction transaction(m_connection);
    QSqlQuery find(db);
    find.prepare(QStringLiteral("SELECT id FROM games WHERE uuid = ?"));
    find.bindValue(0, game.toString(QUuid::WithoutBraces));
    if (!find.exec())
        return failed(find);
    if (!find.next()) { // no row: no letter of it was recorded; rolled back
        find.finish();
        return {};
    }
    const qint64 id = find.value(0).toLongLong();
    find.finish();
    PressCounts counts{};
    QSqlQuery count(db);
    if (!countGuesses(count, id, counts))
        return failed(count);
    count.finish();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE games SET outcome = ?, press_counts = ? WHERE id = ?"));
    update.bindValue(0, outcomeName(outcome));
    update.bindValue(1, countsBlob(counts));
    update.bindValue(2, id);
    if (!update.exec())
        return failed(update);
    QSqlQuery commit(db);
    if (!transaction.commit(commit, QStringLiteral("COMMIT")))
        return failed(commit);
    return {};
}

Result<std::vector<GameCounts>> Store::gameCounts()
{
    if (auto opened = open(); !opened)
        return opened.error();
    std::vector<GameCounts> games;
    if (m_connection->empty)
        return games;
    auto failed = [&](const QSqlQuery &query) {
        return failFromSql(query.lastError(), QStringLiteral("reading the games"));
    };
    // One row per game with its counts; a game still playing, or whose
    // program was killed, is counted from its guesses.
    QSqlQuery query(m_connection->db);
    query.setForwardOnly(true);
    // The UUID and the key are ASCII: read as bytes, they skip the driver's
    // conversion to UTF-16, which is most of the time a large record takes.
    if (!query.exec(QStringLiteral("SELECT g.id, CAST(g.uuid AS BLOB), g.text_index,"
                                   " g.outcome = 'playing', g.press_counts, %1"
                                   " FROM games g ORDER BY g.started, g.id")
                            .arg(m_connection->passageColumns(true))))
        return failed(query);
    std::vector<std::pair<qint64, std::size_t>> uncounted;
    while (query.next()) {
        GameCounts &game = games.emplace_back();
        game.game = QUuid::fromString(QLatin1StringView(query.value(1).toByteArray()));
        game.textIndex = query.value(2).isNull() ? -1 : query.value(2).toInt();
        game.passage = QString::fromLatin1(query.value(5).toByteArray());
        if (game.passage.isEmpty() && game.textIndex >= 0 && game.textIndex < kTextCount)
            game.passage = builtInTextKey(game.textIndex);
        game.passageSet = query.value(6).toString();
        if (query.value(3).toInt() != 0
            || !readCountsBlob(query.value(4).toByteArray(), game.counts))
            uncounted.emplace_back(query.value(0).toLongLong(), games.size() - 1);
    }
    if (query.lastError().isValid())
        return failed(query);
    QSqlQuery guesses(m_connection->db);
    guesses.setForwardOnly(true);
    for (const auto &[id, index] : uncounted) {
        if (!countGuesses(guesses, id, games[index].counts))
            return failed(guesses);
    }
    return games;
}

Result<> Store::forEachGuess(const std::function<void(const ExportRow &)> &row)
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (m_connection->empty)
        return {};
    QSqlQuery query(m_connection->db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT g.uuid, g.player, g.started, g.text_index, s.position, "
                                   "s.letter, s.attempts, %1, g.outcome"
                                   " FROM guesses s JOIN games g ON g.id = s.game"
                                   " ORDER BY g.started, g.id, s.position")
                            .arg(m_connection->passageColumns())))
        return failFromSql(query.lastError(), QStringLiteral("reading the guesses"));
    ExportRow r;
    while (query.next()) {
        r.game = QUuid::fromString(query.value(0).toString());
        r.player = query.value(1).toString();
        r.started = QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs);
        r.textIndex = query.value(3).isNull() ? -1 : query.value(3).toInt();
        r.passage = query.value(7).toString();
        if (r.passage.isEmpty() && r.textIndex >= 0 && r.textIndex < kTextCount)
            r.passage = builtInTextKey(r.textIndex);
        r.position = query.value(4).toInt();
        r.letter = query.value(5).toString();
        r.attempts = query.value(6).toInt();
        r.ended = query.value(9).toString();
        if (r.ended == QStringLiteral("playing"))
            r.ended.clear();
        row(r);
    }
    if (query.lastError().isValid())
        return failFromSql(query.lastError(), QStringLiteral("reading the guesses"));
    return {};
}

Result<std::vector<GameLetters>> Store::gameLetters()
{
    if (auto opened = open(); !opened)
        return opened.error();
    std::vector<GameLetters> games;
    if (m_connection->empty)
        return games;
    QSqlQuery query(m_connection->db);
    query.setForwardOnly(true);
    // The guesses of a game joined into one row by SQLite itself: a large
    // record has a million guesses, and a row through the driver costs far
    // more than a letter in a joined text. Each guess's position comes with
    // it, so that the order the join happened to take does not matter.
    if (!query.exec(QStringLiteral(
                "SELECT CAST(g.uuid AS BLOB), s.positions, s.letters, s.attempts FROM"
                " (SELECT game, group_concat(position) AS positions,"
                " group_concat(letter, char(31)) AS letters,"
                " group_concat(attempts) AS attempts FROM guesses GROUP BY game) s"
                " JOIN games g ON g.id = s.game")))
        return failFromSql(query.lastError(), QStringLiteral("reading the guesses"));
    struct Guess
    {
        int position;
        char32_t letter;
        int presses;
    };
    std::vector<Guess> guesses;
    while (query.next()) {
        const QByteArray positions = query.value(1).toByteArray();
        const QStringList letters = query.value(2).toString().split(QChar(31));
        const QByteArray attempts = query.value(3).toByteArray();
        guesses.clear();
        qsizetype p = 0, a = 0;
        const auto nextNumber = [](const QByteArray &list, qsizetype &at) {
            int value = 0;
            for (; at < list.size() && list[at] != ','; ++at)
                value = value * 10 + (list[at] - '0');
            ++at;
            return value;
        };
        for (const QString &letter : letters) {
            if (p >= positions.size() || a >= attempts.size())
                break;
            const int position = nextNumber(positions, p);
            const int presses = nextNumber(attempts, a);
            const QList<uint> code = letter.toUcs4();
            const char32_t symbol = code.size() == 1 ? static_cast<char32_t>(code[0]) : U'?';
            guesses.push_back({position, symbol, presses});
        }
        if (!std::is_sorted(guesses.begin(), guesses.end(),
                            [](const Guess &x, const Guess &y) { return x.position < y.position; }))
            std::sort(guesses.begin(), guesses.end(),
                      [](const Guess &x, const Guess &y) { return x.position < y.position; });
        GameLetters &game = games.emplace_back();
        game.game = QUuid::fromString(QLatin1StringView(query.value(0).toByteArray()));
        for (const Guess &guess : guesses) {
            if (static_cast<std::size_t>(guess.position) != game.letters.size())
                break;
            game.letters += guess.letter;
            game.presses.push_back(guess.presses);
        }
    }
    if (query.lastError().isValid())
        return failFromSql(query.lastError(), QStringLiteral("reading the guesses"));
    return games;
}

Result<std::map<QString, std::int64_t>> Store::playCounts(const QString &player)
{
    if (auto opened = open(); !opened)
        return opened.error();
    std::map<QString, std::int64_t> counts;
    if (m_connection->empty)
        return counts;
    QSqlQuery query(m_connection->db);
    query.setForwardOnly(true);
    // Before the passage columns, every game played a built-in text.
    query.prepare(m_connection->version >= 2
                          ? QStringLiteral("SELECT passage, count(*) FROM games"
                                           " WHERE player = ? AND passage IS NOT NULL"
                                           " GROUP BY passage")
                          : QStringLiteral("SELECT text_index, count(*) FROM games"
                                           " WHERE player = ? AND text_index IS NOT NULL"
                                           " GROUP BY text_index"));
    query.bindValue(0, player);
    if (!query.exec())
        return failFromSql(query.lastError(), QStringLiteral("reading the games played"));
    while (query.next()) {
        QString key = query.value(0).toString();
        if (m_connection->version < 2) {
            const int index = query.value(0).toInt();
            if (index < 0 || index >= kTextCount)
                continue;
            key = builtInTextKey(index);
        }
        counts[key] = query.value(1).toLongLong();
    }
    if (query.lastError().isValid())
        return failFromSql(query.lastError(), QStringLiteral("reading the games played"));
    return counts;
}

Result<std::map<QString, std::u32string>> Store::playedTexts()
{
    if (auto opened = open(); !opened)
        return opened.error();
    std::map<QString, std::u32string> texts;
    // Before the passages table, every game played a built-in text.
    if (m_connection->empty || m_connection->version < 2)
        return texts;
    QSqlQuery query(m_connection->db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT key, text FROM passages")))
        return failFromSql(query.lastError(), QStringLiteral("reading the texts played"));
    while (query.next()) {
        const QString key = query.value(0).toString();
        const std::u32string text = query.value(1).toString().toStdU32String();
        if (textKey(text) == key)
            texts.emplace(key, text);
    }
    if (query.lastError().isValid())
        return failFromSql(query.lastError(), QStringLiteral("reading the texts played"));
    return texts;
}

} // namespace velmora::store
