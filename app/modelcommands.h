#pragma once

#include "commandresult.h"
#include "modeloptions.h"
#include "modeltrainer.h"
#include "playedgames.h"
#include "reportdocument.h"
#include "velmora/charactermodel.h"

#include <QString>

#include <cstdio>
#include <memory>

namespace velmora::app {

// The machine for the record: trained on the built-in texts and the corpus,
// and on the texts it scores as they are read (see machine::ModelTrainer).
struct TrainedMachine
{
    std::shared_ptr<machine::ModelTrainer> trainer;
    std::map<QString, std::u32string> texts; // the built-in texts, by key
    QString corpus; // the corpus file; empty for none
    QString corpusSha256;
};
// Reads the corpus; fails as Invalid, saying why, when it cannot be used.
Result<TrainedMachine> trainMachine(const QString &corpusFile);

// What a model learnt from, in one sentence: its letters and the corpus
// file with its SHA-256; below kFewTrainingLetters, a note that it read
// little and how to give it a corpus.
QString trainingText(const TrainedMachine &machine, const CharacterModel &model);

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
// What the model learnt from goes to `err` (trainingText()). With
// `classGames`, those games (the class's on the server) instead of the
// record's.
Result<> runModelExport(const QString &database, const QString &target,
                        const TrainedMachine &machine, std::FILE *out, std::FILE *err,
                        const std::vector<store::PlayedGame> *classGames = nullptr);

} // namespace velmora::app
