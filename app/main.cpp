// Velmora: the main block. Reads the command line; a command that needs no
// window runs and ends, else the windows are created and the event loop
// runs until the main window is closed.
#include "appinfo.h"
#include "application.h"
#include "commands.h"
#include "errorbox.h"
#include "fontconfigwarmup.h"
#include "keychainloader.h"
#include "mainwindow.h"
#include "modelcommands.h"
#include "options.h"
#include "passageoptions.h"
#include "passageplay.h"
#include "program.h"
#include "quitwhenshown.h"
#include "recorder.h"
#include "serverlink.h"
#include "serveroptions.h"
#include "signindialog.h"
#include "statisticsloader.h"
#include "windowicon.h"

#include <QWindow>

#include <cstdio>
#include <memory>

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
    if (options.command != app::Options::Command::Play) {
        // No display needed: a core application for the SQL driver alone.
        QCoreApplication core(argc, argv);
        return app::runCommand(options, stdout, stderr);
    }

    // Fontconfig reads its configuration while Qt connects to the display;
    // the windows need it first.
    app::FontconfigWarmUp fontconfig;
    ui::Environment environment = ui::Environment::system();
    ui::Application application(argc, argv, environment.reportError);
    // Desktops match the windows to the desktop entry of this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(app::kApplicationId));
    environment.createStatistics
            = ui::statisticsFromModule(QCoreApplication::applicationDirPath() + u'/'
                                       + QString::fromLatin1(app::kStatisticsModule));
    QGuiApplication::setWindowIcon(app::windowIcon());

    // The desktop's secret store, from its module when a secret is first
    // needed.
    const app::SecretStore secrets
            = app::secretsFromModule(QCoreApplication::applicationDirPath() + u'/'
                                             + QString::fromLatin1(app::kKeychainModule),
                                     [](const QString &message) {
                                         std::fputs((message + u'\n').toUtf8().constData(), stderr);
                                     });
    // A player signs in to the class server once: asked here when no
    // password is at hand, before anything is recorded under a name.
    // Declining is said on stderr; play goes on without the server.
    const app::Result<QString> signedIn = app::signInToServer(
            options.server, QProcessEnvironment::systemEnvironment(),
            [](const QString &server,
               const QString &login) -> std::optional<std::pair<QString, QString>> {
                ui::SignInDialog dialog(server, login);
                if (dialog.exec() != QDialog::Accepted)
                    return std::nullopt;
                return std::pair{dialog.login(), dialog.password()};
            },
            stderr, secrets);
    if (signedIn && !signedIn->isEmpty())
        options.player = *signedIn;

    std::unique_ptr<store::Recorder> recorder;
    if (options.record)
        recorder = std::make_unique<store::Recorder>(
                std::make_unique<store::Store>(options.database), options.player,
                environment.reportError);
    const auto passages
            = app::usePassageFile(app::passageFileToPlay(options.passageFile, app::userSettings()),
                                  environment, recorder.get());
    // The machine of the statistics learns from the passages played and the
    // corpus, named on the command line or in the settings.
    environment.machineTrainingFiles
            = [passageFile = app::passageFileToPlay(options.passageFile, app::userSettings()),
               corpus = app::corpusToUse(options.corpusFile, app::userSettings())] {
                  return std::pair{passageFile, corpus};
              };
    fontconfig.wait();
    ui::Program program(environment, recorder.get());
    // The shared server, when one is configured: guesses go there from
    // the local record, on a worker thread; stopped before the windows go.
    const std::unique_ptr<server::ServerLink> serverLink
            = app::startServerLink(options.server, options.database, recorder.get());
    program.setServerLink(serverLink.get());
    program.show();
    if (options.quitWhenShown)
        new app::QuitWhenShown(program.mainWindow()->windowHandle());
    const int status = application.exec();
    if (serverLink)
        serverLink->stop();
    return status;
}
