// Velmora: the main block. Reads the command line; a command that needs no
// window runs and ends, else the windows are created and the event loop
// runs until the main window is closed.
#include "errorbox.h"
#include "options.h"
#include "program.h"
#include "recorder.h"
#include "serverlink.h"
#include "serveroptions.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(velmora::ui::kApplicationTitle);
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const velmora::app::Options options
            = velmora::app::parseOptions(arguments, QProcessEnvironment::systemEnvironment());
    if (options.command != velmora::app::Options::Command::Play) {
        // No display needed: a core application for the SQL driver alone.
        QCoreApplication core(argc, argv);
        return velmora::app::runCommand(options, stdout, stderr);
    }

    velmora::ui::Application app(argc, argv);
    const velmora::ui::Environment environment = velmora::ui::Environment::system();
    std::unique_ptr<velmora::store::Recorder> recorder;
    if (options.record)
        recorder = std::make_unique<velmora::store::Recorder>(
                std::make_unique<velmora::store::Store>(options.database), options.player,
                environment.reportError);
    velmora::ui::Program program(environment, recorder.get());
    // The shared server, when one is configured: guesses go there from
    // the local record, on a worker thread; stopped before the windows go.
    const std::unique_ptr<velmora::server::ServerLink> serverLink
            = velmora::app::startServerLink(options, recorder.get());
    program.setServerLink(serverLink.get());
    program.show();
    const int status = app.exec();
    if (serverLink)
        serverLink->stop();
    return status;
}
