/*
 * Runs the commands that work on the record or the class server and turns their outcome into an
 * exit status. runRecordCommand first offers the command to runCommand and handles what that
 * leaves in its own switch. The report is put together by reportDocument, which starts from the
 * people's figures of peopleReport and adds those of the machine trained by machineOf and, for a
 * local record, the betting game. useServer() picks between the server and the local database.
 */
#include "recordcommands.h"
#include "bettingreport.h"
#include "commandoutput.h"
#include "commands.h"
#include "export.h"
#include "importcommand.h"
#include "modelcommands.h"
#include "options.h"
#include "passageoptions.h"
#include "report.h"
#include "servercommands.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QSettings>

#include <cerrno>

namespace velmora::app {

namespace {

// The machine trained on the corpus of the command line, or else of the
// settings; a passage file named or not changes nothing.
Result<TrainedMachine> machineOf(const Options &options)
{
    const QSettings settings = userSettings();
    return trainMachine(corpusToUse(options.corpusFile, settings));
}

// The people's report: the server's when one is used, else the local
// record's.
Result<RecordReport> peopleReport(const Options &options)
{
    if (!options.server.useServer())
        return reportText(options.database);
    Result<store::ReportDocument> document = serverReportText(options.server);
    if (!document)
        return document.error();
    // Only the document is filled in here, not the report's text, because reportDocument reads
    // nothing but the document and the missing flag.
    RecordReport report;
    report.document = std::move(*document);
    return report;
}

} // namespace

Result<store::ReportDocument> reportDocument(const Options &options, std::FILE *err)
{
    const Result<RecordReport> report = peopleReport(options);
    if (!report)
        return report.error();
    store::ReportDocument document = report->document;
    if (report->missing)
        noteMissing(options, err);
    // A local record that is missing ends with its short "No games are recorded" document: no
    // machine is trained for it and no betting part is looked up.
    if (options.server.useServer() || !report->missing) {
        // The machine beside the people, on the same letters.
        const Result<TrainedMachine> machine = machineOf(options);
        if (!machine)
            return machine.error();
        const Result<store::ReportDocument> machineDocument
                = options.server.useServer() ? serverMachineReportText(options.server, *machine)
                                             : machineReportText(options.database, *machine);
        if (!machineDocument)
            return machineDocument.error();
        document.append(*machineDocument);
        // The machine's chart data is taken over field by field; afterEachGame and people are not
        // assigned here, as they describe the people's games.
        document.charts.machine = machineDocument->charts.machine;
        document.charts.peopleByContext = machineDocument->charts.peopleByContext;
        document.charts.machineByContext = machineDocument->charts.machineByContext;
        // The betting game is recorded on this machine only.
        if (!options.server.useServer()) {
            // The machine trained above is passed on by pointer, so the betting part does not
            // train a second one.
            const Result<store::ReportDocument> betting
                    = bettingReportText(options.database, &*machine);
            if (!betting)
                return betting.error();
            document.append(*betting);
        }
    }
    // For a local record reportText has already added this text; adding it here without a server
    // would show it twice.
    if (options.server.useServer())
        document.addText(setAsideText(options.database));
    return document;
}

int runRecordCommand(const Options &options, std::FILE *out, std::FILE *err)
{
    // A status from runCommand, 0 included, ends the command here; only an empty result goes on to
    // the switch.
    if (const std::optional<int> status = runCommand(options, out, err))
        return *status;
    switch (options.command) {
    case Options::Command::Export:
        return exitStatus(runExport(options, out, err), err);
    case Options::Command::ExportModel: {
        const Result<TrainedMachine> machine = machineOf(options);
        if (!machine)
            return fail(err, machine.message());
        // The class's games where a server is configured (--local: this
        // machine's record).
        if (options.server.useServer()) {
            const Result<std::vector<store::PlayedGame>> games = serverPlayedGames(options.server);
            if (!games)
                return fail(err, games.message());
            // The games are passed by pointer into the local result, which lives until the export
            // has returned.
            return exitStatus(runModelExport(options.database, options.exportModelFile, *machine,
                                             out, err, &*games),
                              err);
        }
        return exitStatus(
                runModelExport(options.database, options.exportModelFile, *machine, out, err), err);
    }
    case Options::Command::ExportPassages:
        return exitStatus(runPassagesExport(options, out, err), err);
    case Options::Command::ExportBets:
        return exitStatus(runBetsExport(options, out, err), err);
    case Options::Command::Import:
        return runImport(options, out, err);
    case Options::Command::InitServer:
        return exitStatus(runInitServer(options.server.initServer, out), err);
    case Options::Command::SignOut:
        // The program passes the desktop's secret store (main.cpp); here
        // the password file alone.
        return signOutOfServer(options.server, QProcessEnvironment::systemEnvironment(), {}, out,
                               err);
    case Options::Command::Roster:
        return exitStatus(runRosterCommand(options.server, out, err), err);
    case Options::Command::Report: {
        const Result<store::ReportDocument> report = reportDocument(options, err);
        if (!report)
            return fail(err, report.message());
        // Cleared so that an old errno is not reported as the cause. The flush is part of the
        // check because buffered output may fail only then; a failure that sets no errno is
        // reported as EIO.
        errno = 0;
        if (!writeAll(out, plainText(*report).toUtf8()) || std::fflush(out) != 0)
            return exitStatus(outputFailure(errno ? errno : EIO), err);
        return 0;
    }
    default:
        break; // run above
    }
    return 1;
}

} // namespace velmora::app
