/*
 * Turns export rows and bets into CSV records and reads CSV text back into rows of fields. On the
 * way out each value goes through csvField, csvRecord joins them, and writeCsv hands the header
 * and then each line to a sink as it comes. CsvReader decodes its whole input in the constructor,
 * then next() moves one cursor through the text, one record a call. Column lists and the lines
 * that fill them are separate, so a change of order in one needs the same change in the other.
 */
#include "csv.h"

#include "velmora/numberformat.h"

#include <cmath>

#include <QStringDecoder>

namespace velmora::store {

QString csvField(QString field)
{
    // A cell that a spreadsheet would take for a formula starts with a
    // quote mark, the usual guard. A field that starts with a quote mark of
    // its own gets one more, so that the reader can take exactly one away.
    if (!field.isEmpty() && QStringView(u"=+-@\t'").contains(field.front()))
        field.prepend(u'\'');
    // Tested after the guard is in place, so the quotes go round it: =a,b becomes '=a,b and is
    // then written as "'=a,b".
    const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\n')
                       || field.contains(u'\r')
                       || (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!quote)
        return field;
    QString quoted = field;
    // Doubling comes before the outer quotes are put on, or those would be doubled too: a"b ends
    // as "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvRecord(const QStringList &fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u',';
        line += csvField(fields[i]);
    }
    return line + QStringLiteral("\r\n");
}

QStringList csvColumnsWithoutEnded()
{
    return {QStringLiteral("game"),   QStringLiteral("player"),  QStringLiteral("started"),
            QStringLiteral("text"),   QStringLiteral("passage"), QStringLiteral("position"),
            QStringLiteral("letter"), QStringLiteral("attempts")};
}

QStringList csvColumns()
{
    return csvColumnsWithoutEnded() << QStringLiteral("ended");
}

QStringList passageCsvColumns()
{
    return {QStringLiteral("passage"), QStringLiteral("source"), QStringLiteral("text")};
}

QString csvHeader()
{
    return csvRecord(csvColumns());
}

QString csvLine(const ExportRow &row)
{
    // The values must stand in the order of csvColumns(). The start is converted to UTC, so the
    // text does not depend on the time zone the row carries.
    return csvRecord({
            row.game.toString(QUuid::WithoutBraces),
            row.player,
            row.started.toUTC().toString(Qt::ISODateWithMs),
            row.textIndex < 0 ? QString() : QString::number(row.textIndex),
            row.passage,
            QString::number(row.position),
            row.letter,
            QString::number(row.attempts),
            row.ended,
    });
}

QStringList betCsvColumns()
{
    QStringList columns{QStringLiteral("game"),     QStringLiteral("player"),
                        QStringLiteral("text"),     QStringLiteral("passage"),
                        QStringLiteral("position"), QStringLiteral("letter"),
                        QStringLiteral("share"),    QStringLiteral("bits")};
    // One column a symbol, in kAlphabet's order; betCsvLine adds the shares in the order
    // sharesOf() gives them, so the two orders have to agree.
    for (const Symbol &symbol : kAlphabet)
        columns << (symbol.letter == U' ' ? QStringLiteral("b_space")
                                          : QStringLiteral("b_")
                                                    + QString::fromStdU32String(
                                                            std::u32string(1, symbol.letter)));
    return columns;
}

QString betCsvLine(const BetRow &row)
{
    const auto number = [](long double value) {
        return QString::fromStdU32String(formatGeneral(value, U'.'));
    };
    // The bits are -log2 of the share on the true letter: a share of 0.5 costs 1 bit, 0.25 costs
    // 2.
    QStringList fields{
            row.game.toString(QUuid::WithoutBraces),
            row.player,
            row.textIndex < 0 ? QString() : QString::number(row.textIndex),
            row.passage,
            QString::number(row.position),
            row.letter,
            number(row.share),
            number(-std::log2(row.share)),
    };
    for (long double share : sharesOf(row.chips))
        fields << number(share);
    return csvRecord(fields);
}

bool writeCsv(const RowSource &rows, const std::function<void(const QByteArray &)> &write)
{
    write(csvHeader().toUtf8());
    // The header is already out when the first row is asked for, so a source that fails leaves a
    // partial export behind, and false is how the caller learns of it.
    return rows([&write](const ExportRow &row) { write(csvLine(row).toUtf8()); });
}

CsvReader::CsvReader(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Stateless makes a sequence cut off at the end of the input count as an error instead of
    // being held back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    m_text = decoder.decode(bytes);
    if (decoder.hasError()) {
        // The line of the first bytes that are not UTF-8.
        qint64 line = 1;
        // A line feed byte never occurs inside a longer UTF-8 sequence, so splitting there cuts no
        // valid character. A fresh decoder each time keeps one line's result out of the next.
        for (const QByteArray &part : bytes.split('\n')) {
            QStringDecoder lineDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            (void)lineDecoder.decode(part);
            if (lineDecoder.hasError())
                break;
            ++line;
        }
        m_errorLine = line;
        m_error = QStringLiteral("bytes that are not UTF-8");
        m_at = m_text.size();
    }
}

// An error is final: once m_error is set, later calls return false at once. After a false return
// `row` may hold the fields read before the error.
bool CsvReader::next(CsvRow &row)
{
    if (!m_error.isEmpty())
        return false;
    const qsizetype size = m_text.size();
    // Empty lines between records are skipped.
    while (m_at < size && (m_text[m_at] == u'\n' || m_text[m_at] == u'\r')) {
        if (m_text[m_at] == u'\n')
            ++m_line;
        ++m_at;
    }
    if (m_at >= size)
        return false;
    // Taken before the fields are read, since a quoted field can run over several lines and move
    // m_line on.
    row.line = m_line;
    row.fields.clear();
    QString field;
    // Each pass reads one field and what ends it: a comma starts another pass, a line end or the
    // end of the text finishes the record. A comma as the very last character still gives an empty
    // field after it.
    while (true) {
        if (m_at < size && m_text[m_at] == u'"') {
            const qint64 opened = m_line;
            ++m_at;
            while (true) {
                if (m_at >= size) {
                    m_error = QStringLiteral("a quoted field opened on line %1 is not closed")
                                      .arg(opened);
                    m_errorLine = opened;
                    return false;
                }
                const QChar c = m_text[m_at++];
                if (c == u'"') {
                    // Two quotes together stand for one and the field goes on; a single one closes
                    // it.
                    if (m_at < size && m_text[m_at] == u'"') {
                        field += u'"';
                        ++m_at;
                        continue;
                    }
                    break;
                }
                if (c == u'\n')
                    ++m_line;
                field += c;
            }
            if (m_at < size && m_text[m_at] != u',' && m_text[m_at] != u'\n'
                && !(m_text[m_at] == u'\r' && m_at + 1 < size && m_text[m_at + 1] == u'\n')
                && !(m_text[m_at] == u'\r' && m_at + 1 == size)) {
                m_error = QStringLiteral("text after a closing quote");
                m_errorLine = m_line;
                return false;
            }
        } else {
            const qsizetype start = m_at;
            while (m_at < size && m_text[m_at] != u',' && m_text[m_at] != u'\n'
                   && m_text[m_at] != u'\r')
                ++m_at;
            field = m_text.sliced(start, m_at - start);
            if (field.contains(u'"')) {
                m_error = QStringLiteral("a quote inside a field that is not quoted");
                m_errorLine = m_line;
                return false;
            }
        }
        // The writer's guard against spreadsheet formulas comes off.
        if (field.startsWith(u'\''))
            field.remove(0, 1);
        row.fields << field;
        field.clear();
        if (m_at >= size)
            return true;
        const QChar c = m_text[m_at++];
        if (c == u',')
            continue;
        // The pair is taken as one line end, so m_line goes up by one for it.
        if (c == u'\r' && m_at < size && m_text[m_at] == u'\n')
            ++m_at;
        else if (c == u'\r') {
            m_error = QStringLiteral("a carriage return outside quotes");
            m_errorLine = m_line;
            return false;
        }
        ++m_line;
        return true;
    }
}

} // namespace velmora::store
