/*
 * Compares the game's current texts and history revision with the copies kept from the last
 * update, and returns a bit for each display that differs.
 */
#include "showndisplays.h"

namespace velmora::ui {

namespace {

// Copies `now` into `shown` when they differ; true when they did.
bool take(std::u32string &shown, const std::u32string &now)
{
    if (shown == now)
        return false;
    shown = now;
    return true;
}

} // namespace

ShownDisplays::Changes ShownDisplays::update(const Game &game)
{
    const bool all = !m_known;
    m_known = true;
    Changes changes;
    for (int line = 0; line < Game::kMaskCount; ++line) {
        // take() stands before `all` so that short-circuiting never skips the copy; otherwise a
        // forced update would leave old text behind and the next one would report a change again.
        if (take(m_masks[static_cast<std::size_t>(line)], game.mask(line)) || all)
            changes.set(maskDisplay(line));
    }
    if (take(m_attempts, game.attemptsText()) || all)
        changes.set(Attempts);
    if (take(m_entropy, game.entropyText()) || all)
        changes.set(Entropy);
    const std::uint64_t revision = game.lastHistoryChange().revision;
    if (revision != m_historyRevision || all)
        changes.set(History);
    m_historyRevision = revision;
    return changes;
}

} // namespace velmora::ui
