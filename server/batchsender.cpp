#include "batchsender.h"
#include "serverconnection.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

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

bool BatchSender::run(const QString &statement)
{
    QSqlQuery query(m_connection.database());
    if (query.exec(statement))
        return true;
    m_error = query.lastError();
    return false;
}

bool BatchSender::send(const UploadBatch &batch)
{
    m_error = QSqlError();
    QSqlDatabase &database = m_connection.database();
    if (!database.transaction()) {
        m_error = database.lastError();
        return false;
    }
    // Each table's rows go as arrays in one plain statement: one round trip
    // per table, nothing prepared that a lost connection would leave behind.
    bool ok = true;
    if (!batch.games.empty()) {
        const auto n = qsizetype(batch.games.size());
        ArrayLiteral games(n), players(n), started(n), texts(n), passages(n);
        for (const GameRecord &game : batch.games) {
            games.addPlain(uuidText(game.game));
            players.addQuoted(game.player);
            started.addQuoted(game.started.toUTC().toString(Qt::ISODateWithMs));
            texts.addPlain(game.textIndex < 0 ? QStringLiteral("NULL")
                                              : QString::number(game.textIndex));
            if (game.passage.isEmpty())
                passages.addPlain(QStringLiteral("NULL"));
            else
                passages.addQuoted(game.passage);
        }
        ok = run(QStringLiteral("INSERT INTO velmora.games (game, player, started, text_index,"
                                " passage)"
                                " SELECT * FROM unnest(CAST(%1 AS uuid[]), CAST(%2 AS text[]),"
                                " CAST(%3 AS timestamptz[]), CAST(%4 AS smallint[]),"
                                " CAST(%5 AS text[]))"
                                " ON CONFLICT DO NOTHING")
                         .arg(literal(games.text()), literal(players.text()),
                              literal(started.text()), literal(texts.text()),
                              literal(passages.text())));
    }
    if (ok && !batch.ends.empty()) {
        const auto n = qsizetype(batch.ends.size());
        ArrayLiteral games(n), outcomes(n);
        for (const GameEndRecord &end : batch.ends) {
            games.addPlain(uuidText(end.game));
            outcomes.addQuoted(end.outcome);
        }
        ok = run(QStringLiteral("INSERT INTO velmora.game_ends (game, outcome)"
                                " SELECT * FROM unnest(CAST(%1 AS uuid[]), CAST(%2 AS text[]))"
                                " ON CONFLICT DO NOTHING")
                         .arg(literal(games.text()), literal(outcomes.text())));
    }
    if (ok && !batch.guesses.empty()) {
        const auto n = qsizetype(batch.guesses.size());
        ArrayLiteral games(n), positions(n), letters(n), attempts(n);
        for (const GuessRecord &guess : batch.guesses) {
            games.addPlain(uuidText(guess.game));
            positions.addPlain(QString::number(guess.position));
            letters.addQuoted(guess.letter);
            attempts.addPlain(QString::number(guess.attempts));
        }
        ok = run(QStringLiteral("INSERT INTO velmora.guesses (game, position, letter, attempts)"
                                " SELECT * FROM unnest(CAST(%1 AS uuid[]), CAST(%2 AS integer[]),"
                                " CAST(%3 AS text[]), CAST(%4 AS smallint[]))"
                                " ON CONFLICT DO NOTHING")
                         .arg(literal(games.text()), literal(positions.text()),
                              literal(letters.text()), literal(attempts.text())));
    }
    if (ok && !database.commit()) {
        m_error = database.lastError();
        ok = false;
    }
    if (!ok && database.isOpen() && !ServerConnection::isConnectionLost(m_error))
        database.rollback();
    return ok;
}

} // namespace velmora::server
