#pragma once

#include "playedgames.h"
#include "velmora/charactermodel.h"
#include "velmora/machinegame.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace velmora::machine {

// The machine's part of one recorded game: its rank and -log2 p at every
// position the person played.
struct ScoredGame
{
    std::vector<ScoredSymbol> scored;
    MachineGame game;
    std::vector<double> bits;
};

// The text of each key of `games` as the machine scores it: whole when
// `wholeTexts` holds it (the texts trained on, the record's texts), else
// the longest run of letters its games played.
std::map<QString, std::u32string> scoredTexts(const std::vector<store::PlayedGame> &games,
                                              const std::map<QString, std::u32string> &wholeTexts);

// The machine's game beside each of `games`. Each distinct text is scored
// once, as scoredTexts() gives it (the model leaves out the counts of every
// text it was trained on that holds it).
std::vector<ScoredGame> scoreGames(const CharacterModel &model,
                                   const std::vector<store::PlayedGame> &games,
                                   const std::map<QString, std::u32string> &wholeTexts);

} // namespace velmora::machine
