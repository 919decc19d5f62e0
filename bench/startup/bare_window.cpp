// The floor for the start-up benchmark: the least a Qt Widgets program does
// before it shows a window. One label as the top-level window, nothing else,
// at the main window's place and of its size, so that both programs map and
// paint windows of the same size.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QLabel window(QStringLiteral("Velmora"));
    window.move(294, 91);
    window.resize(737, 641);
    window.show();

    return app.exec();
}
