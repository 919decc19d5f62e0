/*
 * Looks up a symbol's position in kAlphabet by scanning it from the start, by key name or by
 * letter; no match gives nothing.
 */
#include "velmora/alphabet.h"

namespace velmora {

std::optional<std::size_t> keyIndex(std::string_view keyName)
{
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        if (kAlphabet[i].key == keyName)
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> letterIndex(char32_t letter)
{
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        if (kAlphabet[i].letter == letter)
            return i;
    }
    return std::nullopt;
}

} // namespace velmora
