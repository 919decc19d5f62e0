/*
 * Converts UTF-32 to UTF-16 one code point at a time, replacing lone surrogates with U+FFFD.
 */
#include "unicodetext.h"

namespace velmora::ui {

QString toQString(std::u32string_view text)
{
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (char32_t c : text) {
        if (QChar::requiresSurrogates(c)) {
            // For example, U+1F600 becomes the pair D83D DE00, two units.
            result += QChar(QChar::highSurrogate(c));
            result += QChar(QChar::lowSurrogate(c));
        } else {
            result += QChar(
                    static_cast<char16_t>(c <= 0xFFFF && !QChar::isSurrogate(c) ? c : 0xFFFD));
        }
    }
    return result;
}

} // namespace velmora::ui
