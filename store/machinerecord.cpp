/*
 * Sets the recorded games beside the machine's results on the same letters and gathers both for
 * the figures. playedGames() reads the games, machinePlay() scores each distinct text and cuts the
 * scores to each game's length, and machineGroups() and contextTables() then pair the two lists by
 * index. The machine list must therefore keep the order and size of the games list. groupFigures()
 * works from the groups alone.
 */
#include "machinerecord.h"

#include <QHash>

#include <algorithm>

namespace velmora::store {

Result<std::vector<PlayedGame>> playedGames(Record &record)
{
    const auto counted = record.gameCounts();
    if (!counted)
        return counted.error();
    std::vector<PlayedGame> games;
    QHash<QUuid, std::size_t> byId;
    for (const GameCounts &g : *counted) {
        if (letterCount(g.counts) == 0)
            continue;
        // The size before the push is the index the new game gets; an index stays valid when the
        // vector grows, where a pointer might not.
        byId.insert(g.game, games.size());
        games.push_back({g.game, g.textIndex, g.passage, g.passageSet, {}, {}});
    }
    auto read = record.gameLetters();
    if (!read)
        return read.error();
    for (GameLetters &letters : *read) {
        const auto it = byId.constFind(letters.game);
        if (it == byId.constEnd())
            continue;
        PlayedGame &game = games[it.value()];
        game.letters = std::move(letters.letters);
        game.presses = std::move(letters.presses);
    }
    return games;
}

std::map<QString, std::u32string> scoredTexts(const std::vector<PlayedGame> &games,
                                              const std::map<QString, std::u32string> &wholeTexts)
{
    std::map<QString, std::u32string> texts;
    for (const PlayedGame &g : games) {
        // The first visit makes an empty entry, so each game's key ends up in the map. Without a
        // whole text the longest run wins: games of 3, 7 and 5 letters leave the 7.
        std::u32string &text = texts[g.passage];
        if (const auto whole = wholeTexts.find(g.passage); whole != wholeTexts.end())
            text = whole->second;
        else if (g.letters.size() > text.size())
            text = g.letters;
    }
    return texts;
}

std::vector<MachinePlayed> machinePlay(const CharacterModel &model,
                                       const std::vector<PlayedGame> &games,
                                       const std::map<QString, std::u32string> &wholeTexts)
{
    std::map<QString, std::vector<ScoredSymbol>> scored;
    for (const auto &[key, text] : scoredTexts(games, wholeTexts))
        scored.emplace(key, model.score(text));
    std::vector<MachinePlayed> machine;
    machine.reserve(games.size());
    for (const PlayedGame &g : games) {
        const std::vector<ScoredSymbol> &all = scored.at(g.passage);
        MachinePlayed m;
        // A game gets only the scores of the letters it reached: with 100 symbols scored and 40
        // letters played, the first 40. The min keeps the range inside the scores when the game is
        // the longer.
        m.scored.assign(
                all.begin(),
                all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), g.letters.size())));
        m.game = machineGame(m.scored, m.scored.size());
        // Positions without a positive rank add no bits, so m.bits can be shorter than m.scored.
        for (const ScoredSymbol &s : m.scored)
            if (s.rank > 0)
                m.bits.push_back(s.bits);
        machine.push_back(std::move(m));
    }
    return machine;
}

std::vector<MachineGroup> machineGroups(const std::vector<PlayedGame> &games,
                                        const std::vector<MachinePlayed> &machine)
{
    // The order matters: below, a game of text n goes into group n + 1, after the group of all
    // games.
    std::vector<MachineGroup> groups{{QStringLiteral("all"), {}, {}, {}},
                                     {QStringLiteral("text0"), {}, {}, {}},
                                     {QStringLiteral("text1"), {}, {}, {}},
                                     {QStringLiteral("text2"), {}, {}, {}}};
    std::map<QString, MachineGroup> sets;
    const auto add = [&](MachineGroup &group, std::size_t i) {
        group.people.push_back(countsOf(games[i].presses));
        group.machine.push_back(machine[i].game);
        group.machineBits.push_back(machine[i].bits);
    };
    for (std::size_t i = 0; i < games.size(); ++i) {
        add(groups[0], i);
        if (games[i].textIndex >= 0 && games[i].textIndex <= 2)
            add(groups[static_cast<std::size_t>(games[i].textIndex) + 1], i);
        MachineGroup &set = sets[games[i].passageSet];
        set.name = games[i].passageSet;
        add(set, i);
    }
    // The map keeps the empty name (the built-in texts) first.
    for (auto &[name, set] : sets)
        groups.push_back(std::move(set));
    return groups;
}

std::vector<MachineFigures> groupFigures(const std::vector<MachineGroup> &groups,
                                         const ParallelFor &parallel)
{
    // Names and people's counts are left out of the comparison, as machineFigures() is given only
    // the machine's games and bits.
    const auto same = [](const MachineGroup &a, const MachineGroup &b) {
        return a.machineBits == b.machineBits
               && std::equal(a.machine.begin(), a.machine.end(), b.machine.begin(), b.machine.end(),
                             [](const MachineGame &x, const MachineGame &y) {
                                 return x.counts == y.counts && x.bits == y.bits;
                             });
    };
    // Holds the index of the earliest equal group, or the group's own: if group 4 equals group 0,
    // sameAs[4] is 0 and only 0 joins `distinct`.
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
    // Each task writes a slot of its own in a vector already at full size, so the tasks need no
    // lock between them.
    parallel(distinct.size(), [&](std::size_t i) {
        const MachineGroup &group = groups[distinct[i]];
        figures[distinct[i]] = machineFigures(group.machine, group.machineBits);
    });
    // sameAs[g] is never above g and names a group computed above, so copying in place reads
    // finished figures.
    for (std::size_t g = 0; g < groups.size(); ++g)
        figures[g] = figures[sameAs[g]];
    return figures;
}

ContextTables contextTables(const std::vector<PlayedGame> &games,
                            const std::vector<MachinePlayed> &machine)
{
    ContextTables tables;
    // Each game adds one run to both tables, the person's presses and the machine's ranks over the
    // same positions.
    for (std::size_t i = 0; i < games.size(); ++i) {
        tables.people.addGame(games[i].presses);
        std::vector<int> ranks;
        for (const ScoredSymbol &s : machine[i].scored)
            ranks.push_back(s.rank);
        tables.machine.addGame(ranks);
    }
    return tables;
}

} // namespace velmora::store
