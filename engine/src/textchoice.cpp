/*
 * Chooses one of three texts from the clock: the time is written out as the regional settings ask,
 * and its seventh character, which must be a digit, is taken modulo 3. The choice thus hangs on
 * the exact layout, so a change to markers, padding or spaces can change it.
 */
#include "velmora/textchoice.h"
#include "velmora/textconversion.h"

namespace velmora {

namespace {

void appendTwoDigits(std::u32string &out, int value)
{
    out.push_back(static_cast<char32_t>(U'0' + value / 10));
    out.push_back(static_cast<char32_t>(U'0' + value % 10));
}

std::string conversionMessage(char32_t offending)
{
    return "'" + toUtf8(std::u32string_view(&offending, 1)) + "' is not a valid integer value";
}

} // namespace

ConversionError::ConversionError(char32_t offending)
    : std::runtime_error(conversionMessage(offending)), m_offending(offending)
{ }

std::u32string longTimeText(const RegionalSettings &settings, ClockTime time)
{
    const std::u32string &marker = time.hour < 12 ? settings.amMarker : settings.pmMarker;
    int hour = time.hour;
    if (settings.twelveHour) {
        // Hours 0 and 12 both become 12, and 15 becomes 3; the marker above needs the hour before
        // this step.
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }

    std::u32string text;
    if (settings.twelveHour && settings.markerFirst) {
        text += marker;
        text += U' ';
    }
    if (hour >= 10 || settings.leadingZero)
        appendTwoDigits(text, hour);
    else
        text.push_back(static_cast<char32_t>(U'0' + hour));
    text.push_back(settings.timeSeparator);
    appendTwoDigits(text, time.minute);
    text.push_back(settings.timeSeparator);
    appendTwoDigits(text, time.second);
    if (settings.twelveHour && !settings.markerFirst) {
        text += U' ';
        text += marker;
    }
    return text;
}

int chooseText(const RegionalSettings &settings, ClockTime time)
{
    // The clock part alone is at least seven characters, so the seventh
    // character always exists.
    const char32_t seventh = longTimeText(settings, time).at(6);
    // Without a marker or a zero in front, 9:05:37 gives '7' and so text 1, while 10:05:37 gives
    // '3' and so text 0. A separator or marker letter in this place throws.
    if (seventh < U'0' || seventh > U'9')
        throw ConversionError(seventh);
    return static_cast<int>(seventh - U'0') % 3;
}

} // namespace velmora
