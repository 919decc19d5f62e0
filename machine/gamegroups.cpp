/*
 * Sorts the played games, each with the machine's game at the same index, into overlapping groups,
 * and computes the machine's figures for them. A game is added to the group of all games, to that
 * of its text if the index is 0 to 2, and to its passage set. Because groups can hold the same
 * machine's games, the figures are computed for distinct groups only and then copied to the
 * others.
 */
#include "gamegroups.h"

#include <algorithm>
#include <map>

namespace velmora::machine {

std::vector<GameGroup> gameGroups(const std::vector<store::PlayedGame> &games,
                                  const std::vector<ScoredGame> &machine)
{
    std::vector<GameGroup> groups{{QStringLiteral("all"), {}, {}, {}},
                                  {QStringLiteral("text0"), {}, {}, {}},
                                  {QStringLiteral("text1"), {}, {}, {}},
                                  {QStringLiteral("text2"), {}, {}, {}}};
    std::map<QString, GameGroup> sets;
    const auto add = [&](GameGroup &group, std::size_t i) {
        group.people.push_back(countsOf(games[i].presses));
        group.machine.push_back(machine[i].game);
        group.machineBits.push_back(machine[i].bits);
    };
    for (std::size_t i = 0; i < games.size(); ++i) {
        add(groups[0], i);
        // Group 0 holds all games, so text 2 goes to groups[3]; a game with another index is left
        // out of the text groups.
        if (games[i].textIndex >= 0 && games[i].textIndex <= 2)
            add(groups[static_cast<std::size_t>(games[i].textIndex) + 1], i);
        GameGroup &set = sets[games[i].passageSet];
        set.name = games[i].passageSet;
        add(set, i);
    }
    // The map keeps the empty name (the built-in texts) first.
    for (auto &[name, set] : sets)
        groups.push_back(std::move(set));
    return groups;
}

std::vector<MachineFigures> groupFigures(const std::vector<GameGroup> &groups,
                                         const ParallelFor &parallel)
{
    // Names and people's counts are not compared, as the figures are computed from the machine's
    // side alone. Two empty groups are the same too.
    const auto same = [](const GameGroup &a, const GameGroup &b) {
        return a.machineBits == b.machineBits
               && std::equal(a.machine.begin(), a.machine.end(), b.machine.begin(), b.machine.end(),
                             [](const MachineGame &x, const MachineGame &y) {
                                 return x.counts == y.counts && x.bits == y.bits;
                             });
    };
    std::vector<std::size_t> sameAs(groups.size());
    std::vector<std::size_t> distinct;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        sameAs[g] = g;
        for (const std::size_t d : distinct) {
            if (same(groups[g], groups[d])) {
                sameAs[g] = d;
                break;
            }
        }
        if (sameAs[g] == g)
            distinct.push_back(g);
    }
    std::vector<MachineFigures> figures(groups.size());
    // Each task writes only its own element of a vector already at full size, so the tasks need no
    // lock.
    parallel(distinct.size(), [&](std::size_t i) {
        const GameGroup &group = groups[distinct[i]];
        figures[distinct[i]] = machineFigures(group.machine, group.machineBits);
    });
    // sameAs[g] is g itself or an earlier distinct group, whose figures are ready by now.
    for (std::size_t g = 0; g < groups.size(); ++g)
        figures[g] = figures[sameAs[g]];
    return figures;
}

} // namespace velmora::machine
