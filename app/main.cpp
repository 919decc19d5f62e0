// Velmora: the main block. Sets up the application, creates the windows and
// runs the event loop until the main window is closed.
#include "errorbox.h"
#include "program.h"

int main(int argc, char *argv[])
{
    velmora::ui::Application app(argc, argv);
    velmora::ui::Program program(velmora::ui::Environment::system());
    program.show();
    return app.exec();
}
