// Writing to the record: a right guess, with its game's row and text, and a
// game's outcome, each in its own transaction.
#include "storeconnection.h"

#include <QSqlError>
#include <QSqlQuery>

#include "velmora/texts.h"

namespace velmora::store {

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

} // namespace velmora::store
