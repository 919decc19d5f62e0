#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// The parts of the user's regional settings that the program uses: how the
// long time text is built, and the decimal separator of the estimate.
struct RegionalSettings
{
    bool twelveHour = false; // 12-hour clock with a morning/afternoon marker
    bool leadingZero = true; // hour padded to two digits
    bool markerFirst = false; // marker and a space before the clock, else a space and marker after
    std::u32string amMarker{}; // used for hours 0 to 11
    std::u32string pmMarker{}; // used for hours 12 to 23
    char32_t timeSeparator = U':';
    char32_t decimalSeparator = U'.';
};

// A local time of day.
struct ClockTime
{
    int hour = 0; // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..59
};

// Raised when the character read from the time text is not a decimal digit.
// Its text quotes that character: "'X' is not a valid integer value".
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(char32_t offending);
    char32_t offending() const noexcept { return m_offending; }

private:
    char32_t m_offending;
};

// The long time text for the given time under the given settings.
std::u32string longTimeText(const RegionalSettings &settings, ClockTime time);

// The built-in text (0..2) that a game started at this time plays: the
// seventh character of the long time text, read as a digit, mod 3.
// Throws ConversionError when that character is not one of 0..9.
int chooseText(const RegionalSettings &settings, ClockTime time);

} // namespace velmora
