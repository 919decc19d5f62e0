// The betting game's part of the record: its games and their bets, kept in
// tables of their own (schema version 5).
#include "storeconnection.h"

#include "velmora/texts.h"

#include <QSqlError>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>

namespace velmora::store {

namespace {

// Readers compare the file's version with these before naming a table or column that an older file
// lacks: bet_games and bets came with 5, the upload columns of bet_games with 6.
constexpr int kFirstVersionWithBets = 5;
constexpr int kFirstVersionWithUploadedBets = 6;

// The counts go in the order of the symbols, without spaces, which is the form readChips() takes
// back.
QString chipsText(const Chips &chips)
{
    QStringList parts;
    for (std::int32_t c : chips)
        parts << QString::number(c);
    return parts.join(u',');
}

// The chips as stored: exactly 25 counts from 0 up, else nothing.
std::optional<Chips> readChips(const QString &text)
{
    // Empty parts are kept by split(), so an empty text gives one part and a comma after the last
    // count gives 26; both fail the size check. A gap between two commas keeps the number of parts
    // but fails in toInt().
    const QStringList parts = text.split(u',');
    Chips chips{};
    if (parts.size() != static_cast<qsizetype>(chips.size()))
        return std::nullopt;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        bool ok = false;
        const int value = parts[static_cast<qsizetype>(i)].toInt(&ok);
        if (!ok || value < 0 || value > kMaxChipsPerSymbol)
            return std::nullopt;
        chips[i] = value;
    }
    return chips;
}

} // namespace

// Writes one bet, and with the first bet of a game its passage and its row in bet_games, all in
// one transaction, so that no bet is in the file without its game. The arguments are checked
// before the transaction begins. Every failure goes through fail(), which closes the connection;
// the next call opens it again.
Result<> Store::recordBet(const GameStart &game, int position, const QString &letter,
                          const Chips &chips)
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (m_options.mode == Mode::ReadOnly)
        return fail(Failure::ReadOnly);
    // The index of the true letter in the alphabet is also its place in the chips and in the
    // shares.
    const std::optional<std::size_t> symbol
            = letter.size() == 1 ? letterIndex(letter.at(0).unicode()) : std::nullopt;
    // An empty text means a built-in one, named by textIndex, which must then lie from 0 to
    // kTextCount - 1. For a passage of the player's the index is not looked at.
    const bool builtIn = game.text.empty();
    if (!symbol || position < 0
        || (builtIn && (game.textIndex < 0 || game.textIndex >= kTextCount)))
        return fail(Failure::WriteFailed, QStringLiteral("a bet without a letter or a text"));
    const long double share = sharesOf(chips)[*symbol];

    Connection &c = *m_connection;
    const QSqlDatabase &db = c.db;
    const auto failed = [&](const QSqlQuery &query) {
        return failFromSql(query.lastError(), QStringLiteral("recording a bet"));
    };
    QSqlQuery begin(db);
    // IMMEDIATE takes the write lock now, so that a lock held by another program is met here,
    // before anything is written, and not halfway through. The guard below is made only once there
    // is a transaction for it to look after.
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failed(begin);
    Transaction transaction(m_connection);

    // The connection remembers the row of the last game it wrote to, so the later bets of a game
    // skip the passage and game statements. A new connection remembers none and finds the row
    // again by uuid.
    qint64 row = c.currentBetGameRow;
    if (c.currentBetGame != game.id) {
        const std::u32string text = builtIn ? fullText(game.textIndex) : game.text;
        const QString key = textKey(text);
        QSqlQuery passage(db);
        // The key is a hash of the text, so a text played before is already there under the same
        // key and is kept once. It goes in ahead of the game, whose passage column refers to it.
        passage.prepare(QStringLiteral("INSERT INTO passages (key, text) VALUES (?, ?)"
                                       " ON CONFLICT (key) DO NOTHING"));
        passage.bindValue(0, key);
        passage.bindValue(1, QString::fromStdU32String(text));
        if (!passage.exec())
            return failed(passage);
        const QString uuid = game.id.toString(QUuid::WithoutBraces);
        QSqlQuery insert(db);
        // The game may already be in the file, for instance when a failure closed the connection
        // between two of its bets. Its row is then left as it is, and the new bet joins it.
        insert.prepare(QStringLiteral("INSERT INTO bet_games (uuid, player, started, text_index,"
                                      " passage, passage_set) VALUES (?, ?, ?, ?, ?, ?)"
                                      " ON CONFLICT (uuid) DO NOTHING"));
        insert.bindValue(0, uuid);
        insert.bindValue(1, game.player);
        // Times in UTC and of one fixed form sort as text in the order they happened, which the
        // ORDER BY of forEachBet() relies on.
        insert.bindValue(2, game.started.toUTC().toString(Qt::ISODateWithMs));
        insert.bindValue(3, builtIn ? QVariant(game.textIndex) : QVariant());
        insert.bindValue(4, key);
        insert.bindValue(5, builtIn || game.passageSet.isEmpty() ? QVariant()
                                                                 : QVariant(game.passageSet));
        if (!insert.exec())
            return failed(insert);
        QSqlQuery find(db);
        // The id is asked for and not taken from the insert, which adds no row when the game was
        // already there.
        find.prepare(QStringLiteral("SELECT id FROM bet_games WHERE uuid = ?"));
        find.bindValue(0, uuid);
        if (!find.exec() || !find.next())
            return failed(find);
        row = find.value(0).toLongLong();
        find.finish();
    }
    QSqlQuery bet(db);
    // There is no conflict clause: a second bet at the same position breaks the primary key and
    // fails the call, and the first one stays.
    bet.prepare(QStringLiteral(
            "INSERT INTO bets (game, position, letter, chips, share) VALUES (?, ?, ?, ?, ?)"));
    bet.bindValue(0, row);
    bet.bindValue(1, position);
    bet.bindValue(2, letter);
    bet.bindValue(3, chipsText(chips));
    bet.bindValue(4, static_cast<double>(share));
    if (!bet.exec())
        return failed(bet);
    QSqlQuery commit(db);
    if (!transaction.commit(commit, QStringLiteral("COMMIT")))
        return failed(commit);
    // Known to be in the file only once committed.
    c.currentBetGame = game.id;
    c.currentBetGameRow = row;
    return {};
}

// A single statement is a transaction of its own in SQLite, so no BEGIN is needed. A game without
// a recorded bet has no row; the update then changes nothing and still succeeds.
Result<> Store::setBetOutcome(const QUuid &game, Outcome outcome)
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (m_options.mode == Mode::ReadOnly)
        return fail(Failure::ReadOnly);
    QSqlQuery update(m_connection->db);
    update.prepare(QStringLiteral("UPDATE bet_games SET outcome = ? WHERE uuid = ?"));
    update.bindValue(0, outcomeName(outcome));
    update.bindValue(1, game.toString(QUuid::WithoutBraces));
    if (!update.exec())
        return failFromSql(update.lastError(), QStringLiteral("recording how a game ended"));
    return {};
}

// Hands the bets over one at a time while the query is still open, so `row` must not close the
// store. The same BetRow is filled again for the next bet: a caller that keeps one has to copy it.
// A file that is empty or older than the betting game gives no rows and no error.
Result<> Store::forEachBet(const std::function<void(const BetRow &)> &row)
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (m_connection->empty || m_connection->version < kFirstVersionWithBets)
        return {};
    QSqlQuery query(m_connection->db);
    query.setForwardOnly(true);
    // The id separates games started in the same millisecond, so that the bets of one game always
    // come together and in order.
    if (!query.exec(QStringLiteral("SELECT g.uuid, g.player, g.started, g.text_index, g.passage,"
                                   " g.passage_set, b.position, b.letter, b.chips, g.outcome"
                                   " FROM bets b JOIN bet_games g ON g.id = b.game"
                                   " ORDER BY g.started, g.id, b.position")))
        return failFromSql(query.lastError(), QStringLiteral("reading the bets"));
    BetRow r;
    while (query.next()) {
        const std::optional<Chips> chips = readChips(query.value(8).toString());
        r.letter = query.value(7).toString();
        const std::optional<std::size_t> symbol
                = r.letter.size() == 1 ? letterIndex(r.letter.at(0).unicode()) : std::nullopt;
        // A bet that cannot be read is passed over alone and the rest of its game still comes;
        // betBacklog() is stricter.
        if (!chips || !symbol)
            continue;
        r.game = QUuid::fromString(query.value(0).toString());
        r.player = query.value(1).toString();
        r.started = QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs);
        r.textIndex = query.value(3).isNull() ? -1 : query.value(3).toInt();
        r.passage = query.value(4).toString();
        r.passageSet = query.value(5).toString();
        r.position = query.value(6).toInt();
        r.chips = *chips;
        // The share follows from the chips, in full precision; the stored
        // REAL is for readers of the file.
        r.share = sharesOf(*chips)[*symbol];
        r.ended = query.value(9).toString();
        // An empty `ended` stands for a game still being played. importBetGames() does the reverse
        // and stores an empty outcome as "playing".
        if (r.ended == QStringLiteral("playing"))
            r.ended.clear();
        row(r);
    }
    // next() returns false at the end and on an error alike; only lastError() tells a full reading
    // from one cut short.
    if (query.lastError().isValid())
        return failFromSql(query.lastError(), QStringLiteral("reading the bets"));
    return {};
}

// Unlike the public methods this does not call open(): the caller has the connection open and its
// read transaction begun. A file without the upload columns adds nothing to the backlog.
Result<> Store::betBacklog(int maxBets, const QString &without, UploadBacklog &backlog)
{
    if (m_connection->version < kFirstVersionWithUploadedBets)
        return {};
    const auto failed = [&](const QSqlQuery &query) {
        return failFromSql(query.lastError(), QStringLiteral("reading what waits for the server"));
    };
    QSqlQuery query(m_connection->db);
    query.setForwardOnly(true);
    // With uploaded_through at -1 every bet of a game waits; at 4, those from position 5 on.
    // `without` is SQL that continues the WHERE clause, or empty, and must hold no placeholder,
    // since the only value bound is the LIMIT. The order makes the limit cut a game after some
    // position, never leaving a gap before a bet handed on.
    query.prepare(QStringLiteral("SELECT g.id, g.uuid, b.position, b.letter, b.chips"
                                 " FROM bet_games g JOIN bets b"
                                 "  ON b.game = g.id AND b.position > g.uploaded_through"
                                 " WHERE g.upload_refused IS NULL")
                  + without + QStringLiteral(" ORDER BY g.id, b.position LIMIT ?"));
    // SQLite takes a negative LIMIT as no limit at all, so a negative maximum is made 0.
    query.bindValue(0, std::max(maxBets, 0));
    if (!query.exec())
        return failed(query);
    // The highest position handed on of each game; a game stops at a bet
    // that cannot be read, so that the server is never told it holds it.
    std::map<qint64, int> lastPositions;
    std::set<qint64> stopped;
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        if (stopped.count(id))
            continue;
        const std::optional<Chips> chips = readChips(query.value(4).toString());
        BetRow row;
        row.letter = query.value(3).toString();
        if (!chips || row.letter.size() != 1) {
            // Of positions 3, 4 and 5 with 4 unreadable, only 3 is handed on and lastPositions
            // stays at 3. Sending 5 would let the confirmed position pass over 4.
            stopped.insert(id);
            continue;
        }
        row.game = QUuid::fromString(query.value(1).toString());
        row.position = query.value(2).toInt();
        row.chips = *chips;
        backlog.bets.push_back(row);
        // The rows of a game come by rising position, so the last one assigned is the highest.
        lastPositions[id] = row.position;
    }
    if (query.lastError().isValid())
        return failed(query);

    // Needed even when no bet was found: a game whose bets are all confirmed may still have an
    // outcome that the server lacks.
    return pendingGames(QStringLiteral("bet_games"), true, without, lastPositions, backlog);
}

// Adds all the new games or none: one transaction spans the list, and any error returns before the
// commit. A game whose uuid is in the file is skipped whole, its bets not compared or merged. The
// same holds for a game listed twice, as the search sees what this transaction has already
// inserted.
Result<int> Store::importBetGames(const std::vector<RecordedBetGame> &games)
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (m_options.mode == Mode::ReadOnly)
        return fail(Failure::ReadOnly);
    const QSqlDatabase &db = m_connection->db;
    const auto failed = [&](const QSqlQuery &query) {
        return failFromSql(query.lastError(), QStringLiteral("adding betting games"));
    };
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failed(begin);
    Transaction transaction(m_connection);
    int added = 0;
    for (const RecordedBetGame &game : games) {
        const QString uuid = game.start.id.toString(QUuid::WithoutBraces);
        QSqlQuery find(db);
        find.prepare(QStringLiteral("SELECT 1 FROM bet_games WHERE uuid = ?"));
        find.bindValue(0, uuid);
        if (!find.exec())
            return failed(find);
        if (find.next())
            continue;
        find.finish();
        QSqlQuery passage(db);
        // The key is stored as the caller worked it out, and start.text as it stands: an empty
        // text does not mean a built-in one here, as it does in recordBet().
        passage.prepare(QStringLiteral("INSERT INTO passages (key, text) VALUES (?, ?)"
                                       " ON CONFLICT (key) DO NOTHING"));
        passage.bindValue(0, game.passage);
        passage.bindValue(1, QString::fromStdU32String(game.start.text));
        if (!passage.exec())
            return failed(passage);
        QSqlQuery insert(db);
        // No conflict clause is needed: the search above found no such game, and the write lock
        // held since BEGIN keeps other programs from adding it in between. The insert therefore
        // makes a new row, and lastInsertId() below is its id.
        insert.prepare(
                QStringLiteral("INSERT INTO bet_games (uuid, player, started, text_index,"
                               " passage, passage_set, outcome) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        insert.bindValue(0, uuid);
        insert.bindValue(1, game.start.player);
        insert.bindValue(2, game.start.started.toUTC().toString(Qt::ISODateWithMs));
        // A negative index, as forEachBet() gives for a passage of the player's, goes back to
        // NULL.
        insert.bindValue(3,
                         game.start.textIndex >= 0 ? QVariant(game.start.textIndex) : QVariant());
        insert.bindValue(4, game.passage);
        insert.bindValue(5, game.start.passageSet.isEmpty() ? QVariant()
                                                            : QVariant(game.start.passageSet));
        insert.bindValue(6, game.outcome.isEmpty() ? QStringLiteral("playing") : game.outcome);
        if (!insert.exec())
            return failed(insert);
        const qint64 row = insert.lastInsertId().toLongLong();
        for (const BetRow &bet : game.bets) {
            const std::optional<std::size_t> symbol
                    = bet.letter.size() == 1 ? letterIndex(bet.letter.at(0).unicode())
                                             : std::nullopt;
            // One bet without a known letter gives up the whole import, including the games
            // already inserted before it.
            if (!symbol)
                return fail(Failure::WriteFailed, QStringLiteral("a bet without a letter"));
            QSqlQuery insertBet(db);
            insertBet.prepare(QStringLiteral("INSERT INTO bets (game, position, letter, chips,"
                                             " share) VALUES (?, ?, ?, ?, ?)"));
            insertBet.bindValue(0, row);
            insertBet.bindValue(1, bet.position);
            insertBet.bindValue(2, bet.letter);
            insertBet.bindValue(3, chipsText(bet.chips));
            // The share is worked out from the chips again and not taken from the bet, so that the
            // two columns agree.
            insertBet.bindValue(4, static_cast<double>(sharesOf(bet.chips)[*symbol]));
            if (!insertBet.exec())
                return failed(insertBet);
        }
        ++added;
    }
    QSqlQuery commit(db);
    // The count is returned only after the commit, so it never includes games that did not reach
    // the file.
    if (!transaction.commit(commit, QStringLiteral("COMMIT")))
        return failed(commit);
    return added;
}

} // namespace velmora::store
