#pragma once

#include "store.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace velmora::store {

// Writes every recorded guess as CSV (RFC 4180: CRLF line ends, fields
// quoted when they hold a comma, a quote, a line end or a leading or
// trailing space) in UTF-8, after the header line
// game,player,started,text,passage,position,letter,attempts; text is empty
// for a passage of the player's.
QString csvHeader();
QString csvLine(const ExportRow &row);

// Hands each row of an export to the sink, in order; false when the rows
// could not all be read.
using RowSink = std::function<void(const ExportRow &)>;
using RowSource = std::function<bool(const RowSink &)>;

// The export: the header, then a line for each row `rows` hands on, each
// passed to `write` as UTF-8. Returns what `rows` returns.
bool writeCsv(const RowSource &rows, const std::function<void(const QByteArray &)> &write);

} // namespace velmora::store
