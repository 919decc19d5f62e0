// The second floor for the start-up benchmark: what the designed fonts cost
// any program. A window of the main window's place and size that shows, as
// plain labels, a Greek line in each of the main window's ten faces and
// sizes, taken from the windows' own table of them.
#include "design.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmora"));
    window.move(294, 91);
    window.resize(737, 641);
    int top = 0;
    for (const velmora::ui::DesignedFont &face : velmora::ui::mainFont::all) {
        auto *label = new QLabel(QStringLiteral("ΕΝΤΡΟΠΙΑ 0,123 ΑΒΓΔ"), &window);
        label->setFont(velmora::ui::designFont(face));
        label->setGeometry(0, top, 737, face.pixels * 3 / 2);
        top += face.pixels * 3 / 2;
    }
    window.show();

    return app.exec();
}
