#include "bettingrecord.h"

#include "velmora/texts.h"

#include <cmath>
#include <set>

namespace velmora::store {

Result<BettingRecord> readBettingRecord(Record &store)
{
    BettingRecord record;
    std::map<QUuid, std::size_t> index;
    const auto read = store.forEachBet([&](const BetRow &row) {
        auto [at, added] = index.try_emplace(row.game, record.games.size());
        if (added) {
            BetGame &game = record.games.emplace_back();
            game.passage = row.passage;
            game.textIndex = row.textIndex;
            game.passageSet = row.passageSet;
        }
        BetGame &game = record.games[at->second];
        game.bits.push_back(-std::log2(row.share));
        game.positions.push_back(row.position);
    });
    if (!read)
        return read.error();
    if (record.games.empty())
        return record;

    std::map<QString, std::set<int>> betOn;
    for (const BetGame &game : record.games)
        betOn[game.passage].insert(game.positions.begin(), game.positions.end());
    const auto counts = store.gameCounts();
    if (!counts)
        return counts.error();
    const auto letters = store.gameLetters();
    if (!letters)
        return letters.error();
    std::map<QUuid, QString> passageOf;
    for (const GameCounts &game : *counts)
        passageOf.emplace(game.game, game.passage);
    for (const GameLetters &game : *letters) {
        const auto passage = passageOf.find(game.game);
        if (passage == passageOf.end())
            continue;
        const auto positions = betOn.find(passage->second);
        if (positions == betOn.end())
            continue;
        PressCounts &pooled = record.peopleOnBetLetters[passage->second];
        for (std::size_t i = 0; i < game.presses.size(); ++i) {
            const int presses = game.presses[i];
            if (positions->second.contains(static_cast<int>(i)) && presses >= 1 && presses <= 25)
                ++pooled[static_cast<std::size_t>(presses - 1)];
        }
    }
    return record;
}

std::vector<BettingRow> bettingRows(const BettingRecord &record,
                                    const std::map<QString, std::vector<ScoredSymbol>> *machine)
{
    std::vector<std::pair<QString, std::vector<const BetGame *>>> groups{
            {QStringLiteral("all texts"), {}},
            {QStringLiteral("text 0"), {}},
            {QStringLiteral("text 1"), {}},
            {QStringLiteral("text 2"), {}}};
    std::map<QString, std::vector<const BetGame *>> sets;
    for (const BetGame &game : record.games) {
        groups[0].second.push_back(&game);
        if (game.textIndex >= 0 && game.textIndex < kTextCount)
            groups[static_cast<std::size_t>(game.textIndex) + 1].second.push_back(&game);
        else if (!game.passageSet.isEmpty())
            sets[game.passageSet].push_back(&game);
    }
    for (auto &[name, games] : sets)
        groups.emplace_back(QStringLiteral("passages of ") + name, std::move(games));

    std::vector<BettingRow> rows;
    for (const auto &[name, games] : groups) {
        BettingRow row;
        row.name = name;
        row.games = games.size();
        std::vector<std::vector<long double>> bitsByGame;
        long double bits = 0;
        long double machineBits = 0;
        std::int64_t machineLetters = 0;
        std::set<QString> passages;
        for (const BetGame *game : games) {
            bitsByGame.push_back(game->bits);
            for (long double b : game->bits)
                bits += b;
            row.letters += static_cast<std::int64_t>(game->bits.size());
            passages.insert(game->passage);
            if (!machine)
                continue;
            const auto scored = machine->find(game->passage);
            if (scored == machine->end())
                continue;
            for (int position : game->positions) {
                const auto p = static_cast<std::size_t>(position);
                if (p < scored->second.size() && scored->second[p].rank > 0) {
                    machineBits += scored->second[p].bits;
                    ++machineLetters;
                }
            }
        }
        if (row.letters > 0)
            row.estimate = bits / static_cast<long double>(row.letters);
        row.interval = meanBitsInterval(bitsByGame);
        PressCounts together{};
        for (const QString &passage : passages) {
            if (const auto found = record.peopleOnBetLetters.find(passage);
                found != record.peopleOnBetLetters.end())
                for (std::size_t k = 0; k < together.size(); ++k)
                    together[k] += found->second[k];
        }
        row.people = bounds(together);
        if (machineLetters > 0)
            row.machine = machineBits / static_cast<long double>(machineLetters);
        rows.push_back(row);
    }
    return rows;
}

} // namespace velmora::store
