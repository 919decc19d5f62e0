#pragma once

#include "velmora/alphabet.h"

#include <array>
#include <cstdint>
#include <string>

namespace velmora {

// One counter per attempt count: how many letters took exactly that many
// presses. A wrong key stays off until the letter is solved, so a letter
// takes at most as many presses as there are keys. Index 0 is the count for
// one press.
using AttemptHistogram = std::array<std::int32_t, kAlphabetSize>;

// Shannon entropy, in bits, of the distribution of attempt counts over
// `letters` solved letters, computed in extended precision.
long double estimateEntropy(const AttemptHistogram &counts, std::int32_t letters);

// The display text of a value in the general format with 15 significant
// digits: a 16th digit of 5 or more rounds up, trailing zeros are dropped,
// positional from 1e-4 up to below 1e15, exponent form outside that range.
std::u32string formatGeneral(long double value, char32_t decimalSeparator);

} // namespace velmora
