#pragma once

#include "velmora/playtext.h"

#include <cstdint>

namespace velmora {

// A new game has begun on `text`: what a record of it needs from the start.
struct NewGame
{
    PlayText text;
};

// A right guess: the letter at `position` (from 0) of the text played took
// `attempts` presses.
struct SolvedLetter
{
    std::int32_t position = 0;
    char32_t letter = 0;
    std::int32_t attempts = 0;

    friend bool operator==(const SolvedLetter &, const SolvedLetter &) = default;
};

} // namespace velmora
