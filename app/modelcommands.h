#pragma once

#include "commandresult.h"
#include "machinerecord.h"
#include "machinetrainer.h"
#include "modeloptions.h"
#include "reportdocument.h"
#include "velmora/charactermodel.h"

#include <QString>

#include <cstdio>
#include <memory>

namespace velmora::app {

// The machine for the record: trained on the built-in texts, the passage
// file in use and the corpus, once the texts it is to score are known, so
// that those it is not trained on are held out of it.
struct TrainedMachine
{
    std::shared_ptr<store::MachineTrainer> trainer;
    std::map<QString, std::u32string> texts; // trained on, by key
};
// Reads the corpus; fails as Invalid, saying why, when it cannot be used.
Result<TrainedMachine> trainMachine(const QString &passageFile, const QString &corpusFile);

// The report's part on the machine: its rows beside the people's, and both
// by the number of letters known before the guess.
Result<store::ReportDocument> machineReportText(const QString &database,
                                                const TrainedMachine &machine);
// The same for `games`, wherever they were read; `wholeTexts` are the texts
// known whole besides those trained on (the record's).
store::ReportDocument machineReportBody(const std::vector<store::PlayedGame> &games,
                                        const TrainedMachine &machine,
                                        const std::map<QString, std::u32string> &wholeTexts = {});

// --export-model: per recorded game and position, the machine's rank of
// the letter and -log2 of its probability, as CSV to `out` or a new file.
Result<> runModelExport(const QString &database, const QString &target,
                        const TrainedMachine &machine, std::FILE *out);

} // namespace velmora::app
