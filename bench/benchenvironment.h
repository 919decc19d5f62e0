#pragma once

// The fixed environment the window benchmarks run in: a clock that plays
// text 0 (the tens of the seconds pick the text: 05 plays text 0), a decimal
// comma, and an error reporter that ends the run, since a figure taken past
// an error box would be worthless.
#include "environment.h"

#include <QString>

namespace velmora::bench {

inline ui::Environment benchEnvironment(const char *benchName)
{
    ui::Environment environment;
    environment.clock = [] {
        return ClockTime{14, 7, 5};
    };
    environment.regionalSettings = [] {
        RegionalSettings settings;
        settings.decimalSeparator = U',';
        return settings;
    };
    environment.reportError = [benchName](const QString &message) {
        qFatal("%s: the program reported an error: %s", benchName, qPrintable(message));
    };
    return environment;
}

} // namespace velmora::bench
