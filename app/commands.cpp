/*
 * Carries out the commands that need no database and maps each to an exit status. An empty
 * optional is not a failure: it hands the command back to the caller, to be run by the record
 * module.
 */
#include "commands.h"
#include "commandoutput.h"
#include "options.h"
#include "passageoptions.h"

#include <QCoreApplication>

namespace velmora::app {

std::optional<int> runCommand(const Options &options, std::FILE *out, std::FILE *err)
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
        // The result of this write is ignored: the status is 2 whether or not the message gets
        // out.
        writeAll(err, (QStringLiteral("velmora: ") + options.error
                       + QStringLiteral("\nRun 'velmora --help' to see the options.\n"))
                              .toUtf8());
        return 2;
    case Options::Command::CheckPassages:
        return exitStatus(runPassageCheck(options.checkPassagesFile, out), err);
    case Options::Command::Export:
    case Options::Command::ExportModel:
    case Options::Command::Report:
    case Options::Command::ReportPdf:
    case Options::Command::InitServer:
    case Options::Command::Roster:
    case Options::Command::SignOut:
    case Options::Command::Import:
    case Options::Command::ExportPassages:
    case Options::Command::ExportBets:
        return std::nullopt; // the record module's
    }
    // The switch has no default, so a compiler that checks enums can point out a command without a
    // case. A value that matches none ends here and is treated like a record command.
    return std::nullopt;
}

} // namespace velmora::app
