// Fontconfig read on a thread of its own while the application starts, as
// the program does: Qt lists the same families and gives the same faces as
// in a process that reads fontconfig on its main thread, even when it asks
// while the reading may still run.
#include "fontconfigwarmup.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QProcess>

#include <cstdio>
#include <optional>

namespace {

// The families Qt lists, then the face it gives for each of the windows'
// faces.
QStringList fontsSeen()
{
    QStringList seen = QFontDatabase::families();
    for (const char *family : {"Liberation Sans", "UnDotum", "DejaVu Sans"}) {
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(21);
        font.setBold(true);
        seen << QFontInfo(font).family() + u' ' + QFontInfo(font).styleName();
    }
    return seen;
}

int fail(const char *message)
{
    std::fprintf(stderr, "FAIL: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Run again by the test itself with this argument: no warm-up, the
    // fonts printed.
    if (argc > 1 && QByteArray(argv[1]) == "--without-warm-up") {
        QGuiApplication application(argc, argv);
        std::fputs(fontsSeen().join(u'\n').toUtf8().constData(), stdout);
        return 0;
    }

    // The application and its font database are made at once after the
    // warm-up starts, as in the program, and asked before waiting.
    std::optional<velmora::app::FontconfigWarmUp> warmUp(std::in_place);
    QGuiApplication application(argc, argv);
    const QStringList whileReading = fontsSeen();
    warmUp->wait();
    warmUp->wait(); // a second wait returns at once
    warmUp.reset();
    // One more, destroyed without a wait: it waits itself.
    velmora::app::FontconfigWarmUp{};

    QProcess plain;
    plain.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--without-warm-up")});
    if (!plain.waitForFinished(60000) || plain.exitStatus() != QProcess::NormalExit
        || plain.exitCode() != 0)
        return fail("the run without a warm-up failed");
    const QStringList without = QString::fromUtf8(plain.readAllStandardOutput()).split(u'\n');

    if (whileReading.size() <= 3)
        return fail("no font families listed");
    if (whileReading != without)
        return fail("the fonts differ from those of a run without a warm-up");
    std::puts("PASS: the same families and faces as without a warm-up");
    return 0;
}
