#pragma once

#include "velmora/charactermodel.h"
#include "velmora/trainingtext.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace velmora::store {

// A run of letters this short is never held out of the training: only a
// game's letters are known of its text then (a whole passage has more), and
// so short a run recurs by chance all through a corpus, where cutting every
// copy would take common words out of the model for every text.
inline constexpr std::size_t kMinHeldOutSymbols = 20;

// The machine's model, trained on a training text with every text it is to
// score but not trained on held out of it (TrainingText::addHeldOut), so
// that no text is scored by a model that saw it. The texts to score come as
// they are found (the record's, a class's): a model is trained anew only
// when a new text would change it, with every text held out so far, and is
// then used for all of them. Any number of threads may ask at once; a
// training holds the others up until it ends.
class MachineTrainer
{
public:
    explicit MachineTrainer(TrainingText training, Smoothing smoothing = Smoothing::KneserNey);

    // The latest model; the first is trained with nothing held out.
    // `progress` hears the share done of a training, 0..1.
    std::shared_ptr<const CharacterModel> model(const std::function<void(double)> &progress = {});
    // A model to score `texts` with (by key, each as it is scored).
    std::shared_ptr<const CharacterModel> modelFor(const std::map<QString, std::u32string> &texts);

private:
    std::mutex m_mutex;
    TrainingText m_training;
    Smoothing m_smoothing;
    std::set<std::string> m_considered; // the texts looked at, by symbolIndices()
    std::shared_ptr<const CharacterModel> m_model;
};

} // namespace velmora::store
