// Every recorded guess with its game, one at a time, for the export.
#include "storeconnection.h"

#include <QSqlError>
#include <QSqlQuery>

#include "velmora/texts.h"

namespace velmora::store {

// Reads guesses joined to their games, so a game without guesses gives no row. Rows come by start,
// then game, then position, each passed on as it is read. The same ExportRow is refilled for every
// call, so the callback must copy what it wants to keep.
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
        // NULL has to become -1 here: toInt() alone would give 0, which is a valid index.
        r.textIndex = query.value(3).isNull() ? -1 : query.value(3).toInt();
        r.passage = query.value(7).toString();
        // Without a stored passage key, the key comes from the text index, if that is in range.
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
    // next() returns false on an error as well as at the end, so only lastError() tells a complete
    // read from a broken one.
    if (query.lastError().isValid())
        return failFromSql(query.lastError(), QStringLiteral("reading the guesses"));
    return {};
}

} // namespace velmora::store
