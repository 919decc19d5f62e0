#pragma once

#include "velmora/charactermodel.h"
#include "velmora/trainingtext.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace velmora::machine {

// The machine's model, trained on a training text and on every text it is
// asked to score (TrainingText::addScorable), so that the model depends on
// what was read, never on the order or the options that brought it: the
// built-in texts, every text of the record or the class, and the corpus.
// Each text is scored with its own counts, and those of every text sharing
// a run with it, taken out, and the corpus was cut of every stretch it
// shares (see TrainingText). The texts to score come as they are found (the
// record's, a class's): a model is trained anew when a text is new to it,
// and is then used for all of them. Any number of threads may ask at once;
// a training holds the others up until it ends.
class ModelTrainer
{
public:
    explicit ModelTrainer(TrainingText training, Smoothing smoothing = Smoothing::KneserNey);

    // The latest model; the first is trained on the training text alone.
    // `progress` hears the share done of a training, 0..1.
    std::shared_ptr<const CharacterModel> model(const std::function<void(double)> &progress = {});
    // A model to score `texts` with (by key, each as it is scored), trained
    // on them too.
    std::shared_ptr<const CharacterModel> modelFor(const std::map<QString, std::u32string> &texts,
                                                   const std::function<void(double)> &progress
                                                   = {});

private:
    std::mutex m_mutex;
    TrainingText m_training;
    Smoothing m_smoothing;
    std::shared_ptr<const CharacterModel> m_model;
};

} // namespace velmora::machine
