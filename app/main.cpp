// Velmora: the main block. Reads the command line; a command that needs no
// window runs and ends, else the windows are created and the event loop
// runs until the main window is closed.
#include "appinfo.h"
#include "application.h"
#include "bettingprogram.h"
#include "bettingwindow.h"
#include "commands.h"
#include "errorbox.h"
#include "fontconfigwarmup.h"
#include "keychainloader.h"
#include "mainwindow.h"
#include "modeloptions.h"
#include "options.h"
#include "passageoptions.h"
#include "passageplay.h"
#include "program.h"
#include "quitwhenshown.h"
#include "recorder.h"
#include "recordmodule.h"
#include "serveroptions.h"
#include "signindialog.h"
#include "statisticsloader.h"
#include "windowicon.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// --report-pdf: the figures of --report from the record module, drawn by
// the statistics module's writer. Qt Charts draws with widgets' graphics
// items, so this command makes an application of widgets, on the offscreen
// platform: it shows nothing and needs no display.
int runReportPdf(const velmora::app::Options &options, int argc, char *argv[])
{
    using namespace velmora;
    const auto fail = [](const QString &message) {
        std::fputs(QStringLiteral("velmora: %1\n").arg(message).toUtf8().constData(), stderr);
        return 1;
    };
    // Said before the figures are computed, which may take a while.
    const QFileInfo target(options.reportPdfFile);
    if (target.exists() || target.isSymLink())
        return fail(QStringLiteral("%1 already exists; give a new file name")
                            .arg(QDir::toNativeSeparators(options.reportPdfFile)));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString modules = QCoreApplication::applicationDirPath() + u'/';
    app::RecordModule record(modules + QString::fromLatin1(app::kRecordModule));
    QString whyNot;
    const app::RecordEntry *entry = record.entry(&whyNot);
    if (!entry)
        return fail(whyNot);
    const app::Result<store::ReportDocument> document = entry->reportDocument(options, stderr);
    if (!document)
        return fail(document.message());
    const QString error = ui::saveReportPdfWithModule(
            modules + QString::fromLatin1(app::kStatisticsModule), *document,
            QDateTime::currentDateTimeUtc(), options.reportPdfFile);
    return error.isEmpty() ? 0 : fail(error);
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace velmora;

    // The title is also the caption of the error box. No display name is
    // set, so that Qt leaves every window title exactly as given.
    QCoreApplication::setApplicationName(ui::kApplicationTitle);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(app::kVersion));
    QCoreApplication::setOrganizationName(ui::kApplicationTitle);
    QCoreApplication::setOrganizationDomain(QStringLiteral("velmora.github.io"));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    app::Options options = app::parseOptions(arguments, QProcessEnvironment::systemEnvironment());
    if (options.command == app::Options::Command::ReportPdf)
        return runReportPdf(options, argc, argv);
    if (options.command != app::Options::Command::Play) {
        // No display needed: a core application, for the SQL driver when
        // the command works on a database.
        QCoreApplication core(argc, argv);
        if (const std::optional<int> status = app::runCommand(options, stdout, stderr))
            return *status;
        app::RecordModule record(QCoreApplication::applicationDirPath() + u'/'
                                 + QString::fromLatin1(app::kRecordModule));
        QString whyNot;
        const app::RecordEntry *entry = record.entry(&whyNot);
        if (!entry) {
            std::fputs(QStringLiteral("velmora: %1\n").arg(whyNot).toUtf8().constData(), stderr);
            return 1;
        }
        // Signing out forgets what the desktop's secret store keeps too.
        if (options.command == app::Options::Command::SignOut)
            return entry->signOutOfServer(
                    options.server, QProcessEnvironment::systemEnvironment(),
                    app::secretsFromModule(QCoreApplication::applicationDirPath() + u'/'
                                                   + QString::fromLatin1(app::kKeychainModule),
                                           [](const QString &message) {
                                               std::fputs((message + u'\n').toUtf8().constData(),
                                                          stderr);
                                           }),
                    stdout, stderr);
        return entry->runRecordCommand(options, stdout, stderr);
    }

    // Fontconfig reads its configuration while Qt connects to the display;
    // the windows need it first.
    app::FontconfigWarmUp fontconfig;
    ui::Environment environment = ui::Environment::system();
    ui::Application application(argc, argv, environment.reportError);
    // Desktops match the windows to the desktop entry of this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(app::kApplicationId));
    // The record, the class server and the statistics are in modules,
    // loaded when first needed. The statistics module links the record
    // module, which is loaded and its build checked first, so that a record
    // module of another build is refused with its message rather than
    // loaded along with the statistics.
    const QString modules = QCoreApplication::applicationDirPath() + u'/';
    const auto record = std::make_shared<app::RecordModule>(
            modules + QString::fromLatin1(app::kRecordModule));
    const auto statistics
            = ui::statisticsFromModule(modules + QString::fromLatin1(app::kStatisticsModule));
    environment.createStatistics
            = [record, statistics](const ui::Environment &environment, const Game &game,
                                   store::Recorder *recorder, server::ServerLink *serverLink,
                                   QWidget *parent) -> ui::StatisticsPanel * {
        QString whyNot;
        if (!record->entry(&whyNot)) {
            environment.reportError(
                    QStringLiteral("The statistics window cannot be opened: %1").arg(whyNot));
            return nullptr;
        }
        return statistics(environment, game, recorder, serverLink, parent);
    };
    QGuiApplication::setWindowIcon(app::windowIcon());

    // The desktop's secret store, from its module when a secret is first
    // needed.
    const app::SecretStore secrets = app::secretsFromModule(
            modules + QString::fromLatin1(app::kKeychainModule), [](const QString &message) {
                std::fputs((message + u'\n').toUtf8().constData(), stderr);
            });
    // A player signs in to the class server once: asked here when no
    // password is at hand, before anything is recorded under a name.
    // Declining is said on stderr; play goes on without the server.
    if (options.server.useServer()) {
        QString whyNot;
        if (const app::RecordEntry *entry = record->entry(&whyNot)) {
            const app::Result<QString> signedIn = entry->signInToServer(
                    options.server, QProcessEnvironment::systemEnvironment(),
                    [](const app::SignInRequest &request)
                            -> std::optional<std::pair<QString, QString>> {
                        ui::SignInDialog dialog(request.host, request.database, request.login);
                        if (!request.refusal.isEmpty())
                            dialog.showRefusal(request.refusal, request.details);
                        if (dialog.exec() != QDialog::Accepted)
                            return std::nullopt;
                        return std::pair{dialog.login(), dialog.password()};
                    },
                    stderr, secrets);
            if (signedIn && !signedIn->isEmpty())
                options.player = *signedIn;
        } else {
            std::fputs(QStringLiteral("velmora: %1; play goes on without the server.\n")
                               .arg(whyNot)
                               .toUtf8()
                               .constData(),
                       stderr);
        }
    }

    // The statistics window's PDF: the figures of --report, from the record
    // module.
    environment.reportDocument = [record, options]() -> ui::SourceResult<store::ReportDocument> {
        QString whyNot;
        const app::RecordEntry *entry = record->entry(&whyNot);
        if (!entry)
            return Error<ui::SourceFailure>{ui::SourceFailure::Unavailable, whyNot};
        app::Result<store::ReportDocument> document = entry->reportDocument(options, stderr);
        if (!document)
            return Error<ui::SourceFailure>{ui::SourceFailure::Unavailable, document.message()};
        return std::move(*document);
    };
    std::unique_ptr<store::Recorder> recorder;
    if (options.record)
        recorder = std::make_unique<store::Recorder>(app::RecordModule::stores(record),
                                                     options.database, options.player,
                                                     environment.reportError);
    // The machine of the statistics learns from the passages played and the
    // corpus, named on the command line or in the settings.
    environment.machineTrainingFiles
            = [passageFile = app::passageFileToPlay(options.passageFile, app::userSettings()),
               corpus = app::corpusToUse(options.corpusFile, app::userSettings())] {
                  return std::pair{passageFile, corpus};
              };
    std::optional<ui::Program> program;
    // The betting game has a window of its own; with it the main window is
    // not made.
    std::optional<ui::BettingProgram> betting;
    // The shared server, when one is configured: guesses go there from
    // the local record, on a worker thread; stopped before the windows go.
    server::ServerLink *serverLink = nullptr;
    void (*stopServerLink)(server::ServerLink *) = nullptr;
    // The windows, made once the first passage can be chosen: at once, or
    // when the record's play counts are read, which the windows' thread
    // does not wait for.
    const auto startWindows = [&] {
        fontconfig.wait();
        if (!options.server.url.isEmpty()) {
            if (const app::RecordEntry *entry = record->entry()) {
                serverLink
                        = entry->startServerLink(options.server, options.database, recorder.get());
                stopServerLink = entry->stopServerLink;
            }
        }
        if (options.betting) {
            betting.emplace(environment, recorder.get());
            betting->show();
            if (options.quitWhenShown)
                new app::QuitWhenShown(betting->window()->windowHandle());
            return;
        }
        program.emplace(environment, recorder.get());
        program->setServerLink(serverLink);
        program->show();
        if (options.quitWhenShown)
            new app::QuitWhenShown(program->mainWindow()->windowHandle());
    };
    const auto passages
            = app::usePassageFile(app::passageFileToPlay(options.passageFile, app::userSettings()),
                                  environment, recorder.get(), startWindows);
    const int status = application.exec();
    if (stopServerLink)
        stopServerLink(serverLink);
    return status;
}
