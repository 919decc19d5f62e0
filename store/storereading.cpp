// Reading the record: the counts of its games, their letters, the play
// counts of a player and the texts played.
#include "storeconnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "velmora/texts.h"

#include <algorithm>
#include <map>

namespace velmora::store {

namespace {

// The blob holds four bytes for each count, lowest byte first. A blob of another size, such as the
// empty array read from a NULL press_counts, returns false with `counts` untouched, and gameCounts
// then counts that game from its guesses.
bool readCountsBlob(const QByteArray &blob, PressCounts &counts)
{
    if (blob.size() != static_cast<qsizetype>(counts.size()) * 4)
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(blob.constData());
    for (std::size_t k = 0; k < counts.size(); ++k) {
        const unsigned char *b = bytes + 4 * k;
        // Each byte is widened to quint32 before its shift, so that a top byte of 128 or more
        // cannot run into the sign bit of an int. Bytes 44, 1, 0, 0 give 44 + 1 * 256 = 300.
        counts[k] = static_cast<std::int64_t>(quint32(b[0]) | quint32(b[1]) << 8
                                              | quint32(b[2]) << 16 | quint32(b[3]) << 24);
    }
    return true;
}

} // namespace

// The counts of one game from its guesses.
bool countGuesses(QSqlQuery &query, qint64 game, PressCounts &counts)
{
    // One row comes back for each number of attempts that occurs; the others keep the zero from
    // fill(). Slot k holds the guesses that took k + 1 attempts: three guesses with attempts 1, 1
    // and 4 give counts[0] = 2 and counts[3] = 1. setOutcome stores this same result as the game's
    // blob.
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
    // next() returns false at the end of the rows and on a failure alike; the last error tells the
    // two apart.
    return !query.lastError().isValid();
}

// Works in two passes: the first reads one row per game and takes what counts it can from the
// blobs, the second runs countGuesses for the games left in `uncounted`.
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
    // The row id, and the game's place in `games`. A place stays right when emplace_back moves the
    // elements; a pointer would not.
    std::vector<std::pair<qint64, std::size_t>> uncounted;
    while (query.next()) {
        GameCounts &game = games.emplace_back();
        game.game = QUuid::fromString(QLatin1StringView(query.value(1).toByteArray()));
        game.textIndex = query.value(2).isNull() ? -1 : query.value(2).toInt();
        game.passage = QString::fromLatin1(query.value(5).toByteArray());
        // A game without a passage key but with the index of a built-in text gets that text's key,
        // so old and new games of one text share a key. An index out of range leaves the key
        // empty.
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

// The games come from the grouped guesses, so a game without a guess is not in the result, and the
// query sets no order among the games.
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
        // The letters are joined by character 31 rather than a comma, since the column may hold a
        // comma as a letter. Item n of the three lists belongs to the same guess, which is why
        // they are walked side by side.
        const QStringList letters = query.value(2).toString().split(QChar(31));
        const QByteArray attempts = query.value(3).toByteArray();
        guesses.clear();
        qsizetype p = 0, a = 0;
        // Reads digits up to the next comma and steps past it. In "10,2" the first call returns 10
        // and leaves `at` at 3, the second returns 2 and leaves it at 5, beyond the size of 4,
        // which the loop below takes as the end. Signs are not handled; the table's CHECKs keep
        // both columns from being negative.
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
            // A text that is not exactly one code point becomes '?', so that it still fills its
            // position and the letters after it are kept.
            const char32_t symbol = code.size() == 1 ? static_cast<char32_t>(code[0]) : U'?';
            guesses.push_back({position, symbol, presses});
        }
        // The rows often arrive in order already, and then one pass of comparing replaces the
        // sort.
        if (!std::is_sorted(guesses.begin(), guesses.end(),
                            [](const Guess &x, const Guess &y) { return x.position < y.position; }))
            std::sort(guesses.begin(), guesses.end(),
                      [](const Guess &x, const Guess &y) { return x.position < y.position; });
        GameLetters &game = games.emplace_back();
        game.game = QUuid::fromString(QLatin1StringView(query.value(0).toByteArray()));
        // Only the unbroken run from position 0 is kept, so that an index into `letters` is also
        // the position in the text. Positions 0, 1, 3 give two letters; the one at 3 is dropped.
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

// Games count whatever their outcome, those still playing included. The result is keyed by text
// key for every schema version: in version 1 the stored index is turned into the key of its
// built-in text.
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
        // The key is computed from the text, so a row whose text no longer yields its key is left
        // out without an error.
        if (textKey(text) == key)
            texts.emplace(key, text);
    }
    if (query.lastError().isValid())
        return failFromSql(query.lastError(), QStringLiteral("reading the texts played"));
    return texts;
}

} // namespace velmora::store
