#pragma once

#include "serveroptions.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velmora::app {

// What the command line asks for.
struct Options
{
    enum class Command {
        Play, // open the windows
        Help, // print the usage and end
        Version, // print the version and end
        Export, // write every recorded guess as CSV and end
        ExportBets, // write every recorded bet as CSV and end
        ExportModel, // write the machine's rank and bits of every recorded guess and end
        Report, // print the statistics of the record and end
        ReportPdf, // write the statistics of the record as PDF and end
        CheckPassages, // print the passages of a passage file and end
        InitServer, // set up the shared server's tables and end
        Roster, // add or remove players' logins, or give a new password, and end
        SignOut, // forget the login and password kept for the class server, and end
        ExportPassages, // write every text of the record as CSV and end
        Import, // add the games of other records and CSVs to the record and end
        UsageError, // print `error` and where the options are listed on standard error, end with 2
    };

    Command command = Command::Play;
    QString database; // the record's file
    bool databaseGiven = false; // named with --database
    bool record = true;
    QString player;
    QString exportFile; // "-" for standard output
    QString exportBetsFile; // --export-bets; "-" for standard output
    bool betting = false; // --betting: the betting game's window instead of the main window
    QString exportPassagesFile; // --export-passages; "-" for standard output
    QStringList importPaths; // --import: records, CSVs and folders of them
    QString reportPdfFile; // --report-pdf
    QString exportModelFile; // --export-model; "-" for standard output
    QString corpusFile; // --corpus; empty: the setting, else none
    QString passageFile; // --passages; empty: the setting, else the built-in texts
    QString checkPassagesFile; // --check-passages
    ServerOptions server; // the shared server, if any
    QString error;
    QString usage; // the help text, for Help only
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

} // namespace velmora::app
