#pragma once

#include "commandresult.h"
#include "modelcommands.h"
#include "reportdocument.h"

#include <QString>

namespace velmora::app {

// The report's part on the betting game: per group of games (all texts,
// each built-in text, each passage file), the betting estimate -mean log2
// of the true letter's share with its two-stage bootstrap interval, beside
// people's U and L of the guessing games and the machine's bits per letter
// on the same letters (the positions of the same texts that were bet on).
// Nothing when the record holds no bets.
Result<store::ReportDocument> bettingReportText(const QString &database,
                                                const TrainedMachine *machine);

} // namespace velmora::app
