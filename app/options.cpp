#include "options.h"
#include "classroster.h"
#include "displayname.h"
#include "modelcommands.h"
#include "passageoptions.h"
#include "passagesets.h"
#include "serveroptions.h"
#include "store.h"
#include "velmora/groupinterval.h"
#include "velmora/statistics.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <pwd.h>
#include <unistd.h>

namespace velmora::app {

namespace {

// The options Qt itself reads from the command line of a program with
// windows (-platform xcb, -style Fusion, -reverse, ...): accepted here and
// left for the application object, which takes them out of the arguments.
struct QtOption
{
    const char *name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
        {"platform", true},        {"platformpluginpath", true},
        {"platformtheme", true},   {"plugin", true},
        {"qwindowgeometry", true}, {"qwindowicon", true},
        {"qwindowtitle", true},    {"reverse", false},
        {"session", true},         {"display", true},
        {"geometry", true},        {"name", true},
        {"title", true},           {"visual", true},
        {"dialogs", true},         {"nograb", false},
        {"dograb", false},         {"sync", false},
        {"style", true},           {"stylesheet", true},
        {"widgetcount", false},
};

QString fixed3(long double value)
{
    return QString::number(static_cast<double>(value), 'f', 3);
}

bool writeAll(std::FILE *file, const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file)
           == static_cast<std::size_t>(bytes.size());
}

int fail(std::FILE *err, const QString &message)
{
    writeAll(err, (QStringLiteral("velmora: ") + message + u'\n').toUtf8());
    return 1;
}

// The standard output's own failure, with the system's reason.
int outputFailed(std::FILE *err, int error)
{
    return fail(err, QStringLiteral("the output could not be written: %1")
                             .arg(store::systemErrorText(error)));
}

// Nothing has been recorded in a record that is not there yet: the
// commands say so with what they print, and only a file named on the
// command line also gets a line of its own, in case the name is wrong.
void noteMissing(const Options &options, std::FILE *err)
{
    if (options.databaseGiven)
        writeAll(err,
                 QStringLiteral("velmora: %1 does not exist; nothing has been recorded there\n")
                         .arg(QDir::toNativeSeparators(options.database))
                         .toUtf8());
}

// Writes the CSV to `out`, or to a new file; an existing file is never
// replaced, a link is never followed to make one, and a failed export
// leaves no partial file behind. The rows come from the local record, or
// from the shared server when one is configured and --local is not given.
int runExport(const Options &options, std::FILE *out, std::FILE *err)
{
    store::Store record(options.database, {store::Store::Mode::ReadOnly, 5000});
    RowSource source = [&record](const RowSink &sink, QString *error) {
        if (record.forEachGuess(sink))
            return true;
        *error = record.errorMessage();
        return false;
    };
    QString sourceError;
    if (options.server.useServer()) {
        source = serverRowSource(options.server, &sourceError);
        if (!source)
            return fail(err, sourceError);
    } else if (!record.open()) {
        if (record.failure() != store::Failure::Missing)
            return fail(err, record.errorMessage());
        noteMissing(options, err);
        source = [](const RowSink &, QString *) {
            return true;
        };
    }

    const bool toStdout = options.exportFile == QStringLiteral("-");
    const QString target = QDir::toNativeSeparators(options.exportFile);
    QSaveFile file(options.exportFile);
    if (!toStdout) {
        const QFileInfo info(options.exportFile);
        if (info.isSymLink() && !info.exists())
            return fail(err, QStringLiteral("%1 is a link to a file that does not exist; give "
                                            "the file itself, or a new name")
                                     .arg(target));
        if (info.exists())
            return fail(err, QStringLiteral("%1 already exists; give a new file name, or - for "
                                            "standard output")
                                     .arg(target));
        errno = 0;
        if (!file.open(QIODevice::WriteOnly))
            return fail(err, QStringLiteral("%1 cannot be written: %2")
                                     .arg(target, errno ? store::systemErrorText(errno)
                                                        : file.errorString()));
    }
    // The first failure of the system, as it said it.
    int writeError = 0;
    auto write = [&](const QString &text) {
        if (writeError)
            return;
        const QByteArray bytes = text.toUtf8();
        errno = 0;
        const bool ok = toStdout ? writeAll(out, bytes) : file.write(bytes) == bytes.size();
        if (!ok)
            writeError = errno ? errno : EIO;
    };
    write(store::csvHeader());
    if (!source([&](const store::ExportRow &row) { write(store::csvLine(row)); }, &sourceError))
        return fail(err, sourceError); // the unfinished file is discarded
    if (!writeError) {
        errno = 0;
        if (toStdout ? std::fflush(out) != 0 : !file.commit())
            writeError = errno ? errno : EIO;
    }
    if (writeError) {
        if (toStdout)
            return outputFailed(err, writeError);
        file.cancelWriting();
        return fail(err, QStringLiteral("%1 could not be written: %2; nothing was written there")
                                 .arg(target, store::systemErrorText(writeError)));
    }
    return 0;
}

} // namespace

QString loginName(const QProcessEnvironment &environment)
{
    for (const char *name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString value = environment.value(QString::fromLatin1(name));
        if (!value.isEmpty())
            return value;
    }
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QStringLiteral("unknown");
}

Options parseOptions(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("A letter-guessing experiment that estimates the entropy of written "
                           "Greek. Every right guess is recorded in a local database."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption database(
            QStringLiteral("database"),
            QStringLiteral("Record into, or read from, the database file <path> (default: "
                           "$VELMORA_DATABASE, else velmora.sqlite in the user's data folder)."),
            QStringLiteral("path"));
    const QCommandLineOption noRecord(QStringLiteral("no-record"),
                                      QStringLiteral("Play without recording."));
    const QCommandLineOption player(QStringLiteral("player"),
                                    QStringLiteral("Record the games under <name> (default: the "
                                                   "login name)."),
                                    QStringLiteral("name"));
    const QCommandLineOption exportOption(
            QStringLiteral("export"),
            QStringLiteral("Write every recorded guess as CSV to <file> (- for standard output) "
                           "and exit. An existing file is not replaced."),
            QStringLiteral("file"));
    const QCommandLineOption report(QStringLiteral("report"),
                                    QStringLiteral("Print the statistics of the record and exit."));
    QCommandLineOption quitWhenShown(QStringLiteral("quit-when-shown"),
                                     QStringLiteral("Quit as soon as the main window is shown."));
    quitWhenShown.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions(
            {help, version, database, noRecord, player, exportOption, report, quitWhenShown});
    for (const QtOption &qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name), QString(),
                                  qt.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    addPassageOptions(parser);
    addModelOptions(parser);
    parser.addOptions(serverCommandLineOptions());

    Options options;
    // The help text is laid out only for the commands that print it: that
    // costs more than the rest of the parsing, and the program would pay it
    // on every start. Without an application object the parser cannot know
    // the program name.
    const auto usage = [&parser] {
        return parser.helpText().replace(QStringLiteral("<executable_name>"),
                                         QStringLiteral("velmora"));
    };
    const auto usageError = [&](const QString &error) {
        options.command = Options::Command::UsageError;
        options.error = error;
        options.usage = usage();
        return options;
    };
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    const bool rosterCommand = parser.isSet(QStringLiteral("add-players"))
                               || parser.isSet(QStringLiteral("remove-player"))
                               || parser.isSet(QStringLiteral("reset-password"));
    if (!parser.positionalArguments().isEmpty() && !rosterCommand)
        return usageError(QStringLiteral("Unexpected argument '%1'.")
                                  .arg(parser.positionalArguments().constFirst()));

    options.databaseGiven = parser.isSet(database);
    options.database = parser.isSet(database)
                               ? parser.value(database)
                               : environment.value(QStringLiteral("VELMORA_DATABASE"));
    if (options.database.isEmpty())
        options.database = store::Store::defaultPath();
    options.record = !parser.isSet(noRecord);
    options.player = parser.isSet(player) ? parser.value(player) : loginName(environment);
    options.exportFile = parser.value(exportOption);
    options.quitWhenShown = parser.isSet(quitWhenShown);
    const PassageOptions passages = passageOptions(parser);
    options.passageFile = passages.file;
    options.checkPassagesFile = passages.checkFile;
    options.server = readServerOptions(parser, environment);
    const ModelOptions model = modelOptions(parser);
    options.corpusFile = model.corpus;
    options.exportModelFile = model.exportFile;

    if (parser.isSet(help))
        options.command = Options::Command::Help;
    else if (parser.isSet(version))
        options.command = Options::Command::Version;
    else if (parser.isSet(exportOption) && parser.isSet(report))
        options.error = QStringLiteral("Give either --export or --report, not both.");
    else if (model.exportModel && (parser.isSet(exportOption) || parser.isSet(report)))
        options.error = QStringLiteral("Give --export-model alone, without --export or --report.");
    else if (model.exportModel && options.exportModelFile.isEmpty())
        options.error
                = QStringLiteral("--export-model needs a file name, or - for standard output.");
    else if (parser.isSet(QStringLiteral("corpus")) && options.corpusFile.isEmpty())
        options.error = QStringLiteral("--corpus needs a file name.");
    else if (parser.isSet(exportOption) && options.exportFile.isEmpty())
        options.error = QStringLiteral("--export needs a file name, or - for standard output.");
    else if (parser.isSet(player) && options.player.trimmed().isEmpty())
        options.error = QStringLiteral("--player needs a name.");
    else if (const QString problem = server::ClassRoster::nameProblem(options.player);
             parser.isSet(player) && !problem.isEmpty())
        options.error = QStringLiteral("--player \"%1\" cannot be a player's name: %2. A name "
                                       "has at most 64 characters and no control characters.")
                                .arg(store::displayName(options.player), problem);
    else if (parser.isSet(database) && options.database.isEmpty())
        options.error = QStringLiteral("--database needs a file name.");
    else if (!options.server.error.isEmpty())
        options.error = options.server.error;
    else if (!options.server.initServer.isEmpty())
        options.command = Options::Command::InitServer;
    else if (options.server.roster != ServerOptions::Roster::None)
        options.command = Options::Command::Roster;
    else if (model.exportModel)
        options.command = Options::Command::ExportModel;
    else if (parser.isSet(exportOption))
        options.command = Options::Command::Export;
    else if (parser.isSet(report))
        options.command = Options::Command::Report;
    else if (passages.check)
        options.command = Options::Command::CheckPassages;
    if (!options.error.isEmpty())
        return usageError(options.error);
    if (options.command == Options::Command::Help)
        options.usage = usage();
    return options;
}

std::vector<ReportRow> reportRowsByText(const std::vector<std::pair<int, PressCounts>> &games)
{
    std::vector<ReportRow> rows{{QStringLiteral("all texts"), {}},
                                {QStringLiteral("text 0"), {}},
                                {QStringLiteral("text 1"), {}},
                                {QStringLiteral("text 2"), {}}};
    for (const auto &[textIndex, counts] : games) {
        if (bounds(counts).letters == 0)
            continue;
        rows[0].games.push_back(counts);
        if (textIndex >= 0 && textIndex <= 2)
            rows[static_cast<std::size_t>(textIndex) + 1].games.push_back(counts);
    }
    for (std::size_t text = 1; text < rows.size(); ++text)
        rows[text].passages = rows[text].games.empty() ? 0 : 1;
    return rows;
}

QString reportText(const QString &database, QString *error, bool *missing)
{
    store::Store record(database, {store::Store::Mode::ReadOnly, 5000});
    const auto games = record.gameCounts();
    const QString title
            = QStringLiteral("Record of play: %1").arg(QDir::toNativeSeparators(database));
    if (!games && record.failure() == store::Failure::Missing) {
        if (missing)
            *missing = true;
        return title + QStringLiteral("\nNo games are recorded.\n");
    }
    if (!games) {
        *error = record.errorMessage();
        return {};
    }
    std::vector<std::pair<int, PressCounts>> byText;
    for (const store::GameCounts &game : *games)
        byText.emplace_back(game.textIndex, game.counts);
    std::vector<ReportRow> rows = reportRowsByText(byText);
    // Pooled per passage set: the built-in texts, and each passage file.
    const store::PassageSets sets = store::groupByPassageSet(*games);
    rows[0].passages = sets.distinctPassages;
    for (const store::PassageSet &set : sets.sets)
        rows.push_back({set.name.isEmpty() ? QStringLiteral("built-in texts")
                                           : QStringLiteral("passages of ") + set.name,
                        set.games, set.passages.size()});
    return reportTable(title, rows) + setAsideText(database);
}

QString setAsideText(const QString &database)
{
    store::Store record(database, {store::Store::Mode::ReadOnly, 5000});
    const auto games = record.setAsideUploads();
    if (!games || games->empty())
        return {};
    QString text = QStringLiteral("\nGames the class server refused as malformed, kept on this "
                                  "machine and not sent:\n");
    for (const store::SetAsideGame &game : *games)
        text += QStringLiteral("  %1  %2  %3  (%4)\n")
                        .arg(game.game.toString(QUuid::WithoutBraces),
                             game.started.toString(Qt::ISODate), store::displayName(game.player),
                             store::displayName(game.reason));
    return text;
}

QString reportTable(const QString &title, const std::vector<ReportRow> &rows)
{

    const QStringList header{QStringLiteral(""),
                             QStringLiteral("games"),
                             QStringLiteral("passages"),
                             QStringLiteral("letters"),
                             QStringLiteral("upper U"),
                             QStringLiteral("lower L"),
                             QStringLiteral("95% interval of U")};
    std::vector<QStringList> table{header};
    QStringList shortfalls;
    for (const ReportRow &row : rows) {
        const Bounds b = bounds(pooled(row.games));
        const auto interval = groupUpperInterval(row.games);
        // Names come from players: shown with their control characters
        // escaped, and passed in one arg() so that a "%2" in a name stays.
        const QString name = store::displayName(row.name);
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
        const bool any = b.letters > 0;
        table.push_back(
                {name, QString::number(row.games.size()),
                 QString::number(row.passages), QString::number(b.letters),
                 any ? fixed3(b.upper) : QStringLiteral("-"),
                 any ? fixed3(b.lower) : QStringLiteral("-"),
                 interval ? fixed3(interval->low) + QStringLiteral(" to ") + fixed3(interval->high)
                          : QStringLiteral("-")});
    }
    // Names to the left, figures to the right, two spaces between columns.
    std::vector<qsizetype> widths(header.size(), 0);
    for (const QStringList &line : table)
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[static_cast<std::size_t>(i)]
                    = std::max(widths[static_cast<std::size_t>(i)], line[i].size());
    QString text = title + u'\n';
    text += QStringLiteral("Bits per letter; the interval is a two-stage bootstrap (games, then "
                           "letters within each game), bias-corrected percentile, shown from %1 "
                           "games and %2 letters on; one game of %3 letters or more alone has "
                           "its letters resampled.\n\n")
                    .arg(kMinGamesForInterval)
                    .arg(kMinLettersForInterval)
                    .arg(kMinLettersForOneGame);
    for (const QStringList &line : table) {
        QStringList cells;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const int width = static_cast<int>(widths[static_cast<std::size_t>(i)]);
            cells << (i == 0 ? line[i].leftJustified(width) : line[i].rightJustified(width));
        }
        text += cells.join(QStringLiteral("  ")) + u'\n';
    }
    if (!shortfalls.isEmpty())
        text += QStringLiteral("\nNo interval: %1.\n").arg(shortfalls.join(QStringLiteral("; ")));
    return text;
}

int runCommand(const Options &options, std::FILE *out, std::FILE *err)
{
    switch (options.command) {
    case Options::Command::Play:
        return 0;
    case Options::Command::Help:
        return writeAll(out, options.usage.toUtf8()) ? 0 : 1;
    case Options::Command::Version:
        return writeAll(out, (QCoreApplication::applicationName() + u' '
                              + QCoreApplication::applicationVersion() + u'\n')
                                     .toUtf8())
                       ? 0
                       : 1;
    case Options::Command::UsageError:
        writeAll(err, (QStringLiteral("velmora: ") + options.error + QStringLiteral("\n\n")
                       + options.usage)
                              .toUtf8());
        return 2;
    case Options::Command::Export:
        return runExport(options, out, err);
    case Options::Command::ExportModel: {
        const QSettings settings = userSettings();
        const TrainedMachine machine
                = trainMachine(passageFileToPlay(options.passageFile, settings),
                               corpusToUse(options.corpusFile, settings));
        if (!machine.error.isEmpty())
            return fail(err, machine.error);
        return runModelExport(options.database, options.exportModelFile, machine, out, err);
    }
    case Options::Command::CheckPassages:
        return runPassageCheck(options.checkPassagesFile, out, err);
    case Options::Command::InitServer:
        return runInitServer(options.server.initServer, out, err);
    case Options::Command::Roster:
        return runRosterCommand(options.server, out, err);
    case Options::Command::Report: {
        QString error;
        bool missing = false;
        QString text = options.server.useServer()
                               ? serverReportText(options.server, &error)
                               : reportText(options.database, &error, &missing);
        if (text.isEmpty())
            return fail(err, error);
        if (missing)
            noteMissing(options, err);
        if (options.server.useServer() || !missing) {
            // The machine beside the people, on the same letters.
            const QSettings settings = userSettings();
            const TrainedMachine machine
                    = trainMachine(passageFileToPlay(options.passageFile, settings),
                                   corpusToUse(options.corpusFile, settings));
            if (!machine.error.isEmpty())
                return fail(err, machine.error);
            const QString machineText
                    = options.server.useServer()
                              ? serverMachineReportText(options.server, machine, &error)
                              : machineReportText(options.database, machine, &error);
            if (machineText.isEmpty())
                return fail(err, error);
            text += machineText;
        }
        if (options.server.useServer())
            text += setAsideText(options.database);
        errno = 0;
        if (!writeAll(out, text.toUtf8()) || std::fflush(out) != 0)
            return outputFailed(err, errno ? errno : EIO);
        return 0;
    }
    }
    return 1;
}

} // namespace velmora::app
