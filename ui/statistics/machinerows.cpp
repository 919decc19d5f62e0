/*
 * Computes the machine's figures and writes them out as rows of texts, for the whole record, by
 * the number of letters known, and for a single game. For the record and for one game, the trainer
 * first gives a model for the texts concerned, the model scores them, and the scores become
 * bounds, cross-entropy and intervals that groupRow() formats. The table by letters known trains
 * nothing: it takes games already scored, such as those ofRecord() keeps in its result. Bootstraps
 * over groups and ranges are spread over the background pool.
 */
#include "machinerows.h"

#include "backgroundpool.h"
#include "contexttables.h"
#include "gamegroups.h"
#include "modeltrainer.h"
#include "playedgames.h"
#include "poolparallel.h"
#include "scoredgames.h"
#include "velmora/contextlength.h"
#include "velmora/groupinterval.h"

#include <cmath>

namespace velmora::ui {

namespace {

// Why a group of the machine's games has no interval: as people's.
QString shortfallOf(const std::vector<MachineGame> &games)
{
    std::vector<PressCounts> counts;
    counts.reserve(games.size());
    for (const MachineGame &game : games)
        counts.push_back(game.counts);
    return intervalShortfallText(counts);
}

} // namespace

// The order of the cells is letters, U, L, the interval of U, cross-entropy and its interval.
// `why` is used only as the tooltip of a missing interval.
std::vector<FigureText> MachineRows::groupRow(const MachineFigures &f, const QString &why,
                                              char32_t separator)
{
    const QString none = QString::fromUtf16(kNoFigure);
    // Without letters the count reads 0 and the bounds and cross-entropy show the dash.
    const bool any = f.bounds.letters > 0;
    const auto number = [separator](long double value) {
        return figureText(value, separator);
    };
    // Empty once U has an interval, since the reason given would then not hold for the group.
    const QString intervalWhy = f.intervals ? QString() : why;
    return {
            {QString::number(f.bounds.letters), {}},
            {any ? number(f.bounds.upper) : none, {}},
            {any ? lowerText(f.bounds, separator) : none, lowerNote(f.bounds)},
            {intervalText(f.intervals ? std::optional(f.intervals->upper) : std::nullopt,
                          separator),
             intervalWhy},
            {any ? number(f.crossEntropy) : none, {}},
            {intervalText(f.crossEntropyInterval, separator),
             f.crossEntropyInterval ? QString() : intervalWhy},
    };
}

// Trains or fetches the model for the texts of these games, scores the games and formats a row per
// group. The games and their scores stay in the result, so that further tables can be made without
// scoring again.
MachineRows MachineRows::ofRecord(machine::ModelTrainer &trainer,
                                  std::shared_ptr<const std::vector<store::PlayedGame>> games,
                                  const std::map<QString, std::u32string> &texts,
                                  char32_t separator, const std::function<void(double)> &progress)
{
    const auto scoredTexts = machine::scoredTexts(*games, texts);
    const auto model = trainer.modelFor(scoredTexts, progress);
    auto machine = std::make_shared<std::vector<machine::ScoredGame>>(
            machine::scoreGames(*model, *games, scoredTexts));
    const auto groups = machine::gameGroups(*games, *machine);
    const auto figures = machine::groupFigures(groups, parallelOn(backgroundPool()));
    MachineRows rows;
    // All games, texts 0 to 2, then each passage set.
    for (std::size_t g = 0; g < groups.size() && g < figures.size(); ++g) {
        // The first four groups have fixed captions, so only later ones pass on a name:
        // setNames[0] belongs to rows[4], setNames[1] to rows[5].
        if (g >= 4)
            rows.setNames.push_back(groups[g].name);
        rows.rows.push_back(groupRow(figures[g], shortfallOf(groups[g].machine), separator));
    }
    rows.trainingLetters = model->trainingLetters();
    // Group 0 holds all the games, so adding up its counts alone gives the record's totals; adding
    // the other groups would count games twice.
    if (!groups.empty())
        for (const MachineGame &game : groups[0].machine)
            for (std::size_t k = 0; k < game.counts.size(); ++k)
                rows.allCounts[k] += game.counts[k];
    // Moved last, because the steps above still read the games through this pointer.
    rows.games = std::move(games);
    rows.machine = std::move(machine);
    return rows;
}

// Sets people and machine side by side for each range of known letters, as a row of texts and as
// points of a chart. `games` and `machine` must come from the same scoring, as they are tabulated
// together.
MachineRows MachineRows::byLettersKnown(const std::vector<store::PlayedGame> &games,
                                        const std::vector<machine::ScoredGame> &machine,
                                        char32_t separator)
{
    MachineRows rows;
    rows.byContext = true;
    const machine::ContextTables tables = machine::contextTables(games, machine);
    const ParallelFor parallel = parallelOn(backgroundPool());
    const auto people = tables.people.rows(parallel);
    const auto machines = tables.machine.rows(parallel);
    const QString none = QString::fromUtf16(kNoFigure);
    const auto number = [separator](long double value) {
        return figureText(value, separator);
    };
    // Both tables have a row per range in the same order, so one index serves people, machine and
    // the chart.
    for (std::size_t r = 0; r < kContextRanges.size(); ++r) {
        const ContextRow &p = people[r];
        const ContextRow &m = machines[r];
        rows.rows.push_back({
                {QString::number(p.bounds.letters), {}},
                {p.shown ? number(p.bounds.upper) : none, {}},
                {p.shown ? lowerText(p.bounds, separator) : none, {}},
                {intervalText(p.upperInterval, separator), {}},
                {m.shown ? number(m.bounds.upper) : none, {}},
                {m.shown ? lowerText(m.bounds, separator) : none, {}},
                {intervalText(m.upperInterval, separator), {}},
        });
        // The horizontal position is the index of the range, not a number of letters, which spaces
        // the ranges evenly.
        const double x = static_cast<double>(r);
        // A range that is not shown adds no point, so a series may have fewer points than there
        // are ranges. Series 0 and 1 are people's U and L, 2 and 3 the machine's.
        if (p.shown) {
            rows.contextPoints[0].append(QPointF(x, static_cast<double>(p.bounds.upper)));
            rows.contextPoints[1].append(QPointF(x, static_cast<double>(p.bounds.lower)));
        }
        if (m.shown) {
            rows.contextPoints[2].append(QPointF(x, static_cast<double>(m.bounds.upper)));
            rows.contextPoints[3].append(QPointF(x, static_cast<double>(m.bounds.lower)));
        }
    }
    // The axis keeps log2 25 at its top unless a point lies above it.
    rows.contextTop = std::log2(25.0);
    for (const QList<QPointF> &series : rows.contextPoints)
        for (const QPointF &point : series)
            if (point.y() > rows.contextTop)
                rows.contextTop = std::ceil(point.y());
    return rows;
}

// Gives the figures of one game, finished or still being played: the bounds after each letter, a
// row like those of the record and, at the end, the comparison with the player.
MachineGameRow MachineGameRow::of(machine::ModelTrainer &trainer, const std::vector<int> &presses,
                                  const std::u32string &text, bool finished, char32_t separator)
{
    // The model for this text: trained on it too, and scoring it without
    // any run of it, as the record's rows do.
    const std::map<QString, std::u32string> own{{QStringLiteral("this game"), text}};
    const auto scored = trainer.modelFor(own)->score(text);
    const MachineGame game = machineGame(scored, presses.size());
    std::vector<int> ranks;
    std::vector<double> bits;
    // The model scores the whole text, but only letters already played count: 30 presses in a text
    // of 100 letters give 30 ranks.
    for (std::size_t i = 0; i < std::min(presses.size(), scored.size()); ++i) {
        ranks.push_back(scored[i].rank);
        bits.push_back(scored[i].bits);
    }
    MachineGameRow result;
    result.series = boundsAfterEachLetter(ranks);
    // A group of one game, so that the functions made for groups serve here too.
    const std::vector<MachineGame> games{game};
    const std::vector<std::vector<double>> gameBits{bits};
    result.figures = machineFigures(games, gameBits);
    const MachineFigures &f = result.figures;
    result.row = MachineRows::groupRow(
            f, intervalShortfallText(std::vector<PressCounts>{game.counts}), separator);
    // After a finished game: the player against the machine on its letters.
    if (finished && f.bounds.letters > 0) {
        // The player's bounds come from the presses themselves, the machine's from its ranks on
        // the same letters.
        const Bounds people = bounds(countsOf(presses));
        // The two single calls' place numbers are filled in order: the count takes %1, then the
        // five texts take %2 to %6 in one pass.
        result.versus
                = QStringLiteral("Εσείς εναντίον της μηχανής στα ίδια %1 γράμματα: "
                                 "εσείς U %2, L %3· η μηχανή U %4, L %5 (%6 bit ανά "
                                 "γράμμα).")
                          .arg(people.letters)
                          .arg(figureText(people.upper, separator), lowerText(people, separator),
                               figureText(f.bounds.upper, separator),
                               lowerText(f.bounds, separator),
                               figureText(f.crossEntropy, separator));
    }
    return result;
}

} // namespace velmora::ui
