// A test driver: the real betting window over a real record, betting on a
// number of letters by itself through the keyboard, for the tests that kill
// it mid-game or hold the record's lock.
//   bet_driver DATABASE PLAYER TEXT LETTERS [close]
// Bets on LETTERS letters of text TEXT (0..2) with the chips of chipsFor(),
// printing "bet N" after each; once the record has committed them all,
// prints "ready" and waits to be killed, or with "close" prints "closing"
// and closes the window.
#include "application.h"
#include "bettingprogram.h"
#include "bettingwindow.h"
#include "record_play.h"
#include "recorder.h"
#include "storemaker.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>

using namespace velmora;

namespace {

void type(QWidget *window, Qt::Key key, const QString &text = QString())
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

} // namespace

int main(int argc, char *argv[])
{
    const auto reportError = [](const QString &message) {
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
        std::fflush(stderr);
    };
    ui::Application app(argc, argv, reportError);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: bet_driver DATABASE PLAYER TEXT LETTERS [close]\n");
        return 2;
    }
    const int text = args[3].toInt();
    const int letters = args[4].toInt();
    const bool close = args.size() > 5 && args[5] == QStringLiteral("close");

    ui::Environment environment;
    environment.clock = [text] {
        return ClockTime{14, 7, 10 * text + 5};
    };
    environment.regionalSettings = [] {
        return RegionalSettings{};
    };
    environment.reportError = reportError;
    store::Recorder recorder(store::directStores(), args[1], args[2], environment.reportError);
    ui::BettingProgram program(environment, &recorder);
    program.show();
    ui::BettingWindow *window = program.window();
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < letters; ++i) {
            const char32_t letter = window->game().text().whole().at(static_cast<std::size_t>(i));
            for (int chip = 0; chip < test::chipsFor(i); ++chip)
                type(window, Qt::Key_unknown, QString::fromStdU32String(std::u32string(1, letter)));
            if (i % 2 == 1)
                type(window, Qt::Key_unknown, QStringLiteral("Ω"));
            type(window, Qt::Key_Return);
            std::printf("bet %d\n", i + 1);
            std::fflush(stdout);
        }
        recorder.flush();
        std::printf("ready\n");
        std::fflush(stdout);
        if (close) {
            std::printf("closing\n");
            std::fflush(stdout);
            window->close();
        }
    });
    return app.exec();
}
