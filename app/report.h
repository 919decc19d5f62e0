#pragma once

#include "commandresult.h"
#include "reportdocument.h"
#include "velmora/statistics.h"
#include "velmora/textgroups.h"

#include <QString>

#include <vector>

namespace velmora::app {

// The statistics of every game in the record as an aligned plain-text
// table: overall and per text 0, 1, 2. A record that does not exist has no
// games: the report says so, and `missing` is set.
struct RecordReport
{
    QString text;
    bool missing = false;
    store::ReportDocument document; // the same, in parts
};
Result<RecordReport> reportText(const QString &database);

// One line of the report: the games it covers, each as its counts.
struct ReportRow
{
    QString name;
    std::vector<PressCounts> games;
    std::size_t passages = 0; // distinct texts played
};
// Rows for all texts and for texts 0, 1, 2.
std::vector<ReportRow> reportRowsByText(const TextGroups &groups);
// The games of the record that the class server refused as malformed, as
// lines for the report; empty when there are none.
QString setAsideText(const QString &database);
// The table of the report under `title`, with the note on intervals.
store::ReportDocument reportTable(const QString &title, const std::vector<ReportRow> &rows);
// The document as the plain text of --report: paragraphs as they are,
// tables aligned.
QString plainText(const store::ReportDocument &document);
// U and L of the pooled letters after each of `games`, for the chart; at
// most `points` of them, evenly spread, the last always kept.
std::vector<Bounds> boundsAfterEachGame(const std::vector<PressCounts> &games,
                                        std::size_t points = 600);

} // namespace velmora::app
