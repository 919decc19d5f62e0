/*
 * Trains a model when one is first needed and shares it until a new text to score would change the
 * training. Both methods hold one mutex throughout, so a caller waits for a running training. The
 * returned pointer keeps its model alive after a newer one replaces it.
 */
#include "machinetrainer.h"

namespace velmora::store {

MachineTrainer::MachineTrainer(TrainingText training, Smoothing smoothing)
    : m_training(std::move(training)), m_smoothing(smoothing)
{ }

std::shared_ptr<const CharacterModel>
MachineTrainer::model(const std::function<void(double)> &progress)
{
    const std::lock_guard lock(m_mutex);
    if (!m_model)
        m_model = std::make_shared<const CharacterModel>(
                CharacterModel::train(m_training, m_smoothing, progress));
    return m_model;
}

std::shared_ptr<const CharacterModel>
MachineTrainer::modelFor(const std::map<QString, std::u32string> &texts)
{
    const std::lock_guard lock(m_mutex);
    // The views point into `texts`, which outlives them here; keying by symbols merges a text that
    // comes under two keys.
    std::map<std::string, std::u32string_view> fresh;
    for (const auto &[key, text] : texts) {
        if (text.size() < kMinHeldOutSymbols)
            continue;
        std::string symbols = symbolIndices(text);
        if (m_training.scorable().contains(symbols) || m_considered.contains(symbols))
            continue;
        // Marked even if holding it out turns out to change nothing, so the check is not repeated.
        m_considered.insert(symbols);
        fresh.emplace(std::move(symbols), text);
    }
    std::vector<std::string> keys;
    for (const auto &[symbols, text] : fresh)
        keys.push_back(symbols);
    // A text with no copy in the corpus and inside no trained text scores
    // alike held out or not: the model trained so far serves.
    const std::vector<std::string> changed
            = keys.empty() ? keys : m_training.changedByHoldingOut(keys);
    for (const std::string &symbols : changed)
        m_training.addHeldOut(fresh.at(symbols));
    // With no model yet, one is trained even when nothing changed.
    if (!m_model || !changed.empty())
        m_model = std::make_shared<const CharacterModel>(
                CharacterModel::train(m_training, m_smoothing));
    return m_model;
}

} // namespace velmora::store
