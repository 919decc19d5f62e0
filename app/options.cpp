/*
 * Turns the command line and the environment into one Options value that names a single command
 * and carries its settings. The option names are registered first, then the arguments are parsed
 * and the fields filled, and last a chain of conditions looks for contradictions and missing
 * values before it chooses the command. The parts on passages, the model and the server come from
 * their own readers, which work on the same parser. A failure in parsing or in the checks comes
 * back as the command UsageError with its text, so the caller has one result to act on.
 */
#include "options.h"
#include "classroster.h"
#include "displayname.h"
#include "modeloptions.h"
#include "passageoptions.h"
#include "serveroptions.h"
#include "record.h"
#include "usage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace velmora::app {

namespace {

// The options Qt itself reads from the command line of a program with
// windows (-platform xcb, -style Fusion, -reverse, ...): accepted here and
// left for the application object, which takes them out of the arguments.
struct QtOption
{
    // Without dashes, as the parser registers it.
    const char *name;
    // Decides whether the next argument belongs to the option. For "-platform xcb" it must be
    // true, or xcb would be left over as a positional argument and refused; for "-reverse" it must
    // be false, or the argument after it would be swallowed.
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

} // namespace

// Takes the first variable that is not empty, in the order listed, and asks the system's user
// database only when none of them helps.
QString loginName(const QProcessEnvironment &environment)
{
    for (const char *name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString value = environment.value(QString::fromLatin1(name));
        if (!value.isEmpty())
            return value;
    }
    // getpwuid() gives null when the user id has no entry, and otherwise points to storage that a
    // later call may overwrite, so the name is copied at once.
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QStringLiteral("unknown");
}

Options parseOptions(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QCommandLineParser parser;
    // Reads "-platform" as one long name; by default Qt would take it as the bundled letters p, l,
    // a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addTableOptions(parser);
    for (const QtOption &qt : kQtOptions) {
        // An empty value name tells Qt that the option is a switch; a name that is not empty makes
        // it take a value.
        QCommandLineOption option(QString::fromLatin1(qt.name), QString(),
                                  qt.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // These names must match rows of kOptionTable: asked for a name that was not registered, Qt
    // only prints a warning and answers as if the option were absent.
    const QString help = QStringLiteral("help");
    const QString version = QStringLiteral("version");
    const QString database = QStringLiteral("database");
    const QString noRecord = QStringLiteral("no-record");
    const QString player = QStringLiteral("player");
    const QString exportOption = QStringLiteral("export");
    const QString report = QStringLiteral("report");
    const QString reportPdf = QStringLiteral("report-pdf");
    const QString exportPassages = QStringLiteral("export-passages");
    const QString exportBets = QStringLiteral("export-bets");
    // --import FILE|DIR...: the first after the option, the rest as
    // arguments, so that a shell's pattern names them all.
    const QString importOption = QStringLiteral("import");

    // The command starts as Play and stays so unless a branch below sets another, which is how a
    // plain start opens the windows.
    Options options;
    // A usage error names itself and where the options are listed: the
    // whole help after it would bury the one line that says what is wrong.
    const auto usageError = [&](const QString &error) {
        options.command = Options::Command::UsageError;
        options.error = error;
        return options;
    };
    // parse() only reports a failure, where process() would print a message and end the program
    // itself.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    const bool rosterCommand = parser.isSet(QStringLiteral("add-players"))
                               || parser.isSet(QStringLiteral("remove-player"))
                               || parser.isSet(QStringLiteral("reset-password"));
    // Only the roster commands and --import have a use for leftover arguments; elsewhere a stray
    // word is refused, and the message names the first one.
    if (!parser.positionalArguments().isEmpty() && !rosterCommand && !parser.isSet(importOption))
        return usageError(QStringLiteral("Unexpected argument '%1'.")
                                  .arg(parser.positionalArguments().constFirst()));

    options.databaseGiven = parser.isSet(database);
    options.database = parser.isSet(database)
                               ? parser.value(database)
                               : environment.value(QStringLiteral("VELMORA_DATABASE"));
    // An unset or empty VELMORA_DATABASE leaves the path empty, and the default file takes its
    // place.
    if (options.database.isEmpty())
        options.database = store::Record::defaultPath();
    options.record = !parser.isSet(noRecord);
    // The login name stands in only when --player is absent. An empty --player stays empty here,
    // so that the check below can refuse it, and the name rules there apply only to a name given
    // with the option.
    options.player = parser.isSet(player) ? parser.value(player) : loginName(environment);
    // value() is empty for an absent option as well as for an empty one, so the checks below ask
    // isSet() too before they complain of a missing file name.
    options.exportFile = parser.value(exportOption);
    options.exportPassagesFile = parser.value(exportPassages);
    options.exportBetsFile = parser.value(exportBets);
    options.betting = parser.isSet(QStringLiteral("betting"));
    // "--import a.csv b.csv c.csv" gives a.csv as the option's value and the other two as
    // positional arguments; joined, they keep that order.
    if (parser.isSet(importOption))
        options.importPaths = parser.values(importOption) + parser.positionalArguments();
    options.reportPdfFile = parser.value(reportPdf);
    // Counts the outputs that exclude one another: "--export a.csv --report" makes 2 and is
    // refused below. --export-passages, --export-model and --import are not counted, as they have
    // checks of their own against this number.
    const int outputs = int(parser.isSet(exportOption)) + int(parser.isSet(report))
                        + int(parser.isSet(reportPdf)) + int(parser.isSet(exportBets));
    options.quitWhenShown = parser.isSet(QStringLiteral("quit-when-shown"));
    const PassageOptions passages = passageOptions(parser);
    options.passageFile = passages.file;
    options.checkPassagesFile = passages.checkFile;
    // A problem found here is only carried along in its error field; the chain below reports it in
    // its turn.
    options.server = readServerOptions(parser, environment);
    const ModelOptions model = modelOptions(parser);
    options.corpusFile = model.corpus;
    options.exportModelFile = model.exportFile;

    // The order matters, as the first branch that holds ends the chain. Help and version come
    // first, so "--help --export a.csv --report" shows the help although two outputs are named.
    // The checks follow, ahead of the other commands, so that none of those is chosen for
    // arguments that fail one. A check sets only the error and leaves the command alone. Among the
    // commands, too, the earlier branch wins: "--check-passages p.txt --report" becomes Report. A
    // new check belongs above the InitServer branch, a new command below it.
    if (parser.isSet(help))
        options.command = Options::Command::Help;
    else if (parser.isSet(version))
        options.command = Options::Command::Version;
    else if (parser.isSet(exportPassages)
             && (outputs > 0 || model.exportModel || parser.isSet(importOption)))
        options.error = QStringLiteral("Give --export-passages alone, without another command.");
    else if (parser.isSet(exportPassages) && options.exportPassagesFile.isEmpty())
        options.error
                = QStringLiteral("--export-passages needs a file name, or - for standard output.");
    else if (parser.isSet(importOption)
             && (outputs > 0 || model.exportModel || passages.check || rosterCommand
                 || !options.server.initServer.isEmpty()))
        options.error = QStringLiteral("Give --import alone, without another command.");
    else if (parser.isSet(importOption) && options.importPaths.contains(QString()))
        options.error = QStringLiteral("--import needs a file or folder name.");
    else if (outputs > 1)
        options.error
                = QStringLiteral("Give one of --export, --export-bets, --report and --report-pdf.");
    else if (model.exportModel && outputs > 0)
        options.error = QStringLiteral(
                "Give --export-model alone, without --export, --report or --report-pdf.");
    else if (parser.isSet(reportPdf) && options.reportPdfFile.isEmpty())
        options.error = QStringLiteral("--report-pdf needs a file name.");
    else if (model.exportModel && options.exportModelFile.isEmpty())
        options.error
                = QStringLiteral("--export-model needs a file name, or - for standard output.");
    else if (parser.isSet(QStringLiteral("corpus")) && options.corpusFile.isEmpty())
        options.error = QStringLiteral("--corpus needs a file name.");
    else if (parser.isSet(exportBets) && options.exportBetsFile.isEmpty())
        options.error
                = QStringLiteral("--export-bets needs a file name, or - for standard output.");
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
    else if (parser.isSet(QStringLiteral("sign-out")))
        options.command = Options::Command::SignOut;
    else if (parser.isSet(importOption))
        options.command = Options::Command::Import;
    else if (parser.isSet(exportPassages))
        options.command = Options::Command::ExportPassages;
    else if (model.exportModel)
        options.command = Options::Command::ExportModel;
    else if (parser.isSet(exportOption))
        options.command = Options::Command::Export;
    else if (parser.isSet(exportBets))
        options.command = Options::Command::ExportBets;
    else if (parser.isSet(report))
        options.command = Options::Command::Report;
    else if (parser.isSet(reportPdf))
        options.command = Options::Command::ReportPdf;
    else if (passages.check)
        options.command = Options::Command::CheckPassages;
    // Every check that failed above ends here, where its text is joined with the command
    // UsageError.
    if (!options.error.isEmpty())
        return usageError(options.error);
    // The help text is laid out only for the command that prints it.
    if (options.command == Options::Command::Help)
        options.usage = usageText();
    return options;
}

} // namespace velmora::app
