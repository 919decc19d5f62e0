#pragma once

#include "passagefile.h"
#include "velmora/trainingtext.h"

#include <QString>

#include <map>
#include <vector>

namespace velmora::passages {

// A corpus larger than this is refused before it is read.
inline constexpr qint64 kMaxCorpusBytes = 64 * 1024 * 1024;

// Adds a corpus file (UTF-8 Greek text of any kind, polytonic or modern) to
// `training`, folded to the alphabet exactly as passages are. Returns a
// message naming the file when it cannot be used (missing, unreadable, too
// large, not UTF-8), and adds nothing then; empty when it was added. The
// file is only read. A copy of a scorable text inside it is not learnt from
// (see TrainingText).
QString addCorpusFile(const QString &path, TrainingText &training);

// What the machine learns from before any corpus: the three built-in texts
// and the passages in use, each as the game plays it.
TrainingText builtInTraining(const std::vector<Passage> &passages);

// The texts the machine was trained on, by their key in the record, so
// that a game's text is scored whole, with its own counts taken out.
std::map<QString, std::u32string> trainedTexts(const std::vector<Passage> &passages);

} // namespace velmora::passages

namespace velmora::passages {

// Everything the machine is trained on, ready to train.
struct MachineTraining
{
    TrainingText text;
    std::map<QString, std::u32string> texts; // trainedTexts()
    QString error; // the corpus could not be used: nothing else was trained
};

// The built-in texts, the passages of `passageFile` (none when empty or
// unusable) and the corpus `corpusFile` (none when empty).
MachineTraining machineTraining(const QString &passageFile, const QString &corpusFile);

} // namespace velmora::passages
