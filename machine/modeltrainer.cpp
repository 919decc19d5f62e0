#include "modeltrainer.h"

namespace velmora::machine {

ModelTrainer::ModelTrainer(TrainingText training, Smoothing smoothing)
    : m_training(std::move(training)), m_smoothing(smoothing)
{ }

std::shared_ptr<const CharacterModel>
ModelTrainer::model(const std::function<void(double)> &progress)
{
    const std::lock_guard lock(m_mutex);
    if (!m_model)
        m_model = std::make_shared<const CharacterModel>(
                CharacterModel::train(m_training, m_smoothing, progress));
    return m_model;
}

std::shared_ptr<const CharacterModel>
ModelTrainer::modelFor(const std::map<QString, std::u32string> &texts,
                       const std::function<void(double)> &progress)
{
    const std::lock_guard lock(m_mutex);
    bool added = false;
    // The texts in the order of their symbols, so that the same texts train
    // the same model whatever their keys or the order they came in.
    std::map<std::string, std::u32string_view> fresh;
    for (const auto &[key, text] : texts) {
        std::string symbols = symbolIndices(text);
        if (symbols.empty() || m_training.scorable().contains(symbols))
            continue;
        fresh.emplace(std::move(symbols), text);
    }
    for (const auto &[symbols, text] : fresh) {
        m_training.addScorable(text);
        added = true;
    }
    if (!m_model || added)
        m_model = std::make_shared<const CharacterModel>(
                CharacterModel::train(m_training, m_smoothing, progress));
    return m_model;
}

} // namespace velmora::machine
