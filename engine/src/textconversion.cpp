/*
 * Turns numbers into UTF-32 text and UTF-32 text into UTF-8 bytes.
 */
#include "velmora/textconversion.h"

namespace velmora {

std::u32string decimalText(std::int64_t value)
{
    std::u32string text;
    // Digits and the minus sign are ASCII, so each char is already its own code point.
    for (char c : std::to_string(value))
        text.push_back(static_cast<char32_t>(c));
    return text;
}

std::string toUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Surrogates and values past the last code point have no UTF-8 form; U+FFFD takes their
        // place, so the output stays well formed.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Six bits go in each continuation byte: U+0391 gives 0xCE, then 0x91.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace velmora
