#pragma once

#include "velmora/statistics.h"

#include <QString>

#include <optional>

namespace velmora::ui {

// What the statistics show where there is no figure yet.
inline constexpr char16_t kNoFigure[] = u"—";

// The widest texts a column of figures shows: a count (of games or
// letters), a figure, an interval.
inline constexpr char16_t kWidestCount[] = u"000000000";
inline constexpr char16_t kWidestFigure[] = u"000,000";
inline constexpr char16_t kWidestInterval[] = u"00,000 – 00,000";

// A figure in bits per letter: three decimals with the user's separator.
QString figureText(long double value, char32_t decimalSeparator);

// An interval as "low – high", or the dash when there is none.
QString intervalText(const std::optional<Interval> &interval, char32_t decimalSeparator);

// Why a group of games shows no interval, for the dash's tooltip; empty
// when it has enough for one.
QString intervalShortfallText(std::span<const PressCounts> games);

} // namespace velmora::ui
