/*
 * Turns a Qt time format pattern and a locale's texts into the engine's regional settings. One
 * pass over the pattern keeps the first marker, the first hour token and the literal text between
 * that hour and the next minute token. The settings follow from these pieces: "hh:mm:ss AP" gives
 * a twelve-hour clock with a leading zero, ':' as the separator and the marker after the hour.
 */
#include "regionalsettings.h"

namespace velmora::ui {

namespace {

// ASCII only: letters of other scripts are literal text in a pattern, so QChar::isLetter() would
// take in too much.
bool isPatternLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::u32string toCodePoints(const QString &text)
{
    return text.toStdU32String();
}

// The one character of `text`, or `fallback` when it is empty or longer.
char32_t singleCharacter(const QString &text, char32_t fallback)
{
    // Counted in code points, so that a character outside the basic plane, which takes two QChars,
    // still passes as one.
    const std::u32string codePoints = text.toStdU32String();
    return codePoints.size() == 1 ? codePoints.front() : fallback;
}

} // namespace

TimePattern parseTimePattern(const QString &pattern)
{
    TimePattern result;
    bool hourSeen = false;
    bool minuteSeen = false;
    QString literalAfterHour;
    const auto n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            // Quoted literal; '' stands for one quote, inside or outside quotes.
            QString literal;
            qsizetype j = i + 1;
            if (j < n && pattern.at(j) == u'\'') {
                literal = QStringLiteral("'");
                j += 1;
            } else {
                while (j < n) {
                    if (pattern.at(j) == u'\'') {
                        if (j + 1 < n && pattern.at(j + 1) == u'\'') {
                            literal += u'\'';
                            j += 2;
                            continue;
                        }
                        ++j;
                        break;
                    }
                    literal += pattern.at(j);
                    ++j;
                }
            }
            // Quoted text elsewhere is dropped, yet it has to be read through so that its letters
            // are not taken for tokens.
            if (hourSeen && !minuteSeen)
                literalAfterHour += literal;
            i = j;
            continue;
        }
        if (!isPatternLetter(c)) {
            if (hourSeen && !minuteSeen)
                literalAfterHour += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && pattern.at(j) == c)
            ++j;
        const QString token = pattern.mid(i, j - i);
        if (c == u'a' || c == u'A') {
            // "AP", "ap", "aP", "Ap", "A" and "a" are the marker tokens.
            if (j < n && (pattern.at(j) == u'p' || pattern.at(j) == u'P'))
                ++j;
            if (!result.hasMarker) {
                result.hasMarker = true;
                // Only the first marker settles the side; with no hour token in the pattern this
                // stays true.
                result.markerBeforeHour = !hourSeen;
            }
        } else if ((c == u'h' || c == u'H') && !hourSeen) {
            hourSeen = true;
            // A longer run such as "hhh" is cut to "hh", since a size of 2 is what later means a
            // leading zero.
            result.hourToken = token.left(2);
        } else if (c == u'm' && hourSeen && !minuteSeen) {
            minuteSeen = true;
        } else if (hourSeen && !minuteSeen) {
            // Any other letter is not a pattern token and stands for itself.
            literalAfterHour += token;
        }
        i = j;
    }
    result.hourMinuteLiteral = literalAfterHour;
    return result;
}

RegionalSettings regionalSettingsFrom(const QString &longTimePattern, const QString &amText,
                                      const QString &pmText, const QString &decimalPoint)
{
    const TimePattern pattern = parseTimePattern(longTimePattern);
    RegionalSettings settings;
    // In Qt's patterns 'h' counts to 12 only beside a marker, while 'H' runs to 23 even with one.
    settings.twelveHour = pattern.hasMarker && pattern.hourToken.startsWith(u'h');
    settings.leadingZero = pattern.hourToken.size() == 2;
    settings.markerFirst = pattern.markerBeforeHour;
    settings.amMarker = toCodePoints(amText);
    settings.pmMarker = toCodePoints(pmText);
    // "HH 'h' mm" leaves the three characters " h ", so the separator falls back to ':'.
    settings.timeSeparator = singleCharacter(pattern.hourMinuteLiteral, U':');
    settings.decimalSeparator = singleCharacter(decimalPoint, U'.');
    return settings;
}

RegionalSettings regionalSettingsFor(const QLocale &locale)
{
    return regionalSettingsFrom(locale.timeFormat(QLocale::LongFormat), locale.amText(),
                                locale.pmText(), locale.decimalPoint());
}

} // namespace velmora::ui
