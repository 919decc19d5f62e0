// Copying whole games between records: reading every game of one record
// and adding them to another in one transaction.
#include "storeconnection.h"

#include "velmora/texts.h"

#include <QSqlError>

namespace velmora::store {

namespace {

// A JSON string, for handing a game's letters to SQLite in one value.
QString jsonString(const QString &text)
{
    QString json = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            json += u'\\' + QString(c);
        else if (c.unicode() < 0x20)
            json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            json += c;
    }
    return json + u'"';
}

// A game's guesses as one JSON array of [position, letter, attempts].
QString guessArray(const std::vector<RecordedGuess> &guesses)
{
    // Two guesses at positions 0 and 1, "a" after 1 attempt and "b" after 3, give
    // [[0,"a",1],[1,"b",3]]. The order inside each triple must match the $[0], $[1] and $[2] that
    // the insert in importGames() extracts.
    QString array = QStringLiteral("[");
    for (std::size_t i = 0; i < guesses.size(); ++i) {
        if (i > 0)
            array += u',';
        array += u'[' + QString::number(guesses[i].position) + u',' + jsonString(guesses[i].letter)
                 + u',' + QString::number(guesses[i].attempts) + u']';
    }
    return array + u']';
}

QString startedText(const QDateTime &started)
{
    // importGames() compares this text with the stored one as a string, so both must have one
    // form. Going to UTC first makes 10:00 at +02:00 and 08:00 UTC the same text.
    return started.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// Hands over each game with all its guesses, oldest start first. The LEFT JOIN keeps games that
// have no guesses yet. One RecordedGame is reused for all calls, so the callback must copy what it
// keeps, and it runs while the query is still open.
Result<> Store::forEachGame(const std::function<void(const RecordedGame &)> &game)
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (m_connection->empty)
        return {};
    // Below version 2 the query must not name the passages table or its columns. NULLs take their
    // places, so the column numbers read below stay the same for every version.
    const bool passages = m_connection->version >= 2;
    QSqlQuery query(m_connection->db);
    query.setForwardOnly(true);
    // The guesses of a game joined into one row by SQLite, as gameLetters()
    // does: a row through the driver costs far more than a letter.
    const QString sql
            = QStringLiteral(
                      "SELECT g.uuid, g.player, g.started, g.text_index, g.outcome, %1, %2,"
                      " s.positions, s.letters, s.attempts FROM games g"
                      " LEFT JOIN (SELECT game, group_concat(position) AS positions,"
                      " group_concat(letter, char(31)) AS letters, group_concat(attempts) AS "
                      "attempts"
                      " FROM (SELECT * FROM guesses ORDER BY game, position) GROUP BY game) s"
                      " ON s.game = g.id %3 ORDER BY g.started, g.id")
                      .arg(m_connection->passageColumns(),
                           passages ? QStringLiteral("p.text") : QStringLiteral("NULL"),
                           passages ? QStringLiteral("LEFT JOIN passages p ON p.key "
                                                     "= g.passage")
                                    : QString());
    if (!query.exec(sql))
        return failFromSql(query.lastError(), QStringLiteral("reading the games"));
    RecordedGame g;
    while (query.next()) {
        g.start.id = QUuid::fromString(query.value(0).toString());
        g.start.player = query.value(1).toString();
        g.start.started = QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs);
        g.start.textIndex = query.value(3).isNull() ? -1 : query.value(3).toInt();
        g.outcome = query.value(4).toString();
        g.passage = query.value(5).toString();
        g.start.passageSet = query.value(6).toString();
        const bool builtIn = g.start.textIndex >= 0 && g.start.textIndex < kTextCount;
        if (g.passage.isEmpty() && builtIn)
            g.passage = builtInTextKey(g.start.textIndex);
        // The text stored with the record wins over the built-in one. A game with neither goes out
        // with an empty text.
        g.start.text = !query.value(7).isNull() ? query.value(7).toString().toStdU32String()
                       : builtIn                ? fullText(g.start.textIndex)
                                                : std::u32string();
        // The vector still holds the previous game's guesses; without clearing it they would be
        // passed on as part of this one.
        g.guesses.clear();
        // NULL means the game has no guesses. Splitting the empty string would still give one
        // piece, and so a made-up guess at position 0.
        if (!query.value(8).isNull()) {
            const QStringList positions = query.value(8).toString().split(u',');
            const QStringList letters = query.value(9).toString().split(QChar(31));
            const QStringList attempts = query.value(10).toString().split(u',');
            for (qsizetype i = 0; i < positions.size(); ++i) {
                // Lists that do not line up (a letter holding the separator)
                // give a guess the import refuses.
                const bool lined
                        = letters.size() == positions.size() && attempts.size() == positions.size();
                // With 3 positions but 4 letter pieces, for instance, all three guesses get an
                // empty letter and 0 attempts, so no letter is paired with the wrong position.
                g.guesses.push_back({positions[i].toInt(), lined ? letters[i] : QString(),
                                     lined ? attempts[i].toInt() : 0});
            }
        }
        game(g);
    }
    if (query.lastError().isValid())
        return failFromSql(query.lastError(), QStringLiteral("reading the games"));
    return {};
}

// Adds the games this record lacks and compares those it already holds, which are never changed.
// Verdict i, and why[i] if asked for, belong to games[i]. All of it is one transaction: any error
// returns before the COMMIT, so either every missing game is added or none. A game listed twice is
// found the second time as the row just inserted.
Result<std::vector<ImportVerdict>> Store::importGames(const std::vector<RecordedGame> &games,
                                                      std::vector<QString> *why)
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (m_options.mode == Mode::ReadOnly)
        return fail(Failure::ReadOnly);
    const QSqlDatabase &db = m_connection->db;
    const QString doing = QStringLiteral("importing games");
    QSqlQuery begin(db);
    // IMMEDIATE takes the write lock at once, so no other connection can add or change a game
    // between the lookup and the insert.
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failFromSql(begin.lastError(), doing);
    // Created only after BEGIN succeeded, so there is a transaction to roll back on every early
    // return below.
    Transaction transaction(m_connection);
    QSqlQuery find(db), held(db), insertPassage(db), insertGame(db), insertGuesses(db);
    // Prepared once and run again for each game. A passage whose key is already stored keeps its
    // text, and json_each turns one bound array into a row per guess, so a whole game's guesses
    // take a single statement.
    const std::pair<QSqlQuery *, QString> statements[] = {
            {&find, QStringLiteral("SELECT id, player, started, outcome, passage FROM games"
                                   " WHERE uuid = ?")},
            {&held, QStringLiteral("SELECT position, letter, attempts FROM guesses WHERE game = ?"
                                   " ORDER BY position")},
            {&insertPassage, QStringLiteral("INSERT INTO passages (key, text) VALUES (?, ?)"
                                            " ON CONFLICT (key) DO NOTHING")},
            {&insertGame,
             QStringLiteral(
                     "INSERT INTO games (uuid, player, started, text_index, outcome,"
                     " press_counts, passage, passage_set, upload_refused)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?,"
                     " 'imported: the machine that recorded it sends it to a class server')")},
            {&insertGuesses,
             QStringLiteral("INSERT INTO guesses (game, position, letter, attempts)"
                            " SELECT ?, json_extract(value, '$[0]'), json_extract(value, '$[1]'),"
                            " json_extract(value, '$[2]') FROM json_each(?)")},
    };
    for (const auto &[query, sql] : statements) {
        query->setForwardOnly(true);
        if (!query->prepare(sql))
            return failFromSql(query->lastError(), doing);
    }
    std::vector<ImportVerdict> verdicts;
    verdicts.reserve(games.size());
    if (why)
        why->assign(games.size(), QString());
    for (std::size_t i = 0; i < games.size(); ++i) {
        const RecordedGame &game = games[i];
        const QString uuid = game.start.id.toString(QUuid::WithoutBraces);
        const QString started = startedText(game.start.started);
        find.bindValue(0, uuid);
        if (!find.exec())
            return failFromSql(find.lastError(), doing);
        // A game counts as known by its uuid alone; the other fields decide only between
        // AlreadyThere and Different.
        if (find.next()) {
            const qint64 id = find.value(0).toLongLong();
            QStringList differences;
            if (find.value(1).toString() != game.start.player)
                differences << QStringLiteral("player");
            if (find.value(2).toString() != started)
                differences << QStringLiteral("start");
            if (find.value(3).toString() != game.outcome)
                differences << QStringLiteral("end (%1 here, %2 in the file)")
                                       .arg(find.value(3).toString(), game.outcome);
            if (find.value(4).toString() != game.passage)
                differences << QStringLiteral("text");
            find.finish();
            held.bindValue(0, id);
            if (!held.exec())
                return failFromSql(held.lastError(), doing);
            std::vector<RecordedGuess> guesses;
            while (held.next())
                guesses.push_back(
                        {held.value(0).toInt(), held.value(1).toString(), held.value(2).toInt()});
            if (held.lastError().isValid())
                return failFromSql(held.lastError(), doing);
            // The vectors are compared element by element and the held guesses come sorted by
            // position, so the same guesses in another order count as different.
            if (guesses != game.guesses)
                differences << QStringLiteral("guesses (%1 letters here, %2 in the file)")
                                       .arg(guesses.size())
                                       .arg(game.guesses.size());
            verdicts.push_back(differences.isEmpty() ? ImportVerdict::AlreadyThere
                                                     : ImportVerdict::Different);
            if (why && !differences.isEmpty())
                (*why)[i] = QStringLiteral("the record holds this game with another ")
                            + differences.join(QStringLiteral(", "));
            continue;
        }
        find.finish();
        const bool builtIn = game.start.textIndex >= 0;
        // The passage goes in before the game row that names its key.
        insertPassage.bindValue(0, game.passage);
        insertPassage.bindValue(1, QString::fromStdU32String(game.start.text));
        if (!insertPassage.exec())
            return failFromSql(insertPassage.lastError(), doing);
        // A game still being played is stored with NULL press counts; only an ended one gets the
        // blob.
        const bool open = game.outcome == QStringLiteral("playing");
        PressCounts counts{};
        for (const RecordedGuess &guess : game.guesses) {
            // Attempts 1 to 25 go to indexes 0 to 24; anything outside is left out of the counts,
            // which keeps the index in bounds. Guesses with 1, 1 and 3 attempts give counts 2, 0,
            // 1 and then zeros.
            if (guess.attempts >= 1 && guess.attempts <= static_cast<int>(counts.size()))
                ++counts[static_cast<std::size_t>(guess.attempts - 1)];
        }
        insertGame.bindValue(0, uuid);
        insertGame.bindValue(1, game.start.player);
        insertGame.bindValue(2, started);
        // A negative index is stored as NULL, which the reading functions turn back into -1.
        insertGame.bindValue(3, builtIn ? QVariant(game.start.textIndex) : QVariant());
        insertGame.bindValue(4, game.outcome);
        insertGame.bindValue(5, open ? QVariant() : QVariant(countsBlob(counts)));
        insertGame.bindValue(6, game.passage);
        insertGame.bindValue(7, game.start.passageSet.isEmpty() ? QVariant()
                                                                : QVariant(game.start.passageSet));
        if (!insertGame.exec())
            return failFromSql(insertGame.lastError(), doing);
        // The new row's id ties the guesses to their game, so it is read before insertGame runs
        // again.
        const qint64 id = insertGame.lastInsertId().toLongLong();
        if (!game.guesses.empty()) {
            insertGuesses.bindValue(0, id);
            insertGuesses.bindValue(1, guessArray(game.guesses));
            if (!insertGuesses.exec())
                return failFromSql(insertGuesses.lastError(), doing);
            // A count that falls short fails the whole import, so no game is committed with part
            // of its guesses.
            if (insertGuesses.numRowsAffected() != static_cast<int>(game.guesses.size()))
                return fail(Failure::WriteFailed,
                            QStringLiteral("a game's guesses could not all be written"));
        }
        verdicts.push_back(ImportVerdict::Added);
    }
    QSqlQuery commit(db);
    // The verdicts are returned only once the COMMIT has succeeded; until then an Added is
    // provisional.
    if (!transaction.commit(commit, QStringLiteral("COMMIT")))
        return failFromSql(commit.lastError(), doing);
    return verdicts;
}

} // namespace velmora::store
