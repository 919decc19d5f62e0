#pragma once

#include "store.h"
#include "velmora/charactermodel.h"
#include "velmora/contextlength.h"
#include "velmora/machinegame.h"
#include "velmora/parallel.h"

#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::store {

// One recorded game with its letters in the order played.
struct PlayedGame
{
    QUuid game;
    int textIndex = 0; // -1 for a passage
    QString passage; // the text's key
    QString passageSet; // empty for the built-in texts
    std::u32string letters; // the letters solved, from position 0
    std::vector<int> presses; // per position
};

// Every recorded game with at least one letter, in the record's order.
Result<std::vector<PlayedGame>> playedGames(Record &record);

// The machine's part of one recorded game: its rank and -log2 p at every
// position the person played.
struct MachinePlayed
{
    std::vector<ScoredSymbol> scored;
    MachineGame game;
    std::vector<double> bits;
};

// The text of each key of `games` as the machine scores it: whole when
// `wholeTexts` holds it (the texts trained on, the record's texts), else
// the longest run of letters its games played.
std::map<QString, std::u32string> scoredTexts(const std::vector<PlayedGame> &games,
                                              const std::map<QString, std::u32string> &wholeTexts);

// The machine's game beside each of `games`. Each distinct text is scored
// once, as scoredTexts() gives it (the model leaves out the counts of every
// text it was trained on that holds it).
std::vector<MachinePlayed> machinePlay(const CharacterModel &model,
                                       const std::vector<PlayedGame> &games,
                                       const std::map<QString, std::u32string> &wholeTexts);

// A group of games: its people's counts and the machine's games.
struct MachineGroup
{
    QString name;
    std::vector<PressCounts> people;
    std::vector<MachineGame> machine;
    std::vector<std::vector<double>> machineBits;
};

// All games, texts 0, 1, 2, then each passage set that has games (the
// built-in texts first, then passage files by name).
std::vector<MachineGroup> machineGroups(const std::vector<PlayedGame> &games,
                                        const std::vector<MachinePlayed> &machine);

// machineFigures() of each group, computed through `parallel`; a group of
// the same machine's games as an earlier one (all games and the built-in
// texts' set, when only those were played) is computed once.
std::vector<MachineFigures> groupFigures(const std::vector<MachineGroup> &groups,
                                         const ParallelFor &parallel = serially);

// People's and the machine's counts by the number of letters known.
struct ContextTables
{
    ContextTable people;
    ContextTable machine;
};
ContextTables contextTables(const std::vector<PlayedGame> &games,
                            const std::vector<MachinePlayed> &machine);

} // namespace velmora::store
