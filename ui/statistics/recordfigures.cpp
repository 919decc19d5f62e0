/*
 * Turns counts of games into the text cells of the statistics table. For a whole record, `of`
 * sorts the games into groups, pools each group's counts, takes bounds from the sums and formats
 * one row per group, along with the lines on passage sets and a note. Intervals are not computed
 * here: a group that qualifies gets "…" in its last cell, and `interval` makes the final text once
 * a value exists. `gameRow` builds the same columns for a single game.
 */
#include "recordfigures.h"
#include "record.h"
#include "velmora/groupinterval.h"
#include "velmora/textgroups.h"

#include <QStringList>

#include <algorithm>

namespace velmora::ui {

namespace {

// Fills `note` as well as returning the text. It must come in empty, or no note from these sets is
// taken.
QString passageSetsText(const store::PassageSets &sets, char32_t separator, QString &note)
{
    QStringList lines{QStringLiteral("Διαφορετικά κείμενα: %1").arg(sets.distinctPassages)};
    for (const store::PassageSet &set : sets.sets) {
        const Bounds b = bounds(pooled(set.games));
        // One tooltip serves the whole block of lines, so the first set that has a note supplies
        // it and later sets leave it alone.
        if (note.isEmpty())
            note = lowerNote(b);
        // Greek takes the singular for exactly 1; 0 takes the plural, as in "0 παιχνίδια".
        const auto count = [](std::size_t n, const QString &one, const QString &many) {
            return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
        };
        // The five texts go in through one call of arg, in a single pass, so a set's name that
        // contains "%2" stays as it is.
        lines << QStringLiteral("%1: %2, %3, U %4, L %5")
                         .arg(set.name.isEmpty() ? QStringLiteral("Ενσωματωμένα κείμενα")
                                                 : set.name,
                              count(set.games.size(), QStringLiteral("παιχνίδι"),
                                    QStringLiteral("παιχνίδια")),
                              count(set.passages.size(), QStringLiteral("κείμενο"),
                                    QStringLiteral("κείμενα")),
                              figureText(b.upper, separator), lowerText(b, separator));
    }
    return lines.join(u'\n');
}

} // namespace

bool RecordFigures::hasInterval(std::span<const PressCounts> games)
{
    return intervalShortfall(games) == IntervalShortfall::None;
}

bool RecordFigures::anyInterval() const
{
    return std::any_of(groups.begin(), groups.end(),
                       [](const std::vector<PressCounts> &group) { return hasInterval(group); });
}

FigureText RecordFigures::interval(std::span<const PressCounts> games,
                                   const std::optional<Interval> &value, char32_t separator)
{
    return {intervalText(value, separator), value ? QString() : intervalShortfallText(games)};
}

std::vector<FigureText> RecordFigures::gameRow(const PressCounts &counts, char32_t separator)
{
    const Bounds game = bounds(counts);
    // No letter yet: no figure, rather than a bound of 0.
    const QString none = QString::fromUtf16(kNoFigure);
    const bool any = game.letters > 0;
    // The lone game is passed on as a span of one, so the reason for its missing interval comes
    // from the same rule as for a group.
    return {{},
            {QString::number(game.letters), {}},
            {any ? figureText(game.upper, separator) : none, {}},
            {any ? lowerText(game, separator) : none, lowerNote(game)},
            interval(std::span(&counts, 1), std::nullopt, separator)};
}

RecordFigures RecordFigures::of(const std::optional<std::vector<store::GameCounts>> &games,
                                char32_t separator)
{
    RecordFigures figures;
    figures.recorded = games.has_value();
    const QString none = QString::fromUtf16(kNoFigure);
    // Zeroed at the start: without a record these sums stay at 0 letters, which gives the dashes
    // below.
    std::array<PressCounts, kGroups> sums{};
    if (games) {
        TextGroups grouped;
        for (const store::GameCounts &g : *games)
            grouped.add(g.textIndex, g.counts);
        // The games are moved out of `grouped`, so the sums must be taken from `figures.groups`.
        figures.groups = std::move(grouped.games);
        for (std::size_t i = 0; i < kGroups; ++i)
            sums[i] = pooled(figures.groups[i]);
        QString note;
        figures.passageSets.text
                = passageSetsText(store::groupByPassageSet(*games), separator, note);
        figures.passageSets.tip = note;
        figures.note = QStringLiteral("Διαστήματα: bootstrap δύο σταδίων (παιχνίδια, "
                                      "έπειτα γράμματα μέσα σε κάθε παιχνίδι) με 2.000 "
                                      "επαναδειγματοληψίες, εκατοστημόρια διορθωμένα "
                                      "για τη μεροληψία, από %1 παιχνίδια και %2 "
                                      "γράμματα.")
                               .arg(kMinGamesForInterval)
                               .arg(kMinLettersForInterval);
    } else {
        figures.note = QStringLiteral("Τα παιχνίδια δεν καταγράφονται.");
    }
    figures.allCounts = sums[0];
    for (std::size_t i = 0; i < kGroups; ++i) {
        const std::vector<PressCounts> &group = figures.groups[i];
        const Bounds b = bounds(sums[i]);
        // A recorded group without letters shows its counts as numbers but U and L as dashes;
        // without a record the counts are dashes too.
        const bool any = figures.recorded && b.letters > 0;
        std::vector<FigureText> &row = figures.rows[i];
        row.push_back({figures.recorded ? QString::number(group.size()) : none, {}});
        row.push_back({figures.recorded ? QString::number(b.letters) : none, {}});
        row.push_back({any ? figureText(b.upper, separator) : none, {}});
        row.push_back({b.letters > 0 ? lowerText(b, separator) : none, lowerNote(b)});
        // A group with an interval waits for its bootstrap.
        if (figures.recorded && hasInterval(group))
            row.push_back({QStringLiteral("…"), {}});
        else
            row.push_back(interval(group, std::nullopt, separator));
    }
    return figures;
}

} // namespace velmora::ui
