#pragma once

#include "statisticspanel.h"
#include "velmora/playtext.h"
#include "velmora/textchoice.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::ui {

// What the windows take from outside: the clock, the regional settings,
// the way errors reach the user, the player's own passages and the
// statistics window. Tests pass their own.
struct Environment
{
    std::function<ClockTime()> clock;
    std::function<RegionalSettings()> regionalSettings;
    std::function<void(const QString &)> reportError;
    // The passage the next game plays; unset, or giving nothing, leaves the
    // choice of a built-in text to the clock.
    std::function<std::optional<PlayText>()> nextPassage;
    // Called when the statistics are first opened. The program loads the
    // window from a module of its own, so that Qt Charts is loaded only
    // then; tests link it in. Unset, the statistics cannot be opened.
    std::function<CreateStatisticsPanel> createStatistics;
    // What the machine of the statistics learns from beside the built-in
    // texts: the passage file in use and a corpus, either empty. Unset: the
    // built-in texts alone.
    std::function<std::pair<QString, QString>()> machineTrainingFiles;

    // The local clock, the user's locale and the error box.
    static Environment system();
};

// Runs one event handler; an exception escaping it is reported instead of
// unwinding through the toolkit, and the program goes on.
template<typename Handler>
void runHandler(const Environment &environment, Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        environment.reportError(QString::fromUtf8(error.what()));
    } catch (...) {
        environment.reportError(QStringLiteral("Unexpected error"));
    }
}

// Connects `signal` of `sender` to `handler`, run through runHandler for as
// long as `context` lives; the signal's arguments are not passed on.
// `environment` must live as long as `context`, as a window's own does.
template<typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectHandler(const Sender *sender, Signal signal, const QObject *context,
                                       const Environment &environment, Handler handler)
{
    return QObject::connect(sender, signal, context, [&environment, handler = std::move(handler)] {
        runHandler(environment, handler);
    });
}

} // namespace velmora::ui
