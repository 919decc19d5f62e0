/*
 * Checks the conversions that other tests rely on for readable output: code points to UTF-8, and
 * integers to decimal digits.
 */
#include "velmora/textconversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace velmora;

namespace {

TEST(Utf8, EncodesEveryLengthAndReplacesInvalidCodePoints)
{
    EXPECT_EQ(toUtf8(U"A\u0391\u20AC\U0001F600"), "A\xCE\x91\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(toUtf8(std::u32string(1, char32_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(toUtf8(std::u32string(1, char32_t(0x110000))), "\xEF\xBF\xBD");
}

TEST(DecimalText, WritesPlainDigitsWithoutGrouping)
{
    struct Case
    {
        std::int64_t value;
        const char *text;
    };
    // The smallest 64-bit value has no positive counterpart, so a conversion that simply negated
    // it before taking digits would overflow.
    const Case cases[] = {
            {0, "0"},   {7, "7"},
            {25, "25"}, {1234567, "1234567"},
            {-3, "-3"}, {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toUtf8(decimalText(c.value)), c.text) << c.value;
}

} // namespace
