#pragma once

#include "velmora/textchoice.h"

#include <QLocale>
#include <QString>

namespace velmora::ui {

// The pieces of a Qt time format pattern that decide the long time text.
struct TimePattern
{
    bool hasMarker = false; // an AM/PM token is present
    bool markerBeforeHour = false;
    QString hourToken; // "h", "hh", "H" or "HH"; empty when there is none
    QString hourMinuteLiteral; // the literal text between the hour and minute tokens
};

// Splits a Qt date-time format pattern into the tokens that matter here.
TimePattern parseTimePattern(const QString &pattern);

// The engine's regional settings from a time format pattern, the locale's
// morning and afternoon texts and its decimal point.
RegionalSettings regionalSettingsFrom(const QString &longTimePattern, const QString &amText,
                                      const QString &pmText, const QString &decimalPoint);

// The engine's regional settings for a locale, from its long time format.
RegionalSettings regionalSettingsFor(const QLocale &locale);

} // namespace velmora::ui
