#pragma once

#include "store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace velmora::store {

// Every CSV the program writes goes through csvRecord: RFC 4180 with CRLF
// line ends, a field quoted when it holds a comma, a quote, a line end or a
// leading or trailing space (a quote inside doubled), UTF-8 without a
// byte-order mark. A field that starts with =, +, -, @, a tab or a quote
// mark gets a quote mark in front, so that a spreadsheet cannot run it as a
// formula; the reader below takes it off again.
QString csvField(QString field);
QString csvRecord(const QStringList &fields);

// The export's header line,
// game,player,started,text,passage,position,letter,attempts,ended; text is
// empty for a passage of the player's, ended is finished, reset or closed,
// empty while the game is open.
QString csvHeader();
QString csvLine(const ExportRow &row);
// The export's columns before `ended` was added, still read by the import.
QStringList csvColumnsWithoutEnded();
QStringList csvColumns();

// The passages file: passage,source,text, a line for each text.
QStringList passageCsvColumns();

// The bets' export: game,player,text,passage,position,letter,share,bits,
// then the share of each of the 25 symbols (b_Α ... b_Ω, b_space); text is
// empty for a passage of the player's, the numbers have 15 significant
// digits and a point.
QStringList betCsvColumns();
QString betCsvLine(const BetRow &row);

// Hands each row of an export to the sink, in order; false when the rows
// could not all be read.
using RowSink = std::function<void(const ExportRow &)>;
using RowSource = std::function<bool(const RowSink &)>;

// The export: the header, then a line for each row `rows` hands on, each
// passed to `write` as UTF-8. Returns what `rows` returns.
bool writeCsv(const RowSource &rows, const std::function<void(const QByteArray &)> &write);

// One record of a CSV file read back, with the line it starts on (from 1).
struct CsvRow
{
    qint64 line = 0;
    QStringList fields;
};

// Reads CSV as csvRecord writes it, and as other programs do: CRLF or LF
// line ends, quoted fields with doubled quotes, a UTF-8 byte-order mark at
// the start. Hands on each record in order; stops at the first that cannot
// be read (a quote left open, text after a closing quote, bytes that are
// not UTF-8) and returns false with the line and the reason. An empty line
// is skipped.
class CsvReader
{
public:
    explicit CsvReader(QByteArray bytes);

    // The next record; false at the end or at an error (see error()).
    bool next(CsvRow &row);
    // Why reading stopped early; empty at the end of the file.
    QString error() const { return m_error; }
    qint64 errorLine() const { return m_errorLine; }

private:
    QString m_text;
    qsizetype m_at = 0;
    qint64 m_line = 1;
    QString m_error;
    qint64 m_errorLine = 0;
};

} // namespace velmora::store
