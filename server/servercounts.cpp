/*
 * Reads the games and guesses of all players from the server and checks the rows before using
 * them. fetchServerCounts() lets the server group the guesses and folds the sorted rows into one
 * entry for each game, from which the methods of ServerCounts derive their results;
 * fetchServerGuesses() hands single guesses to a callback instead. Both rely on the order of their
 * query to see where a game begins. Both also look for an error after the loop, because next()
 * returns false at the end of the rows and on a failure alike.
 */
#include "servercounts.h"

#include "serverconnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "velmora/playtext.h"
#include "velmora/texts.h"

#include <algorithm>
#include <set>

namespace velmora::server {

namespace {

constexpr int kLongestLogin = 63; // bytes, PostgreSQL's limit
constexpr int kLongestPassageKey = 1000;

} // namespace

// The name is measured in UTF-8 bytes but the key in UTF-16 units: a name of 32 Greek letters
// takes 64 bytes, one more than allowed.
bool isReadableGame(const QString &player, int textIndex, const QString &passage)
{
    // Names and keys are shown escaped; only their length is checked.
    if (player.isEmpty() || player.toUtf8().size() > kLongestLogin)
        return false;
    if (passage.size() > kLongestPassageKey)
        return false;
    // The readers below turn a null text_index into -1. Such a game has no built-in text, so only
    // its passage key can tell what was played.
    if (textIndex == -1)
        return !passage.isEmpty();
    return textIndex >= 0 && textIndex < kTextCount;
}

bool isReadableGuess(int position, const QString &letter, int attempts)
{
    if (position < 0 || position >= kTextColumns || attempts < 1 || attempts > 25)
        return false;
    if (letter.size() != 1)
        return false;
    const char16_t u = letter.front().unicode();
    // A space or a Greek capital from Alpha to Omega; U+03A2 is a gap in that Unicode range, with
    // no letter assigned.
    return u == u' ' || (u >= 0x0391 && u <= 0x03a9 && u != 0x03a2);
}

QString unreadableRowsLine(qint64 unreadable)
{
    if (unreadable <= 0)
        return {};
    return unreadable == 1
                   ? QStringLiteral("1 row on the server could not be read.")
                   : QStringLiteral("%1 rows on the server could not be read.").arg(unreadable);
}

qint64 ServerCounts::letters() const
{
    qint64 sum = 0;
    for (const GameCounts &game : games)
        sum += game.letters;
    return sum;
}

std::map<QString, std::vector<PressCounts>> ServerCounts::gamesByPlayer() const
{
    std::map<QString, std::vector<PressCounts>> byPlayer;
    for (const GameCounts &game : games)
        byPlayer[game.player].push_back(game.counts);
    return byPlayer;
}

QStringList ServerCounts::players() const
{
    // The set drops repeated names and sorts them by QString's own order, whatever collation the
    // database used.
    std::set<QString> names;
    for (const GameCounts &game : games)
        names.insert(game.player);
    return QStringList(names.begin(), names.end());
}

PressCounts ServerCounts::total() const
{
    PressCounts sum{};
    for (const GameCounts &game : games) {
        for (std::size_t k = 0; k < sum.size(); ++k)
            sum[k] += game.counts[k];
    }
    return sum;
}

Result<ServerCounts> fetchServerCounts(QSqlDatabase &database)
{
    QSqlQuery query(database);
    // The rows are read once from first to last, so Qt need not keep those already passed.
    query.setForwardOnly(true);
    if (!query.exec(
                // The player behind a '|': the driver would drop a leading
                // byte order mark of the text as it decodes it.
                // Rows of a position past any text or a letter outside the
                // alphabet come as attempts 0, to be counted as unreadable.
                QStringLiteral("SELECT g.game, '|' || g.player, g.text_index, s.attempts, s.n,"
                               " g.passage"
                               " FROM (SELECT game, CASE WHEN position < %1 AND letter ~"
                               "  '^[\\u0391-\\u03a9 ]$' THEN attempts ELSE 0 END AS attempts,"
                               "  count(*) AS n FROM velmora.guesses GROUP BY 1, 2) s"
                               " JOIN velmora.games g ON g.game = s.game"
                               " ORDER BY g.player, g.game, s.attempts")
                        .arg(kTextColumns))) {
        return ServerConnection::failureOf(query.lastError());
    }
    ServerCounts result;
    // A game's rows follow each other, one for each number of attempts, so remembering the last
    // rejected game is enough to count its other rows without checking the same fields again.
    QUuid skipped; // a game whose row could not be read
    while (query.next()) {
        const QUuid game(query.value(0).toString());
        if (game.isNull()) {
            ++result.unreadable;
            continue;
        }
        if (game == skipped) {
            ++result.unreadable;
            continue;
        }
        // The query sorts by player and game, so a game differing from the last entry is a new one
        // and no search is needed.
        if (result.games.empty() || result.games.back().game != game) {
            GameCounts added;
            added.game = game;
            added.player = query.value(1).toString().mid(1);
            added.textIndex = query.value(2).isNull() ? -1 : query.value(2).toInt();
            added.passage = query.value(5).toString();
            if (!isReadableGame(added.player, added.textIndex, added.passage)) {
                skipped = game;
                ++result.unreadable;
                continue;
            }
            result.games.push_back(added);
        }
        const int attempts = query.value(3).toInt();
        const qint64 n = query.value(4).toLongLong();
        GameCounts &current = result.games.back();
        // A game has at most a text's letters; anything else is not a count.
        if (attempts >= 1 && attempts <= int(current.counts.size()) && n > 0
            && current.letters + n <= kTextColumns) {
            // Slot k holds the letters found at attempt k + 1: a row with attempts 3 and n 5 adds
            // 5 to counts[2] and 5 to letters.
            current.counts[std::size_t(attempts - 1)] += std::int32_t(n);
            current.letters += std::int32_t(n);
        } else {
            // The row stands for n guesses, so a refused row with n 4 adds 4.
            result.unreadable += std::max<qint64>(1, n);
        }
    }
    if (query.lastError().isValid()) {
        // The games gathered so far are dropped, so that part of the class is not returned as the
        // whole.
        return ServerConnection::failureOf(query.lastError());
    }
    return result;
}

Result<> fetchServerGuesses(QSqlDatabase &database,
                            const std::function<void(const GameRecord &, const GuessRecord &)> &row,
                            qint64 *unreadable)
{
    qint64 left = 0;
    QSqlQuery query(database);
    query.setForwardOnly(true);
    // The start is written out in UTC with a literal Z, so reading it does not depend on the
    // session's time zone or date style.
    if (!query.exec(QStringLiteral(
                "SELECT g.game, '|' || g.player,"
                " to_char(g.started AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'),"
                " g.text_index, s.position, s.letter,"
                " s.attempts, g.passage FROM velmora.guesses s JOIN velmora.games g ON g.game = "
                "s.game"
                " ORDER BY g.started, g.game, s.position"))) {
        return ServerConnection::failureOf(query.lastError());
    }
    GameRecord game;
    GuessRecord guess;
    bool gameReadable = false;
    while (query.next()) {
        const QUuid uuid(query.value(0).toString());
        if (uuid.isNull()) {
            ++left;
            continue;
        }
        // The game's fields are read on its first row only, and gameReadable holds the verdict for
        // the rest. Rows with a null id are skipped above, so the first usable row always differs
        // from the null id that `game` starts with.
        if (uuid != game.game) {
            game.game = uuid;
            game.player = query.value(1).toString().mid(1); // after the '|'
            game.started = QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs);
            game.textIndex = query.value(3).isNull() ? -1 : query.value(3).toInt();
            game.passage = query.value(7).toString();
            gameReadable = game.started.isValid()
                           && isReadableGame(game.player, game.textIndex, game.passage);
        }
        guess.game = uuid;
        guess.position = query.value(4).toInt();
        guess.letter = query.value(5).toString();
        guess.attempts = query.value(6).toInt();
        if (!gameReadable || !isReadableGuess(guess.position, guess.letter, guess.attempts)) {
            ++left;
            continue;
        }
        // Both records are reused for the next row, so the callback must copy what it wants to
        // keep.
        row(game, guess);
    }
    if (unreadable)
        *unreadable += left;
    if (query.lastError().isValid()) {
        // Guesses already handed to the callback are not taken back, so after a failure the caller
        // has seen only some of them.
        return ServerConnection::failureOf(query.lastError());
    }
    return {};
}

} // namespace velmora::server
