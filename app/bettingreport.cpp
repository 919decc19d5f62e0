/*
 * Builds the betting section of the report as one document: a paragraph that explains the columns,
 * then a table with a row per group of games. The bets are read first, and with none to show the
 * function returns an empty document before the costlier steps. When a trained machine is given,
 * the passages that were bet on are scored next, and the scores are combined with the bets into
 * rows. A failed read of the bets or of the texts comes back as a Record error.
 */
#include "bettingreport.h"
#include "bettingrecord.h"
#include "commandoutput.h"
#include "displayname.h"
#include "store.h"
#include "velmora/bettinggame.h"

namespace velmora::app {

Result<store::ReportDocument> bettingReportText(const QString &database,
                                                const TrainedMachine *machine)
{
    store::ReportDocument document;
    store::Store record(database, {store::Store::Mode::ReadOnly, 5000});
    const auto betting = store::readBettingRecord(record);
    if (!betting) {
        // A record that does not exist counts as one without bets, so the caller gets an empty
        // document and not an error.
        if (betting.failure() == store::Failure::Missing)
            return document;
        return Error{Failure::Record, betting.message()};
    }
    if (betting->games.empty())
        return document;

    // The machine's bits on the texts bet on, scored by the model that
    // scores the guessing games: it learns from every text of the record.
    std::map<QString, std::vector<ScoredSymbol>> scored;
    if (machine && machine->trainer) {
        const auto texts = record.playedTexts();
        if (!texts)
            return Error{Failure::Record, texts.message()};
        // insert keeps an entry that is already there: for a key held by both maps, the machine's
        // text is the one scored, not the record's.
        std::map<QString, std::u32string> whole = machine->texts;
        whole.insert(texts->begin(), texts->end());
        std::map<QString, std::u32string> toScore;
        // Several games can share a passage, and emplace keeps one entry per key, so three games
        // on one text have it scored once. A passage in neither map is skipped and gets no scores.
        for (const store::BetGame &game : betting->games)
            if (const auto text = whole.find(game.passage); text != whole.end())
                toScore.emplace(game.passage, text->second);
        const auto model = machine->trainer->modelFor(toScore);
        for (const auto &[key, text] : toScore)
            scored.emplace(key, model->score(text));
    }

    // The header has nine cells; the rows pushed below must keep the same number and order, or
    // figures end up under the wrong heading.
    std::vector<QStringList> table{{QString(), QStringLiteral("games"), QStringLiteral("letters"),
                                    QStringLiteral("betting"), QStringLiteral("95% interval"),
                                    QStringLiteral("people U"), QStringLiteral("people L"),
                                    QStringLiteral("people letters"),
                                    QStringLiteral("machine bits per letter")}};
    // Stands for a figure that has no basis, such as a row with 0 letters or without an interval,
    // where 0.000 would read as a measurement.
    const QString none = QStringLiteral("-");
    for (const store::BettingRow &row : store::bettingRows(*betting, &scored)) {
        const Bounds &b = row.people;
        table.push_back({store::displayName(row.name), QString::number(row.games),
                         QString::number(row.letters),
                         row.letters > 0 ? fixed3(row.estimate) : none,
                         row.interval ? fixed3(row.interval->low) + QStringLiteral(" to ")
                                                + fixed3(row.interval->high)
                                      : none,
                         b.letters > 0 ? fixed3(b.upper) : none,
                         b.letters > 0 ? lowerFixed3(b.lower, b.upper) : none,
                         QString::number(b.letters), row.machine ? fixed3(*row.machine) : none});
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
