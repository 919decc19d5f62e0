#pragma once

#include "velmora/textchoice.h"

#include <QString>

#include <functional>

namespace velmora::ui {

// What the windows take from outside: the clock, the regional settings and
// the way errors reach the user. Tests pass their own.
struct Environment
{
    std::function<ClockTime()> clock;
    std::function<RegionalSettings()> regionalSettings;
    std::function<void(const QString &)> reportError;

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

} // namespace velmora::ui
