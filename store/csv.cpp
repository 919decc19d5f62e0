#include "csv.h"

namespace velmora::store {

namespace {

QString csvField(QString field)
{
    // A cell that a spreadsheet would take for a formula starts with a
    // quote mark, the usual guard.
    if (!field.isEmpty() && QStringView(u"=+-@\t").contains(field.front()))
        field.prepend(u'\'');
    const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\n')
                       || field.contains(u'\r')
                       || (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!quote)
        return field;
    QString quoted = field;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QString csvHeader()
{
    return QStringLiteral("game,player,started,text,passage,position,letter,attempts\r\n");
}

QString csvLine(const ExportRow &row)
{
    const QStringList fields{
            row.game.toString(QUuid::WithoutBraces),
            row.player,
            row.started.toUTC().toString(Qt::ISODateWithMs),
            row.textIndex < 0 ? QString() : QString::number(row.textIndex),
            row.passage,
            QString::number(row.position),
            row.letter,
            QString::number(row.attempts),
    };
    QStringList quoted;
    for (const QString &field : fields)
        quoted << csvField(field);
    return quoted.join(u',') + QStringLiteral("\r\n");
}

bool writeCsv(const RowSource &rows, const std::function<void(const QByteArray &)> &write)
{
    write(csvHeader().toUtf8());
    return rows([&write](const ExportRow &row) { write(csvLine(row).toUtf8()); });
}

} // namespace velmora::store
