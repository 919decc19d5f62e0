#pragma once

// Shared helpers for the window tests: an environment whose clock, regional
// settings and error reporting the test controls.
#include "environment.h"
#include "velmora/texts.h"

#include <QStringList>

#include <memory>
#include <stdexcept>

namespace velmora::test {

struct FakeEnvironment
{
    ClockTime now{14, 7, 5}; // 24-hour, leading zero: the tens of the seconds pick the text
    RegionalSettings settings = [] {
        RegionalSettings s;
        s.decimalSeparator = U',';
        return s;
    }();
    QStringList errors;
    // When set, reading the clock throws, as a broken platform call would.
    bool clockFails = false;

    // Sets the clock so that the next reset chooses text `text` (0..2).
    void chooseText(int text) { now = {14, 7, 10 * text + 5}; }

    // An environment that reads this object, which must outlive it.
    ui::Environment environment()
    {
        ui::Environment e;
        e.clock = [this] {
            if (clockFails)
                throw std::runtime_error("Clock unavailable");
            return now;
        };
        e.regionalSettings = [this] {
            return settings;
        };
        e.reportError = [this](const QString &message) {
            errors << message;
        };
        return e;
    }
};

using velmora::fullText;

} // namespace velmora::test
