/*
 * Scores the text behind each recorded game with the character model and keeps the part that was
 * played. scoreGames() takes one text per passage key from scoredTexts(), scores it once, and then
 * copies a prefix of those scores into each game on that key.
 */
#include "scoredgames.h"

#include <algorithm>

namespace velmora::machine {

std::map<QString, std::u32string> scoredTexts(const std::vector<store::PlayedGame> &games,
                                              const std::map<QString, std::u32string> &wholeTexts)
{
    std::map<QString, std::u32string> texts;
    for (const store::PlayedGame &g : games) {
        // Makes an entry for each key met, so scored.at() in scoreGames() finds one for each game.
        std::u32string &text = texts[g.passage];
        if (const auto whole = wholeTexts.find(g.passage); whole != wholeTexts.end())
            text = whole->second;
        else if (g.letters.size() > text.size())
            text = g.letters;
    }
    return texts;
}

std::vector<ScoredGame> scoreGames(const CharacterModel &model,
                                   const std::vector<store::PlayedGame> &games,
                                   const std::map<QString, std::u32string> &wholeTexts)
{
    std::map<QString, std::vector<ScoredSymbol>> scored;
    for (const auto &[key, text] : scoredTexts(games, wholeTexts))
        scored.emplace(key, model.score(text));
    std::vector<ScoredGame> machine;
    machine.reserve(games.size());
    for (const store::PlayedGame &g : games) {
        const std::vector<ScoredSymbol> &all = scored.at(g.passage);
        ScoredGame m;
        // The smaller size keeps the range inside the scores: 120 scores and 45 letters played
        // give the first 45.
        m.scored.assign(
                all.begin(),
                all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), g.letters.size())));
        m.game = machineGame(m.scored, m.scored.size());
        // Positions with rank 0 or below are left out, so bits may be shorter than scored and
        // their indexes need not match.
        for (const ScoredSymbol &s : m.scored)
            if (s.rank > 0)
                m.bits.push_back(s.bits);
        machine.push_back(std::move(m));
    }
    return machine;
}

} // namespace velmora::machine
