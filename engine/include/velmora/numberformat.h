#pragma once

#include <string>

namespace velmora {

// The display text of a value in the general format with 15 significant
// digits: a 16th digit of 5 or more rounds up, trailing zeros are dropped,
// positional from 1e-4 up to below 1e15, exponent form outside that range.
std::u32string formatGeneral(long double value, char32_t decimalSeparator);

} // namespace velmora
