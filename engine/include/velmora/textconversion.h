#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Decimal text of a whole number: an optional minus sign and the digits,
// with no grouping.
std::u32string decimalText(std::int64_t value);

// The UTF-8 encoding of a sequence of code points; invalid code points
// (surrogates, values above U+10FFFF) become U+FFFD.
std::string toUtf8(std::u32string_view text);

} // namespace velmora
