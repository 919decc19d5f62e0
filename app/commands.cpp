#include "commands.h"
#include "commandoutput.h"
#include "export.h"
#include "modelcommands.h"
#include "options.h"
#include "passageoptions.h"
#include "report.h"
#include "servercommands.h"

#include <QCoreApplication>
#include <QSettings>

#include <cerrno>

namespace velmora::app {

namespace {

// The machine trained on the passages and the corpus of the command line,
// or else of the settings.
Result<TrainedMachine> machineOf(const Options &options)
{
    const QSettings settings = userSettings();
    return trainMachine(passageFileToPlay(options.passageFile, settings),
                        corpusToUse(options.corpusFile, settings));
}

// The exit status of a command: 0 done; else the reason on `err`, and 2
// when the command line named something that cannot be used, 1 otherwise.
int exitStatus(const Result<> &done, std::FILE *err)
{
    if (done)
        return 0;
    fail(err, done.message());
    return done.failure() == Failure::Usage ? 2 : 1;
}

// The people's report: the server's when one is used, else the local
// record's.
Result<RecordReport> peopleReport(const Options &options)
{
    if (!options.server.useServer())
        return reportText(options.database);
    Result<QString> text = serverReportText(options.server);
    if (!text)
        return text.error();
    return RecordReport{std::move(*text)};
}

} // namespace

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
        return exitStatus(runExport(options, out, err), err);
    case Options::Command::ExportModel: {
        const Result<TrainedMachine> machine = machineOf(options);
        if (!machine)
            return fail(err, machine.message());
        return exitStatus(runModelExport(options.database, options.exportModelFile, *machine, out),
                          err);
    }
    case Options::Command::CheckPassages:
        return exitStatus(runPassageCheck(options.checkPassagesFile, out), err);
    case Options::Command::InitServer:
        return exitStatus(runInitServer(options.server.initServer, out), err);
    case Options::Command::Roster:
        return exitStatus(runRosterCommand(options.server, out, err), err);
    case Options::Command::Report: {
        const Result<RecordReport> report = peopleReport(options);
        if (!report)
            return fail(err, report.message());
        QString text = report->text;
        if (report->missing)
            noteMissing(options, err);
        if (options.server.useServer() || !report->missing) {
            // The machine beside the people, on the same letters.
            const Result<TrainedMachine> machine = machineOf(options);
            if (!machine)
                return fail(err, machine.message());
            const Result<QString> machineText
                    = options.server.useServer() ? serverMachineReportText(options.server, *machine)
                                                 : machineReportText(options.database, *machine);
            if (!machineText)
                return fail(err, machineText.message());
            text += *machineText;
        }
        if (options.server.useServer())
            text += setAsideText(options.database);
        errno = 0;
        if (!writeAll(out, text.toUtf8()) || std::fflush(out) != 0)
            return exitStatus(outputFailure(errno ? errno : EIO), err);
        return 0;
    }
    }
    return 1;
}

} // namespace velmora::app
