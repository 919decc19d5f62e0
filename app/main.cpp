// Velmora: the main block. Sets up the application, creates the windows and
// runs the event loop until the main window is closed.
#include "errorbox.h"
#include "passageoptions.h"
#include "program.h"

#include <QTextStream>

int main(int argc, char *argv[])
{
    // Read before the application object exists, so that checking a
    // passage file needs no display. Options of the toolkit itself are not
    // known here and are left to it.
    QCommandLineParser parser;
    velmora::app::addPassageOptions(parser);
    if (!parser.parse(velmora::app::argumentsOf(argc, argv))
        && parser.unknownOptionNames().isEmpty()) {
        QTextStream(stderr) << "velmora: " << parser.errorText() << '\n';
        return 2;
    }
    if (const auto status = velmora::app::runPassageCheck(parser))
        return *status;

    velmora::ui::Application app(argc, argv);
    QCoreApplication::setOrganizationName(velmora::ui::kApplicationTitle);
    velmora::ui::Environment environment = velmora::ui::Environment::system();
    const auto deck = velmora::app::usePassageFile(
            velmora::app::passageFileToPlay(parser, QSettings()), environment);
    velmora::ui::Program program(environment);
    program.show();
    return app.exec();
}
