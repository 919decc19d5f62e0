/*
 * Checks the upper entropy estimate and the number formatter against tables of known results. An
 * estimate case turns a list of presses per letter into a histogram, passes it to upperBound, and
 * compares the result as a number, against the limits 0 and log2 25, and as display text. A format
 * case sends a single value straight to formatGeneral to pin rounding, the exponent form and
 * dropped zeros. Both tables go through show, so their expected strings are UTF-8.
 */
#include "velmora/numberformat.h"
#include "velmora/statistics.h"
#include "velmora/textconversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velmora;

namespace {

std::string show(long double value, char32_t separator = U',')
{
    return toUtf8(formatGeneral(value, separator));
}

// Builds the histogram from the press count of every solved letter.
PressCounts histogram(const std::vector<int> &presses)
{
    PressCounts counts{};
    // A letter solved in p presses lands in slot p - 1, so 7 presses add to index 6. A 0 in a case
    // would wrap to a huge index, and at() then throws instead of writing outside the array.
    for (int p : presses)
        ++counts.at(static_cast<std::size_t>(p - 1));
    return counts;
}

std::vector<int> repeat(int presses, int times)
{
    return std::vector<int>(static_cast<std::size_t>(times), presses);
}

// Takes the left list by value, so the copy can grow and be returned while the caller's list stays
// as it was.
std::vector<int> operator+(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct EstimateCase
{
    const char *name;
    std::vector<int> presses;
    long double approx;
    const char *display;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const EstimateCase &c, std::ostream *os)
{
    *os << c.name;
}

class Estimate : public testing::TestWithParam<EstimateCase>
{
};

TEST_P(Estimate, ValueAndDisplayText)
{
    const EstimateCase &c = GetParam();
    const auto counts = histogram(c.presses);
    const long double e = upperBound(counts);
    EXPECT_NEAR(static_cast<double>(e), static_cast<double>(c.approx), 1e-12);
    EXPECT_GE(e, 0.0L);
    // The limit is reached when all 25 press counts are equally frequent, as in all_25_counts, so
    // there is no tolerance here.
    EXPECT_LE(e, std::log2(25.0L));
    // Presses {1, 1, 2} give log2 3 - 2/3 = 0.918295834054489...; the fifteenth digit rounds to 0
    // and is dropped, which leaves 0,91829583405449.
    EXPECT_EQ(show(e), c.display);
}

// clang-format off
const EstimateCase kEstimateCases[] = {
    {"one_letter", {7}, 0, "0"},
    {"one_letter_25", {25}, 0, "0"},
    {"same_count_everywhere", repeat(3, 40), 0, "0"},
    {"one_and_two", {1, 2}, 1, "1"},
    {"one_one_two", {1, 1, 2}, 0.918295834054489L, "0,91829583405449"},
    {"four_counts", {1, 2, 3, 4}, 2, "2"},
    {"six_letters", {1, 1, 1, 2, 2, 3}, 1.459147917027244L, "1,45914791702724"},
    {"ten_letters", repeat(1, 9) + std::vector<int>{2}, 0.468995593589281L, "0,468995593589281"},
    {"hundred_letters", repeat(1, 99) + std::vector<int>{2}, 0.080793135895911L, "0,0807931358959112"},
    {"all_25_counts", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 23, 24, 25}, 4.643856189774724L, "4,64385618977472"},
    {"twenty_five_counts_like_others", {25, 1}, 1, "1"},
    {"smallest_above_zero", repeat(1, 125) + std::vector<int>{4}, 0.0667796410970523L, "0,0667796410970523"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Counts, Estimate, testing::ValuesIn(kEstimateCases),
                         [](const testing::TestParamInfo<EstimateCase> &info) {
                             // The case name becomes part of the test name, so it must be unique
                             // and use letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(EstimateEdges, NoLettersGiveZero)
{
    // With no letters there is no total to divide by; a NaN from 0/0 would fail this comparison.
    EXPECT_EQ(upperBound(PressCounts{}), 0.0L);
}

struct FormatCase
{
    long double value;
    const char *text;
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.text;
}

class Format : public testing::TestWithParam<FormatCase>
{
};

TEST_P(Format, GeneralFormatWith15Digits)
{
    EXPECT_EQ(show(GetParam().value, U'.'), GetParam().text);
}

// clang-format off
const FormatCase kFormatCases[] = {
    {0, "0"},
    {2, "2"},
    {0.5L, "0.5"},
    // An exact tie at the 16th digit rounds up, where printf rounds to even.
    {1.000030517578125L, "1.00003051757813"},
    {1.25L, "1.25"},
    // A 16th digit of 4 followed by more digits stays down.
    {1.0000000000000049L, "1"},
    {1.000000000000005L, "1.00000000000001"},
    // Rounding can carry into a new leading digit.
    {9.9999999999999996L, "10"},
    {0.099999999999999999L, "0.1"},
    {0.0001L, "0.0001"},
    {0.00012345L, "0.00012345"},
    {0.00001L, "1E-5"},
    {0.000015L, "1.5E-5"},
    {123456789012345.0L, "123456789012345"},
    {1e15L, "1E15"},
    {-0.25L, "-0.25"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Values, Format, testing::ValuesIn(kFormatCases));

TEST(FormatSeparator, UsesTheGivenCharacter)
{
    EXPECT_EQ(show(0.75L, U','), "0,75");
    // U+066B takes two bytes in UTF-8. The literal is split because a hex escape would otherwise
    // swallow the digits 75 that follow it.
    EXPECT_EQ(toUtf8(formatGeneral(0.75L, U'\u066B')), "0\xD9\xAB"
                                                       "75");
    // A whole number has no fraction, so no separator is written.
    EXPECT_EQ(show(3, U','), "3");
}

} // namespace
