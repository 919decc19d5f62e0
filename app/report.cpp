/*
 * Builds the statistics of the local record as a document of texts, one table and chart data.
 * reportText reads the games, groups them by built-in text and by passage set into rows, and hands
 * these to reportTable, which computes the bounds and intervals of each row. plainText then
 * flattens the document for printing. setAsideText opens the record by itself, so it can also be
 * added to a report that came from elsewhere.
 */
#include "report.h"
#include "commandoutput.h"
#include "displayname.h"
#include "passagesets.h"
#include "poolparallel.h"
#include "store.h"
#include "velmora/groupinterval.h"

#include <QDir>
#include <QThreadPool>

namespace velmora::app {

// The row of all texts must stay first: reportText sets its passage count and reportTable draws
// the charts from it. Each of the other rows is a single text, so it counts one passage once it
// has a game and none before.
std::vector<ReportRow> reportRowsByText(const TextGroups &groups)
{
    std::vector<ReportRow> rows{{QStringLiteral("all texts"), groups.games[TextGroups::kAll]},
                                {QStringLiteral("text 0"), groups.games[TextGroups::ofText(0)]},
                                {QStringLiteral("text 1"), groups.games[TextGroups::ofText(1)]},
                                {QStringLiteral("text 2"), groups.games[TextGroups::ofText(2)]}};
    for (std::size_t text = 1; text < rows.size(); ++text)
        rows[text].passages = rows[text].games.empty() ? 0 : 1;
    return rows;
}

Result<RecordReport> reportText(const QString &database)
{
    store::Store record(database, {store::Store::Mode::ReadOnly, 5000});
    const auto games = record.gameCounts();
    const QString title
            = QStringLiteral("Record of play: %1").arg(QDir::toNativeSeparators(database));
    // A missing record is a result and not an error: the caller gets a printable document and the
    // flag, and decides whether to note it.
    if (games.failure() == store::Failure::Missing) {
        RecordReport missing{{}, true, {}};
        missing.document.title = title;
        missing.document.addText(title + QStringLiteral("\nNo games are recorded.\n"));
        missing.text = plainText(missing.document);
        return missing;
    }
    if (!games)
        return Error{Failure::Record, games.message()};
    TextGroups byText;
    for (const store::GameCounts &game : *games)
        byText.add(game.textIndex, game.counts);
    std::vector<ReportRow> rows = reportRowsByText(byText);
    // Pooled per passage set: the built-in texts, and each passage file.
    const store::PassageSets sets = store::groupByPassageSet(*games);
    rows[0].passages = sets.distinctPassages;
    for (const store::PassageSet &set : sets.sets)
        rows.push_back({set.name.isEmpty() ? QStringLiteral("built-in texts")
                                           : QStringLiteral("passages of ") + set.name,
                        set.games, set.passages.size()});
    RecordReport report;
    report.document = reportTable(title, rows);
    report.document.addText(setAsideText(database));
    report.text = plainText(report.document);
    return report;
}

// Nothing is put between the parts, so each text brings its own line breaks. The document's title
// is not printed from its field; the texts built here repeat it.
QString plainText(const store::ReportDocument &document)
{
    QString text;
    for (const store::ReportPart &part : document.parts)
        text += part.isTable() ? aligned(part.table) : part.text;
    return text;
}

// Gives the bounds of the running total at no more than `points` places; `points` must not be
// zero, as it divides. The step is rounded up: 250 games and 100 points give 349 / 100 = 3, so
// bounds are taken after games 3, 6 and so on to 249, and after 250, 84 in all. With no more games
// than points, every game gets its own.
std::vector<Bounds> boundsAfterEachGame(const std::vector<PressCounts> &games, std::size_t points)
{
    std::vector<Bounds> series;
    const std::size_t step = std::max<std::size_t>(1, (games.size() + points - 1) / points);
    PressCounts sum{};
    for (std::size_t g = 0; g < games.size(); ++g) {
        for (std::size_t k = 0; k < sum.size(); ++k)
            sum[k] += games[g][k];
        // The last game counts even off the step, so that the series ends at the bounds of all
        // games.
        if ((g + 1) % step == 0 || g + 1 == games.size())
            series.push_back(bounds(sum));
    }
    return series;
}

// Empty both when no game was set aside and when the record cannot be read, so this addition never
// makes a report fail.
QString setAsideText(const QString &database)
{
    store::Store record(database, {store::Store::Mode::ReadOnly, 5000});
    const auto games = record.setAsideUploads();
    if (!games || games->empty())
        return {};
    QString text = QStringLiteral("\nGames the class server refused as malformed, kept on this "
                                  "machine and not sent:\n");
    // One arg() call fills all five places, so a "%1" in a player's name is not taken for a place.
    // The betting mark brings its own trailing spaces, which leaves no gap in the line of an
    // ordinary game.
    for (const store::SetAsideGame &game : *games)
        text += QStringLiteral("  %1  %2  %3  %4(%5)\n")
                        .arg(game.game.toString(QUuid::WithoutBraces),
                             game.started.toString(Qt::ISODate), store::displayName(game.player),
                             game.betting ? QStringLiteral("betting game  ") : QString(),
                             store::displayName(game.reason));
    return text;
}

// Needs at least one row, since the charts are taken from the first.
store::ReportDocument reportTable(const QString &title, const std::vector<ReportRow> &rows)
{
    const QStringList header{QStringLiteral(""),
                             QStringLiteral("games"),
                             QStringLiteral("texts"),
                             QStringLiteral("letters"),
                             QStringLiteral("upper U"),
                             QStringLiteral("lower L"),
                             QStringLiteral("95% interval of U")};
    std::vector<QStringList> table{header};
    QStringList shortfalls;
    bool marked = false;
    // Every row's bootstrap at once, spread over the processors.
    std::vector<std::span<const PressCounts>> groups;
    // The spans point into the rows' games without copying them; intervals[r] later belongs to
    // rows[r].
    for (const ReportRow &row : rows)
        groups.emplace_back(row.games);
    const auto intervals = groupIntervalsOf(groups, parallelOn(QThreadPool::globalInstance()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ReportRow &row = rows[r];
        const Bounds b = bounds(pooled(row.games));
        const auto interval
                = intervals[r] ? std::optional<Interval>(intervals[r]->upper) : std::nullopt;
        // Names come from players: shown with their control characters
        // escaped, and passed in one arg() so that a "%2" in a name stays.
        const QString name = store::displayName(row.name);
        // The reason is asked for only where no interval came back; such a row shows "-" and is
        // named in the closing note.
        switch (interval ? IntervalShortfall::None : intervalShortfall(row.games)) {
        case IntervalShortfall::None:
            break;
        case IntervalShortfall::FewGames:
            shortfalls << QStringLiteral("%1 (fewer than %2 games with letters)")
                                  .arg(name, QString::number(kMinGamesForInterval));
            break;
        case IntervalShortfall::FewLetters:
            shortfalls << QStringLiteral("%1 (fewer than %2 letters)")
                                  .arg(name, QString::number(kMinLettersForInterval));
            break;
        }
        // Without letters there are no bounds to show: the row gets dashes and cannot set off the
        // note on a lower bound above the upper one.
        const bool any = b.letters > 0;
        marked = marked || (any && b.lower > b.upper);
        table.push_back(
                {name, QString::number(row.games.size()), QString::number(row.passages),
                 QString::number(b.letters), any ? fixed3(b.upper) : QStringLiteral("-"),
                 any ? lowerFixed3(b.lower, b.upper) : QStringLiteral("-"),
                 interval ? fixed3(interval->low) + QStringLiteral(" to ") + fixed3(interval->high)
                          : QStringLiteral("-")});
    }
    store::ReportDocument document;
    document.title = title;
    document.charts.afterEachGame = boundsAfterEachGame(rows.front().games);
    document.charts.people = pooled(rows.front().games);
    QString text = title + u'\n';
    text += QStringLiteral("Bits per letter; the interval is a two-stage bootstrap (games, then "
                           "letters within each game), bias-corrected percentile, shown from %1 "
                           "games and %2 letters on, for every group alike: below that the "
                           "coverage study found it to cover the true value less often than it "
                           "claims.\n\n")
                    .arg(kMinGamesForInterval)
                    .arg(kMinLettersForInterval);
    document.addText(text);
    document.addTable(std::move(table));
    if (marked)
        document.addText(u'\n' + lowerAboveUpperNote(true));
    if (!shortfalls.isEmpty())
        document.addText(
                QStringLiteral("\nNo interval: %1.\n").arg(shortfalls.join(QStringLiteral("; "))));
    return document;
}

} // namespace velmora::app
