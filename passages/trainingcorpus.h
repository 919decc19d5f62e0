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
// `sha256`, when given, receives the SHA-256 of the file's bytes in hex.
QString addCorpusFile(const QString &path, TrainingText &training, QString *sha256 = nullptr);

// What the machine learns from before any corpus: the three built-in texts
// and the passages in use, each as the game plays it.
TrainingText builtInTraining(const std::vector<Passage> &passages);

// The texts the machine was trained on, by their key in the record, so
// that a game's text is scored whole, with its own counts taken out.
std::map<QString, std::u32string> trainedTexts(const std::vector<Passage> &passages);

} // namespace velmora::passages

namespace velmora::passages {

// Everything the machine is trained on before the texts it scores, ready
// to train.
struct MachineTraining
{
    TrainingText text;
    std::map<QString, std::u32string> texts; // trainedTexts() of the built-in texts
    QString corpus; // the corpus file, as given; empty for none
    QString corpusSha256; // of its bytes, in hex
    QString error; // the corpus could not be used: nothing else was trained
};

// The built-in texts and the corpus `corpusFile` (none when empty). The
// texts of the record or the class are added as they are scored (see
// machine::ModelTrainer), so that a passage file named or not changes
// nothing.
MachineTraining machineTraining(const QString &corpusFile);

} // namespace velmora::passages
