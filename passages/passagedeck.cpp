/*
 * Keeps the passages to play and picks one for each game by its play count. The counts are asked
 * for anew at each call of next(), so they are never stored here.
 */
#include "passagedeck.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace velmora::passages {

std::size_t systemRandomPick(std::size_t n)
{
    return static_cast<std::size_t>(QRandomGenerator::global()->bounded(static_cast<quint64>(n)));
}

PassageDeck::PassageDeck(std::vector<Passage> passages, RandomPick pick, PlayCounts playCounts)
    : m_passages(std::move(passages)), m_pick(std::move(pick)), m_playCounts(std::move(playCounts))
{
    // Tests the member because the parameter has already been moved from.
    if (m_passages.empty())
        throw std::invalid_argument("a passage deck needs at least one passage");
}

const Passage &PassageDeck::next() const
{
    std::vector<std::int64_t> counts;
    if (m_playCounts)
        counts = m_playCounts(m_passages);
    // No record, or one that does not fit: every passage counts as unplayed.
    if (counts.size() != m_passages.size())
        counts.assign(m_passages.size(), 0);
    // The reference points into the deck, so it must not outlive it.
    return m_passages[chooseLeastPlayed(counts, m_pick)];
}

} // namespace velmora::passages
