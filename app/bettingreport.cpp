#include "bettingreport.h"
#include "commandoutput.h"
#include "displayname.h"
#include "store.h"
#include "velmora/statistics.h"
#include "velmora/textgroups.h"
#include "velmora/texts.h"

#include <QSet>

#include <map>
#include <set>

namespace velmora::app {

namespace {

// The bets of one game.
struct BetGame
{
    QString passage;
    int textIndex = -1;
    QString passageSet;
    std::vector<long double> bits; // -log2 share, per letter bet on
    std::vector<int> positions;
};

// One row of the table: the betting games it covers.
struct BetGroup
{
    QString name;
    std::vector<const BetGame *> games;
};

} // namespace

Result<store::ReportDocument> bettingReportText(const QString &database,
                                                const TrainedMachine *machine)
{
    store::ReportDocument document;
    store::Store record(database, {store::Store::Mode::ReadOnly, 5000});
    std::map<QUuid, BetGame> byGame;
    std::vector<QUuid> order;
    const auto read = record.forEachBet([&](const store::BetRow &row) {
        auto [at, added] = byGame.try_emplace(row.game);
        if (added) {
            order.push_back(row.game);
            at->second.passage = row.passage;
            at->second.textIndex = row.textIndex;
            at->second.passageSet = row.passageSet;
        }
        at->second.bits.push_back(-std::log2(row.share));
        at->second.positions.push_back(row.position);
    });
    if (!read) {
        if (read.failure() == store::Failure::Missing)
            return document;
        return Error{Failure::Record, read.message()};
    }
    if (byGame.empty())
        return document;

    // The letters bet on, by text: where people and the machine are
    // compared with the bets.
    std::map<QString, std::set<int>> betOn;
    for (const auto &[id, game] : byGame)
        betOn[game.passage].insert(game.positions.begin(), game.positions.end());

    // People's presses on those letters, by text.
    const auto counts = record.gameCounts();
    const auto letters = record.gameLetters();
    if (!counts || !letters)
        return Error{Failure::Record, (!counts ? counts.message() : letters.message())};
    std::map<QUuid, QString> passageOf;
    for (const store::GameCounts &game : *counts)
        passageOf.emplace(game.game, game.passage);
    std::map<QString, PressCounts> people;
    for (const store::GameLetters &game : *letters) {
        const auto passage = passageOf.find(game.game);
        if (passage == passageOf.end())
            continue;
        const auto positions = betOn.find(passage->second);
        if (positions == betOn.end())
            continue;
        PressCounts &pooled = people[passage->second];
        for (std::size_t i = 0; i < game.presses.size(); ++i) {
            const int presses = game.presses[i];
            if (positions->second.contains(static_cast<int>(i)) && presses >= 1 && presses <= 25)
                ++pooled[static_cast<std::size_t>(presses - 1)];
        }
    }

    // The machine's bits on each letter bet on.
    std::map<QString, std::vector<ScoredSymbol>> scored;
    QString machineNote;
    if (machine && machine->trainer) {
        const auto texts = record.playedTexts();
        if (!texts)
            return Error{Failure::Record, texts.message()};
        std::map<QString, std::u32string> whole = machine->texts;
        whole.insert(texts->begin(), texts->end());
        std::map<QString, std::u32string> toScore;
        for (const auto &[key, positions] : betOn)
            if (const auto text = whole.find(key); text != whole.end())
                toScore.emplace(key, text->second);
        const auto model = machine->trainer->modelFor(toScore);
        for (const auto &[key, text] : toScore)
            scored.emplace(key, model->score(text));
    }

    std::vector<BetGroup> groups{{QStringLiteral("all texts"), {}},
                                 {QStringLiteral("text 0"), {}},
                                 {QStringLiteral("text 1"), {}},
                                 {QStringLiteral("text 2"), {}}};
    std::map<QString, BetGroup> sets;
    for (const QUuid &id : order) {
        const BetGame &game = byGame.at(id);
        groups[0].games.push_back(&game);
        if (game.textIndex >= 0 && game.textIndex < kTextCount)
            groups[static_cast<std::size_t>(game.textIndex) + 1].games.push_back(&game);
        else if (!game.passageSet.isEmpty()) {
            BetGroup &set = sets[game.passageSet];
            set.name = QStringLiteral("passages of ") + game.passageSet;
            set.games.push_back(&game);
        }
    }
    for (auto &[name, set] : sets)
        groups.push_back(std::move(set));

    std::vector<QStringList> table{{QString(), QStringLiteral("games"), QStringLiteral("letters"),
                                    QStringLiteral("betting"), QStringLiteral("95% interval"),
                                    QStringLiteral("people U"), QStringLiteral("people L"),
                                    QStringLiteral("people letters"),
                                    QStringLiteral("machine bits per letter")}};
    for (const BetGroup &group : groups) {
        std::vector<std::vector<long double>> bitsByGame;
        long double bits = 0;
        std::int64_t n = 0;
        long double machineBits = 0;
        std::int64_t machineLetters = 0;
        std::set<QString> passages;
        for (const BetGame *game : group.games) {
            bitsByGame.push_back(game->bits);
            for (long double b : game->bits)
                bits += b;
            n += static_cast<std::int64_t>(game->bits.size());
            passages.insert(game->passage);
            const auto machineScores = scored.find(game->passage);
            if (machineScores == scored.end())
                continue;
            for (int position : game->positions) {
                const auto p = static_cast<std::size_t>(position);
                if (p < machineScores->second.size() && machineScores->second[p].rank > 0) {
                    machineBits += machineScores->second[p].bits;
                    ++machineLetters;
                }
            }
        }
        PressCounts together{};
        for (const QString &passage : passages)
            if (const auto found = people.find(passage); found != people.end())
                for (std::size_t k = 0; k < together.size(); ++k)
                    together[k] += found->second[k];
        const Bounds b = bounds(together);
        const auto interval = meanBitsInterval(bitsByGame);
        const QString none = QStringLiteral("-");
        table.push_back(
                {store::displayName(group.name), QString::number(group.games.size()),
                 QString::number(n), n > 0 ? fixed3(bits / static_cast<long double>(n)) : none,
                 interval ? fixed3(interval->low) + QStringLiteral(" to ") + fixed3(interval->high)
                          : none,
                 b.letters > 0 ? fixed3(b.upper) : none,
                 b.letters > 0 ? lowerFixed3(b.lower, b.upper) : none, QString::number(b.letters),
                 machineLetters > 0 ? fixed3(machineBits / static_cast<long double>(machineLetters))
                                    : none});
    }
    document.addText(
            QStringLiteral("\nThe betting game: before each letter the player spread a stake over "
                           "the 25 symbols (%1% of it always evenly); betting is -mean log2 of the "
                           "true letter's share, bits per letter, an estimate of the player's "
                           "cross-entropy, not a bound. Its interval is the same two-stage "
                           "bootstrap as U's, from %2 games and %3 letters on. People's U and L "
                           "(of the guessing games) and the machine's bits per letter are on the "
                           "same letters: the positions of the same texts that were bet on.\n\n")
                    .arg(QString::number(static_cast<double>(100 * kEvenPart)))
                    .arg(kMinGamesForInterval)
                    .arg(kMinLettersForInterval));
    document.addTable(std::move(table));
    return document;
}

} // namespace velmora::app
