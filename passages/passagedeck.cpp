#include "passagedeck.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace velmora::passages {

std::size_t systemRandomPick(std::size_t n)
{
    return static_cast<std::size_t>(QRandomGenerator::global()->bounded(static_cast<quint64>(n)));
}

PassageDeck::PassageDeck(std::vector<Passage> passages, RandomPick pick, PlayCount playCount)
    : m_passages(std::move(passages)), m_pick(std::move(pick)), m_playCount(std::move(playCount))
{
    if (m_passages.empty())
        throw std::invalid_argument("a passage deck needs at least one passage");
}

const Passage &PassageDeck::next() const
{
    std::vector<std::int64_t> counts(m_passages.size(), 0);
    if (m_playCount) {
        for (std::size_t i = 0; i < m_passages.size(); ++i)
            counts[i] = m_playCount(m_passages[i].text);
    }
    return m_passages[chooseLeastPlayed(counts, m_pick)];
}

} // namespace velmora::passages
