#pragma once

#include "serveroptions.h"
#include "velmora/statistics.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <utility>
#include <vector>

namespace velmora::app {

// What the command line asks for.
struct Options
{
    enum class Command {
        Play, // open the windows
        Help, // print the usage and end
        Version, // print the version and end
        Export, // write every recorded guess as CSV and end
        ExportModel, // write the machine's rank and bits of every recorded guess and end
        Report, // print the statistics of the record and end
        CheckPassages, // print the passages of a passage file and end
        InitServer, // set up the shared server's tables and end
        Roster, // add or remove players' logins, or give a new password, and end
        UsageError, // print `error` and the usage on standard error, end with 2
    };

    Command command = Command::Play;
    QString database; // the record's file
    bool databaseGiven = false; // named with --database
    bool record = true;
    QString player;
    QString exportFile; // "-" for standard output
    QString exportModelFile; // --export-model; "-" for standard output
    QString corpusFile; // --corpus; empty: the setting, else none
    QString passageFile; // --passages; empty: the setting, else the built-in texts
    QString checkPassagesFile; // --check-passages
    ServerOptions server; // the shared server, if any
    QString error;
    QString usage; // the help text, for Help and UsageError only
    // Quit with status 0 as soon as the main window is on screen: lets a
    // check start the program unattended and see that it comes up.
    bool quitWhenShown = false;
};

// Reads the arguments (the program name first) and the environment:
// --database PATH or VELMORA_DATABASE, else the default file;
// --player NAME, else the login name.
Options parseOptions(const QStringList &arguments, const QProcessEnvironment &environment);

// The user's login name, or "unknown".
QString loginName(const QProcessEnvironment &environment);

// Runs a command that needs no window (all but Play) and gives the exit
// code: 0 done, 1 failed (message on `err`), 2 usage error.
int runCommand(const Options &options, std::FILE *out, std::FILE *err);

// The statistics of every game in the record as an aligned plain-text
// table: overall and per text 0, 1, 2. Empty on failure, with `error` set.
// A record that does not exist has no games: the report says so, and
// `missing` is set.
QString reportText(const QString &database, QString *error, bool *missing = nullptr);

// One line of the report: the games it covers, each as its counts.
struct ReportRow
{
    QString name;
    std::vector<PressCounts> games;
    std::size_t passages = 0; // distinct texts played
};
// Rows for all texts and for texts 0, 1, 2 from games given as (text, counts).
std::vector<ReportRow> reportRowsByText(const std::vector<std::pair<int, PressCounts>> &games);
// The games of the record that the class server refused as malformed, as
// lines for the report; empty when there are none.
QString setAsideText(const QString &database);
// The aligned table of the report under `title`.
QString reportTable(const QString &title, const std::vector<ReportRow> &rows);

} // namespace velmora::app
