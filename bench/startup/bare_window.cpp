// The floor for the start-up benchmark: the least a Qt Widgets program does
// before it shows a window. One top-level widget with one label, nothing
// else, at the main window's place and client size, so that both programs
// map and fill windows of the same size.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Velmora"), &window));
    window.move(294, 91);
    window.resize(737, 641);
    window.show();

    return app.exec();
}
