// A test driver: the real windows over a real record, playing a number of
// letters by itself, for the tests that kill it mid-game or run two at once.
//   record_driver DATABASE PLAYER TEXT LETTERS [close|statistics]
// Plays LETTERS letters of text TEXT (0..2) with the presses of
// pressesFor(), printing "solved N" after each; once the record has
// committed them all, prints "ready" and
// waits to be killed, or with "close" prints "closing" and closes the main
// window, or with
// "statistics" opens the statistics window (for a screenshot).
#include "application.h"
#include "program.h"
#include "record_play.h"
#include "recorder.h"
#include "statisticsfactory.h"
#include "statisticswindow.h"
#include "store.h"
#include "storemaker.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

using namespace velmora;

int main(int argc, char *argv[])
{
    // Printed, and shown for a moment as the error box shows it: modal,
    // with an event loop of its own while it is up.
    const auto reportError = [](const QString &message) {
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
        std::fflush(stderr);
        QEventLoop box;
        QTimer::singleShot(50, &box, &QEventLoop::quit);
        box.exec();
    };
    ui::Application app(argc, argv, reportError);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr,
                     "usage: record_driver DATABASE PLAYER TEXT LETTERS [close|statistics]\n");
        return 2;
    }
    const int text = args[3].toInt();
    const int letters = args[4].toInt();
    const QString then = args.size() > 5 ? args[5] : QString();

    ui::Environment environment;
    // The tens of the seconds choose the text.
    environment.clock = [text] {
        return ClockTime{14, 7, 10 * text + 5};
    };
    // A 24-hour clock, so that the text is the one asked for; the decimal
    // separator is the user's.
    environment.regionalSettings = [] {
        return RegionalSettings{.decimalSeparator = ui::Environment::system().decimalSeparator()};
    };
    environment.reportError = reportError;
    environment.createStatistics = ui::createStatisticsWindow;
    store::Recorder recorder(store::directStores(), args[1], args[2], environment.reportError);
    ui::Program program(environment, &recorder);
    program.show();
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < letters; ++i) {
            test::solve(program.mainWindow(), test::pressesFor(i));
            std::printf("solved %d\n", i + 1);
            std::fflush(stdout);
        }
        // Everything handed to the record is committed before "ready".
        recorder.flush();
        std::printf("ready\n");
        std::fflush(stdout);
        if (then == QStringLiteral("close")) {
            std::printf("closing\n");
            std::fflush(stdout);
            program.mainWindow()->close();
        } else if (then == QStringLiteral("statistics"))
            program.statistics()->showStatistics();
    });
    return app.exec();
}
