#pragma once

#include "velmora/statistics.h"

#include <QString>

#include <optional>
#include <span>

namespace velmora::ui {

// One figure as shown: its text and its tooltip (why a dash, what a mark
// means); empty for none.
struct FigureText
{
    QString text;
    QString tip;
};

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

// The mark after an L that exceeds U: the plug-in L, computed from shares
// q_k measured on few letters, need not stay below U when those shares do
// not fall with k as the ideal predictor's do.
inline constexpr char16_t kLowerAboveUpperMark[] = u" *";
bool lowerAboveUpper(const Bounds &bounds);
// L as shown: its figure, followed by the mark when it exceeds U.
QString lowerText(const Bounds &bounds, char32_t decimalSeparator);
// What the mark means, for the tooltip of a marked L.
QString lowerAboveUpperNote();
// The same for the L of `bounds`; empty for an L that does not exceed U.
QString lowerNote(const Bounds &bounds);

// Why a group of games shows no interval, for the dash's tooltip; empty
// when it has enough for one.
QString intervalShortfallText(std::span<const PressCounts> games);

} // namespace velmora::ui
