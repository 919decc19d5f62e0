// A test driver: the real windows over a real record, playing a number of
// letters by itself, for the tests that kill it mid-game or run two at once.
//   record_driver DATABASE PLAYER TEXT LETTERS [close]
// Plays LETTERS letters of text TEXT (0..2) with the presses of
// pressesFor(), printing "solved N" after each; then prints "ready" and
// either waits to be killed or, with "close", closes the main window.
#include "errorbox.h"
#include "program.h"
#include "record_play.h"
#include "recorder.h"
#include "store.h"

#include <QTimer>

#include <cstdio>

using namespace velmora;

int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: record_driver DATABASE PLAYER TEXT LETTERS [close]\n");
        return 2;
    }
    const int text = args[3].toInt();
    const int letters = args[4].toInt();
    const bool close = args.size() > 5 && args[5] == QStringLiteral("close");

    ui::Environment environment;
    // The tens of the seconds choose the text.
    environment.clock = [text] {
        return ClockTime{14, 7, 10 * text + 5};
    };
    environment.regionalSettings = [] {
        return RegionalSettings{};
    };
    environment.reportError = [](const QString &message) {
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
        std::fflush(stderr);
    };
    store::Recorder recorder(std::make_unique<store::Store>(args[1]), args[2],
                             environment.reportError);
    ui::Program program(environment, &recorder);
    program.show();
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < letters; ++i) {
            test::solve(program.form1(), test::pressesFor(i));
            std::printf("solved %d\n", i + 1);
            std::fflush(stdout);
        }
        std::printf("ready\n");
        std::fflush(stdout);
        if (close)
            program.form1()->close();
    });
    return app.exec();
}
