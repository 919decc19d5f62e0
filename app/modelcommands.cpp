/*
 * Trains the character model and sets its guesses beside those of the players, either as a report
 * of tables and chart figures or as a CSV with one row per scored letter. A trained machine is
 * made first and handed to both. Each then takes its games from the record, or from its caller,
 * and scores them through the same scoreGames() step. That step yields one scored game per played
 * game in the same order, and the later code pairs the two lists by index.
 */
#include "modelcommands.h"
#include "commandoutput.h"
#include "csv.h"

#include "contexttables.h"
#include "gamegroups.h"
#include "poolparallel.h"
#include "scoredgames.h"
#include "store.h"
#include "trainingcorpus.h"
#include "velmora/groupinterval.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>

#include <cerrno>

namespace velmora::app {

namespace {

QString intervalText(const std::optional<Interval> &interval)
{
    // No interval prints as a dash, so the table cell is never empty.
    return interval ? fixed3(interval->low) + QStringLiteral(" to ") + fixed3(interval->high)
                    : QStringLiteral("-");
}

// Turns a group's key into its label: "all" becomes "all texts", "text3" becomes "text 3" (the
// four characters of "text" are cut off and put back with a space), and other names stay as they
// are. The empty name is labelled by the caller.
QString groupName(const QString &name)
{
    if (name == QStringLiteral("all"))
        return QStringLiteral("all texts");
    if (name.startsWith(QStringLiteral("text")))
        return QStringLiteral("text ") + name.mid(4);
    return name;
}

} // namespace

Result<TrainedMachine> trainMachine(const QString &corpusFile)
{
    passages::MachineTraining training = passages::machineTraining(corpusFile);
    // An error ends here, before a trainer is built on text that was not read properly.
    if (!training.error.isEmpty())
        return Error{Failure::Invalid, training.error};
    TrainedMachine machine;
    // The training text is moved into the trainer, so `training.text` must not be used after this
    // line.
    machine.trainer = std::make_shared<machine::ModelTrainer>(std::move(training.text));
    machine.texts = std::move(training.texts);
    machine.corpus = std::move(training.corpus);
    machine.corpusSha256 = std::move(training.corpusSha256);
    return machine;
}

QString trainingText(const TrainedMachine &machine, const CharacterModel &model)
{
    QString text = QStringLiteral("The machine learnt from %1 letters: the built-in texts, the "
                                  "texts it scores (each left out when it is scored)")
                           .arg(model.trainingLetters());
    // Path and checksum go into one arg() call, which fills both places in a single pass; with two
    // chained calls, a "%2" within the file name would be taken for the checksum's place.
    if (machine.corpus.isEmpty())
        text += QStringLiteral(" and no corpus.");
    else
        text += QStringLiteral(" and the corpus %1 (SHA-256 %2).")
                        .arg(QDir::toNativeSeparators(machine.corpus), machine.corpusSha256);
    // Strictly below the limit: a model with exactly kFewTrainingLetters letters gets no warning.
    if (model.trainingLetters() < kFewTrainingLetters)
        text += QStringLiteral(
                        " It has read little (under %1 letters), so its figures say more "
                        "about the model than about Greek; give it a corpus of Greek text "
                        "with --corpus FILE, or name one once in the settings (model/corpus).")
                        .arg(kFewTrainingLetters);
    return text;
}

namespace {

// The machine's games beside `games`, by the model fit for their texts.
struct MachineScored
{
    std::shared_ptr<const CharacterModel> model;
    std::vector<machine::ScoredGame> played;
};

MachineScored scoreGames(const std::vector<store::PlayedGame> &games, const TrainedMachine &machine,
                         const std::map<QString, std::u32string> &recordTexts)
{
    // insert() keeps an entry that is already there, so where the record has a text under the same
    // key as the machine's own, the machine's own is used.
    std::map<QString, std::u32string> whole = machine.texts;
    whole.insert(recordTexts.begin(), recordTexts.end());
    const std::map<QString, std::u32string> texts = machine::scoredTexts(games, whole);
    MachineScored scored;
    // The model is asked for with the very texts that are scored next, because it has to leave
    // them out of its learning. Passing a different set here would let it score letters it had
    // already read.
    scored.model = machine.trainer->modelFor(texts);
    scored.played = machine::scoreGames(*scored.model, games, texts);
    return scored;
}

} // namespace

Result<store::ReportDocument> machineReportText(const QString &database,
                                                const TrainedMachine &machine)
{
    store::Store record(database, {store::Store::Mode::ReadOnly, 5000});
    const auto games = store::playedGames(record);
    if (!games) {
        // A record that does not exist yet is no failure: the report then gets a single empty line
        // and no tables. Other failures are passed on with their message.
        if (games.failure() == store::Failure::Missing) {
            store::ReportDocument none;
            none.addText(QStringLiteral("\n"));
            return none;
        }
        return Error{Failure::Record, games.message()};
    }
    const auto texts = record.playedTexts();
    if (!texts)
        return Error{Failure::Record, texts.message()};
    return machineReportBody(*games, machine, *texts);
}

// Builds the report in its reading order: the explanation, the table by group, the table by
// letters known, and the closing note. Texts and tables are appended to the document as they are
// finished, so moving a step also moves its part of the page.
store::ReportDocument machineReportBody(const std::vector<store::PlayedGame> &games,
                                        const TrainedMachine &machine,
                                        const std::map<QString, std::u32string> &wholeTexts)
{
    store::ReportDocument document;
    const MachineScored scored = scoreGames(games, machine, wholeTexts);
    const std::vector<machine::ScoredGame> &played = scored.played;

    QString text = QStringLiteral("\nThe machine on the same letters: a character model "
                                  "(interpolated Kneser-Ney, contexts of up to %1 letters); each "
                                  "text is scored by the model without any run of %2 of its "
                                  "letters. Its presses are the rank of the true letter; bits per "
                                  "letter is -mean log2 p, an estimate, not a bound.\n")
                           .arg(kModelOrder)
                           .arg(kSharedSymbols);
    text += trainingText(machine, *scored.model) + QStringLiteral("\n\n");
    std::vector<QStringList> table{{QString(), QStringLiteral("games"), QStringLiteral("letters"),
                                    QStringLiteral("upper U"), QStringLiteral("lower L"),
                                    QStringLiteral("95% interval of U"),
                                    QStringLiteral("bits per letter"),
                                    QStringLiteral("95% interval")}};
    // Set once a printed lower figure in either table lies above its upper one, and not cleared
    // again; the note at the end depends on it.
    bool marked = false;
    const std::vector<machine::GameGroup> groups = machine::gameGroups(games, played);
    if (!groups.empty()) {
        // Starts from zeros and adds the games of the first group place by place: counts beginning
        // 3, 1 and 2, 0 give 5, 1. Without groups the chart's machine counts stay as they were
        // made.
        PressCounts all{};
        for (const MachineGame &game : groups.front().machine)
            for (std::size_t k = 0; k < all.size(); ++k)
                all[k] += game.counts[k];
        document.charts.machine = all;
    }
    // The groups' bootstraps, then the ranges', spread over the processors.
    const ParallelFor parallel = parallelOn(QThreadPool::globalInstance());
    // The figures come back in the order of the groups, and figures[g] is read for groups[g]
    // below.
    const std::vector<MachineFigures> figures = machine::groupFigures(groups, parallel);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const machine::GameGroup &group = groups[g];
        const MachineFigures &f = figures[g];
        // A group without letters keeps its row, with its games and a 0 for letters, but dashes
        // for the figures, which would mean nothing. It cannot set `marked` either.
        const bool any = f.bounds.letters > 0;
        marked = marked || (any && f.bounds.lower > f.bounds.upper);
        const QString dash = QStringLiteral("-");
        table.push_back(
                {QStringLiteral("machine, ")
                         + (group.name.isEmpty() ? QStringLiteral("built-in texts")
                                                 : groupName(group.name)),
                 QString::number(group.machine.size()), QString::number(f.bounds.letters),
                 any ? fixed3(f.bounds.upper) : dash,
                 any ? lowerFixed3(f.bounds.lower, f.bounds.upper) : dash,
                 intervalText(f.intervals ? std::optional(f.intervals->upper) : std::nullopt),
                 any ? fixed3(f.crossEntropy) : dash, intervalText(f.crossEntropyInterval)});
    }
    document.addText(text);
    document.addTable(std::move(table));

    const machine::ContextTables tables = machine::contextTables(games, played);
    // People and machine are split into the same ranges, so row r of one stands beside row r of
    // the other; the loop below runs over the people's rows and indexes both.
    const auto people = tables.people.rows(parallel);
    const auto machineRows = tables.machine.rows(parallel);
    document.charts.peopleByContext.assign(people.begin(), people.end());
    document.charts.machineByContext.assign(machineRows.begin(), machineRows.end());
    document.addText(
            QStringLiteral("\nBy letters known before the guess (fewer than %1 letters: -):\n\n")
                    .arg(kMinLettersForContextRange));
    std::vector<QStringList> byContext{{QStringLiteral("known"), QStringLiteral("letters"),
                                        QStringLiteral("people U"), QStringLiteral("people L"),
                                        QStringLiteral("95% interval of U"),
                                        QStringLiteral("machine U"), QStringLiteral("machine L"),
                                        QStringLiteral("95% interval of U")}};
    for (std::size_t r = 0; r < people.size(); ++r) {
        // Only the figures are hidden in a range with too few letters; its letter count is still
        // printed, so the reader can see why.
        const auto figure = [](const ContextRow &row, long double value) {
            return row.shown ? fixed3(value) : QStringLiteral("-");
        };
        // Besides formatting the figure, this updates `marked`, for the people's and the machine's
        // column alike. A hidden row does not count, since the note is about figures the reader
        // can see.
        const auto lower = [&](const ContextRow &row) {
            marked = marked || (row.shown && row.bounds.lower > row.bounds.upper);
            return row.shown ? lowerFixed3(row.bounds.lower, row.bounds.upper)
                             : QStringLiteral("-");
        };
        byContext.push_back({QString::fromStdString(contextRangeName(r)),
                             QString::number(people[r].bounds.letters),
                             figure(people[r], people[r].bounds.upper), lower(people[r]),
                             intervalText(people[r].upperInterval),
                             figure(machineRows[r], machineRows[r].bounds.upper),
                             lower(machineRows[r]), intervalText(machineRows[r].upperInterval)});
    }
    document.addTable(std::move(byContext));
    // Comes last because both tables must have had their chance to set `marked`.
    document.addText(lowerAboveUpperNote(marked));
    return document;
}

// Writes to `target`, where "-" means `out`. Games given in `classGames` take the place of the
// record's; otherwise they are read from the database.
Result<> runModelExport(const QString &database, const QString &target,
                        const TrainedMachine &machine, std::FILE *out, std::FILE *err,
                        const std::vector<store::PlayedGame> *classGames)
{
    store::Store record(database, {store::Store::Mode::ReadOnly, 5000});
    const store::Result<std::vector<store::PlayedGame>> games
            = classGames ? store::Result<std::vector<store::PlayedGame>>(*classGames)
                         : store::playedGames(record);
    // A missing record passes this test and leaves an empty list, so the export still succeeds and
    // holds the header line alone.
    if (!games && games.failure() != store::Failure::Missing)
        return Error{Failure::Record, games.message()};
    // A named vector, so that the reference below has something that lives to the end of the
    // function when there are no games.
    const std::vector<store::PlayedGame> none;
    const std::vector<store::PlayedGame> &list = games ? *games : none;
    std::map<QString, std::u32string> recordTexts;
    // With class games the record's texts are not read, and scoring has only the machine's own
    // texts to go by.
    if (games && !classGames) {
        auto texts = record.playedTexts();
        if (!texts)
            return Error{Failure::Record, texts.message()};
        recordTexts = std::move(*texts);
    }
    const MachineScored scored = scoreGames(list, machine, recordTexts);
    const std::vector<machine::ScoredGame> &played = scored.played;
    const QByteArray about = (trainingText(machine, *scored.model) + QLatin1Char('\n')).toUtf8();
    // The description goes to `err`, apart from the rows, so that a CSV written to standard output
    // holds nothing else. A null `err` leaves it out.
    if (err)
        writeAll(err, about);

    QString csv = store::csvRecord({QStringLiteral("game"), QStringLiteral("position"),
                                    QStringLiteral("letter"), QStringLiteral("machine_rank"),
                                    QStringLiteral("machine_bits")});
    for (std::size_t g = 0; g < list.size(); ++g) {
        const QString id = list[g].game.toString(QUuid::WithoutBraces);
        // Positions count from 0 and also index the game's letters, so a game must not have more
        // scored letters than played ones.
        for (std::size_t i = 0; i < played[g].scored.size(); ++i) {
            const char32_t letter = list[g].letters[i];
            // The bits are written with six decimals and a point whatever the locale: 1.5 becomes
            // 1.500000.
            csv += store::csvRecord({id, QString::number(i), QString::fromUcs4(&letter, 1),
                                     QString::number(played[g].scored[i].rank),
                                     QString::number(played[g].scored[i].bits, 'f', 6)});
        }
    }
    const QByteArray bytes = csv.toUtf8();
    if (target == QStringLiteral("-")) {
        // Cleared first, so that an error left by an earlier call is not reported as the reason;
        // if the failure sets none, EIO stands in. The flush is part of the test because buffered
        // output may fail only then.
        errno = 0;
        if (!writeAll(out, bytes) || std::fflush(out) != 0)
            return Error{Failure::Output,
                         QStringLiteral("The output could not be written: %1")
                                 .arg(store::systemErrorText(errno ? errno : EIO))};
        return {};
    }
    const QString name = QDir::toNativeSeparators(target);
    const QFileInfo info(target);
    // exists() follows links and is false for a link whose target is gone; the second test refuses
    // that name too.
    if (info.exists() || info.isSymLink())
        return Error{Failure::Output,
                     QStringLiteral("%1 already exists; give a new file name, or - for "
                                    "standard output")
                             .arg(name)};
    // The bytes go to a temporary file that takes the target's name only on commit, so a failed
    // write leaves no half-written CSV. The commit is reached only when the whole length was
    // written.
    QSaveFile file(target);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Taken before cancelWriting(), whose own system calls could change errno. When it is 0,
        // the file's own error text is used.
        const int error = errno;
        file.cancelWriting();
        return Error{
                Failure::Output,
                QStringLiteral("%1 could not be written: %2; nothing was written there")
                        .arg(name, error ? store::systemErrorText(error) : file.errorString())};
    }
    return {};
}

} // namespace velmora::app
