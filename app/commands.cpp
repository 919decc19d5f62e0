#include "commands.h"
#include "commandoutput.h"
#include "export.h"
#include "modelcommands.h"
#include "options.h"
#include "passageoptions.h"
#include "report.h"
#include "serveroptions.h"

#include <QCoreApplication>
#include <QSettings>

#include <cerrno>

namespace velmora::app {

namespace {

// The machine trained on the passages and the corpus of the command line,
// or else of the settings.
TrainedMachine machineOf(const Options &options)
{
    const QSettings settings = userSettings();
    return trainMachine(passageFileToPlay(options.passageFile, settings),
                        corpusToUse(options.corpusFile, settings));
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
        return runExport(options, out, err);
    case Options::Command::ExportModel: {
        const TrainedMachine machine = machineOf(options);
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
        const Result<RecordReport> report = peopleReport(options);
        if (!report)
            return fail(err, report.message());
        QString text = report->text;
        if (report->missing)
            noteMissing(options, err);
        if (options.server.useServer() || !report->missing) {
            // The machine beside the people, on the same letters.
            const TrainedMachine machine = machineOf(options);
            if (!machine.error.isEmpty())
                return fail(err, machine.error);
            const Result<QString> machineText
                    = options.server.useServer() ? serverMachineReportText(options.server, machine)
                                                 : machineReportText(options.database, machine);
            if (!machineText)
                return fail(err, machineText.message());
            text += *machineText;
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
