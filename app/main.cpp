// Velmora: the main block. Reads the command line, sets up the application,
// creates the windows and runs the event loop until the main window is
// closed.
#include "appinfo.h"
#include "commandline.h"
#include "errorbox.h"
#include "program.h"
#include "quitwhenshown.h"
#include "unit1.h"

#include <QIcon>
#include <QWindow>

#include <cstdio>

namespace {

QStringList argumentList(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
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

    const app::CommandLine commandLine = app::CommandLine::parse(argumentList(argc, argv));
    switch (commandLine.action()) {
    case app::CommandLine::Action::Run:
        break;
    case app::CommandLine::Action::ShowHelp:
    case app::CommandLine::Action::ShowVersion:
        print(stdout, commandLine.message());
        return commandLine.exitStatus();
    case app::CommandLine::Action::Fail:
        print(stderr, commandLine.message());
        return commandLine.exitStatus();
    }

    ui::Application application(argc, argv);
    // Desktops match the windows to the desktop entry of this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(app::kApplicationId));
    QGuiApplication::setWindowIcon(
            QIcon(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(app::kApplicationId))));

    ui::Program program(ui::Environment::system());
    program.show();
    if (commandLine.options().quitWhenShown)
        new app::QuitWhenShown(program.form1()->windowHandle());
    return application.exec();
}
