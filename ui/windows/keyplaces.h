#pragma once

#include "velmora/alphabet.h"

#include <array>
#include <string_view>

namespace velmora::ui {

// One key of the keyboard: where it stands and what it shows.
struct KeyPlace
{
    std::string_view name;
    const char16_t *caption;
    int left;
    int top;
    int width = 41;
    int height = 41;
};

// The rows of a Greek typewriter keyboard. ButA shows the Latin A, which
// looks the same as the Alpha it enters.
// clang-format off
inline constexpr std::array<KeyPlace, kAlphabetSize> kKeyPlaces{{
    {"ButE", u"Ε", 112, 32}, {"ButR", u"Ρ", 160, 32}, {"ButT", u"Τ", 208, 32}, {"ButY", u"Υ", 256, 32},
    {"ButU", u"Θ", 304, 32}, {"ButI", u"Ι", 352, 32}, {"ButO", u"Ο", 400, 32}, {"ButP", u"Π", 448, 32},

    {"ButA", u"A", 40, 80},  {"ButS", u"Σ", 88, 80},  {"ButD", u"Δ", 136, 80}, {"ButF", u"Φ", 184, 80},
    {"ButG", u"Γ", 232, 80}, {"ButH", u"Η", 280, 80}, {"ButJ", u"Ξ", 328, 80}, {"ButK", u"Κ", 376, 80},
    {"ButL", u"Λ", 424, 80},

    {"ButZ", u"Ζ", 64, 128},  {"ButX", u"Χ", 112, 128}, {"ButC", u"Ψ", 160, 128}, {"ButV", u"Ω", 208, 128},
    {"ButB", u"Β", 256, 128}, {"ButN", u"Ν", 304, 128}, {"ButM", u"Μ", 352, 128},

    {"ButSPACE", u"SPACE", 160, 176, 233, 41},
}};
// clang-format on

// The order in which Tab moves the focus; after the keys come RESET and
// the history box.
// clang-format off
inline constexpr std::array<std::string_view, kAlphabetSize> kKeyOrder{
    "ButA", "ButS", "ButH", "ButL", "ButD", "ButF", "ButG", "ButJ", "ButK",
    "ButP", "ButO", "ButI", "ButU", "ButY", "ButT", "ButR", "ButE",
    "ButZ", "ButX", "ButC", "ButV", "ButB", "ButN", "ButM", "ButSPACE",
};
// clang-format on

} // namespace velmora::ui
