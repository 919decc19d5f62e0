#include "batchsender.h"
#include "serverconnection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <set>

namespace velmora::server {

namespace {

// PostgreSQL's array literal syntax, elements in double quotes.
class ArrayLiteral
{
public:
    explicit ArrayLiteral(qsizetype expected) { m_text.reserve(expected * 40 + 2); }

    void addPlain(const QString &element) // digits, UUIDs: nothing to quote
    {
        m_text += m_text.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
        m_text += element;
    }
    void addQuoted(const QString &element)
    {
        m_text += m_text.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
        m_text += QLatin1Char('"');
        for (const QChar c : element) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                m_text += QLatin1Char('\\');
            m_text += c;
        }
        m_text += QLatin1Char('"');
    }
    QString text() const { return m_text.isEmpty() ? QStringLiteral("{}") : m_text + u'}'; }

private:
    QString m_text;
};

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces);
}

} // namespace

BatchSender::BatchSender(ServerConnection &connection) : m_connection(connection) { }

QString BatchSender::literal(const QString &text) const
{
    // The driver quotes and escapes the text for this connection.
    QSqlField field(QString(), QMetaType(QMetaType::QString));
    field.setValue(text);
    return m_connection.database().driver()->formatValue(field);
}

Result<std::vector<RefusedGame>> BatchSender::send(const UploadBatch &batch)
{
    // A value that the statement cannot carry (a NUL would end it there, a
    // number too big for the column's type or a date that is none would
    // fail the whole statement) sets its game aside here, as the server
    // would set it aside, so that one bad game never holds back the rest.
    std::set<QUuid> unsendable;
    const auto check = [&](const QUuid &game, const QString &text, bool fits = true) {
        if (!fits || text.contains(QChar(0)))
            unsendable.insert(game);
    };
    constexpr int kLargestSmallint = 32767;
    for (const GameRecord &game : batch.games)
        check(game.game, game.passage + game.passageText,
              game.textIndex >= -1 && game.textIndex <= kLargestSmallint && game.started.isValid());
    for (const GameEndRecord &end : batch.ends)
        check(end.game, end.outcome);
    for (const GuessRecord &guess : batch.guesses)
        check(guess.game, guess.letter,
              guess.attempts >= -kLargestSmallint && guess.attempts <= kLargestSmallint);
    for (const BetRecord &bet : batch.bets)
        check(bet.game, bet.letter, std::all_of(bet.chips.begin(), bet.chips.end(), [](int c) {
                  return c >= 0 && c <= kLargestSmallint;
              }));
    const auto sendable = [&](const QUuid &game) {
        return !unsendable.count(game);
    };

    // The player is not sent: the server takes the login.
    const auto n = qsizetype(batch.games.size());
    ArrayLiteral games(n), started(n), texts(n), passages(n), passageTexts(n), betting(n);
    for (const GameRecord &game : batch.games) {
        if (!sendable(game.game))
            continue;
        games.addPlain(uuidText(game.game));
        if (game.betting)
            betting.addPlain(uuidText(game.game));
        started.addQuoted(game.started.toUTC().toString(Qt::ISODateWithMs));
        texts.addPlain(game.textIndex < 0 ? QStringLiteral("NULL")
                                          : QString::number(game.textIndex));
        if (game.passage.isEmpty())
            passages.addPlain(QStringLiteral("NULL"));
        else
            passages.addQuoted(game.passage);
        if (game.passageText.isEmpty())
            passageTexts.addPlain(QStringLiteral("NULL"));
        else
            passageTexts.addQuoted(game.passageText);
    }
    const auto m = qsizetype(batch.ends.size());
    ArrayLiteral endGames(m), outcomes(m);
    for (const GameEndRecord &end : batch.ends) {
        if (!sendable(end.game))
            continue;
        endGames.addPlain(uuidText(end.game));
        outcomes.addQuoted(end.outcome);
    }
    const auto k = qsizetype(batch.guesses.size());
    ArrayLiteral guessGames(k), positions(k), letters(k), attempts(k);
    for (const GuessRecord &guess : batch.guesses) {
        if (!sendable(guess.game))
            continue;
        guessGames.addPlain(uuidText(guess.game));
        positions.addPlain(QString::number(guess.position));
        letters.addQuoted(guess.letter);
        attempts.addPlain(QString::number(guess.attempts));
    }
    const auto b = qsizetype(batch.bets.size());
    ArrayLiteral betGames(b), betPositions(b), betLetters(b), chips(25 * b);
    for (const BetRecord &bet : batch.bets) {
        if (!sendable(bet.game))
            continue;
        betGames.addPlain(uuidText(bet.game));
        betPositions.addPlain(QString::number(bet.position));
        betLetters.addQuoted(bet.letter);
        for (int c : bet.chips)
            chips.addPlain(QString::number(c));
    }
    // One plain statement: one round trip, nothing prepared that a lost
    // connection would leave behind, and the server's answer for each game
    // it did not take.
    const QStringList arguments = {
            QStringLiteral("CAST(%1 AS uuid[])").arg(literal(games.text())),
            QStringLiteral("CAST(%1 AS timestamptz[])").arg(literal(started.text())),
            QStringLiteral("CAST(%1 AS smallint[])").arg(literal(texts.text())),
            QStringLiteral("CAST(%1 AS text[])").arg(literal(passages.text())),
            QStringLiteral("CAST(%1 AS uuid[])").arg(literal(endGames.text())),
            QStringLiteral("CAST(%1 AS text[])").arg(literal(outcomes.text())),
            QStringLiteral("CAST(%1 AS uuid[])").arg(literal(guessGames.text())),
            QStringLiteral("CAST(%1 AS integer[])").arg(literal(positions.text())),
            QStringLiteral("CAST(%1 AS text[])").arg(literal(letters.text())),
            QStringLiteral("CAST(%1 AS smallint[])").arg(literal(attempts.text())),
            QStringLiteral("CAST(%1 AS text[])").arg(literal(passageTexts.text())),
            QStringLiteral("CAST(%1 AS uuid[])").arg(literal(betting.text())),
            QStringLiteral("CAST(%1 AS uuid[])").arg(literal(betGames.text())),
            QStringLiteral("CAST(%1 AS integer[])").arg(literal(betPositions.text())),
            QStringLiteral("CAST(%1 AS text[])").arg(literal(betLetters.text())),
            QStringLiteral("CAST(%1 AS smallint[])").arg(literal(chips.text())),
    };
    QSqlQuery query(m_connection.database());
    query.setForwardOnly(true);
    // Concatenated rather than put in with QString::arg: a value holding
    // "%1" must not be read as a place marker.
    if (!query.exec(QStringLiteral("SELECT game, problem FROM velmora.upload(")
                    + arguments.join(QStringLiteral(", ")) + u')'))
        return ServerConnection::failureOf(query.lastError());
    std::vector<RefusedGame> refused;
    while (query.next())
        refused.push_back({QUuid(query.value(0).toString()), query.value(1).toString()});
    for (const QUuid &game : unsendable)
        refused.push_back({game, QStringLiteral("malformed")});
    return refused;
}

} // namespace velmora::server
