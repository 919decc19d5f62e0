#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace velmora {

// One key of the on-screen keyboard: the symbol it enters, that symbol's
// Windows-1253 byte (the code page the texts were written in) and the key's
// name, which follows the Latin letter at the same place of a Greek keyboard.
struct Symbol
{
    char32_t letter;
    unsigned char cp1253;
    std::string_view key;
};

inline constexpr std::size_t kAlphabetSize = 25;

// The 24 Greek capitals in alphabetical order, then the space.
inline constexpr std::array<Symbol, kAlphabetSize> kAlphabet{{
        {U'\u0391', 0xC1, "ButA"}, {U'\u0392', 0xC2, "ButB"}, {U'\u0393', 0xC3, "ButG"},
        {U'\u0394', 0xC4, "ButD"}, {U'\u0395', 0xC5, "ButE"}, {U'\u0396', 0xC6, "ButZ"},
        {U'\u0397', 0xC7, "ButH"}, {U'\u0398', 0xC8, "ButU"}, {U'\u0399', 0xC9, "ButI"},
        {U'\u039A', 0xCA, "ButK"}, {U'\u039B', 0xCB, "ButL"}, {U'\u039C', 0xCC, "ButM"},
        {U'\u039D', 0xCD, "ButN"}, {U'\u039E', 0xCE, "ButJ"}, {U'\u039F', 0xCF, "ButO"},
        {U'\u03A0', 0xD0, "ButP"}, {U'\u03A1', 0xD1, "ButR"}, {U'\u03A3', 0xD3, "ButS"},
        {U'\u03A4', 0xD4, "ButT"}, {U'\u03A5', 0xD5, "ButY"}, {U'\u03A6', 0xD6, "ButF"},
        {U'\u03A7', 0xD7, "ButX"}, {U'\u03A8', 0xD8, "ButC"}, {U'\u03A9', 0xD9, "ButV"},
        {U' ', 0x20, "ButSPACE"},
}};

// Index into kAlphabet of the key with this name, if there is one.
std::optional<std::size_t> keyIndex(std::string_view keyName);

// Index into kAlphabet of the key that enters this letter, if there is one.
std::optional<std::size_t> letterIndex(char32_t letter);

} // namespace velmora
