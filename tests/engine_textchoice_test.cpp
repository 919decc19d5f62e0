/*
 * Checks how the time of day picks a text. The time is written in the long format of the regional
 * settings, and the seventh character of that string (index 6), read as a digit modulo 3, gives
 * the number of the text. The table cases compare the written time as well as the choice, so a
 * change in formatting shows up apart from a wrong pick. Where the seventh character is no digit,
 * a ConversionError naming that character is expected instead. The sweeps at the end apply the
 * same rule across marker lengths and across the seconds of a minute.
 */
#include "velmora/textchoice.h"
#include "velmora/textconversion.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The expected string and number are worked out by hand and must agree: the seventh character of
// 14:07:47 is 4, and 4 modulo 3 is 1, so that row expects text 1.
struct ChoiceCase
{
    const char *name;
    // Fields that a row leaves out keep the defaults of RegionalSettings. Rows without twelveHour
    // expect a 24-hour clock, and rows without timeSeparator expect colons.
    RegionalSettings settings;
    ClockTime time;
    // Needs at least seven characters, counted in code points and not UTF-8 bytes, because the
    // error branch reads index 6 of it. The shortest rows, such as 9:07:35, have just seven.
    std::u32string text;
    int textIndex; // -1: conversion error expected
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as ChoiceCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class TextChoice : public testing::TestWithParam<ChoiceCase>
{
};

TEST_P(TextChoice, TimeTextAndChosenText)
{
    const ChoiceCase &c = GetParam();
    // Both sides are turned into UTF-8 so that a mismatch prints as readable text.
    EXPECT_EQ(toUtf8(longTimeText(c.settings, c.time)), toUtf8(c.text));
    if (c.textIndex >= 0) {
        EXPECT_EQ(chooseText(c.settings, c.time), c.textIndex);
    } else {
        // Taken from the expected string, not from the exception: the colon in " 10:07:35", the
        // space in "ABCDEF 9:07:35", a letter of the marker in the Tamil row.
        const char32_t seventh = c.text.at(6);
        try {
            // EXPECT_THROW would check only the type, but the contents of the exception matter
            // here too. The line after this call is reached only if nothing was thrown; an
            // exception of another type leaves the test body and fails the test.
            chooseText(c.settings, c.time);
            ADD_FAILURE() << "no conversion error";
        } catch (const ConversionError &e) {
            EXPECT_EQ(e.offending(), seventh);
            // The message quotes the character in UTF-8, so a Tamil letter takes three bytes
            // between the quotes.
            EXPECT_EQ(std::string(e.what()),
                      "'" + toUtf8(std::u32string(1, seventh)) + "' is not a valid integer value");
        }
    }
}

// clang-format off
const ChoiceCase kChoiceCases[] = {
    {"h24_zero_tens3", {.leadingZero = true}, {14, 7, 35}, U"14:07:35", 0},
    {"h24_zero_tens4", {.leadingZero = true}, {14, 7, 47}, U"14:07:47", 1},
    {"h24_zero_morning", {.leadingZero = true}, {9, 7, 25}, U"09:07:25", 2},
    {"h24_nozero_onedigit_units", {.leadingZero = false}, {9, 7, 35}, U"9:07:35", 2},
    {"h24_nozero_twodigit", {.leadingZero = false}, {14, 7, 35}, U"14:07:35", 0},
    {"h24_midnight", {.leadingZero = false}, {0, 0, 4}, U"0:00:04", 1},
    {"h12_markerlast_morning", {.twelveHour = true, .leadingZero = false, .amMarker = U"AM", .pmMarker = U"PM"}, {9, 7, 35}, U"9:07:35 AM", 2},
    {"h12_markerlast_afternoon", {.twelveHour = true, .leadingZero = false, .amMarker = U"AM", .pmMarker = U"PM"}, {14, 7, 35}, U"2:07:35 PM", 2},
    {"h12_midnight_is_12", {.twelveHour = true, .leadingZero = false, .amMarker = U"AM", .pmMarker = U"PM"}, {0, 7, 35}, U"12:07:35 AM", 0},
    {"h12_noon_is_12", {.twelveHour = true, .leadingZero = false, .amMarker = U"AM", .pmMarker = U"PM"}, {12, 7, 15}, U"12:07:15 PM", 1},
    {"h12_leadingzero", {.twelveHour = true, .leadingZero = true, .amMarker = U"AM", .pmMarker = U"PM"}, {13, 0, 59}, U"01:00:59 PM", 2},
    {"h12_11pm", {.twelveHour = true, .leadingZero = false, .amMarker = U"AM", .pmMarker = U"PM"}, {23, 59, 9}, U"11:59:09 PM", 0},
    {"marker2_first_onedigit", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"πμ", .pmMarker = U"μμ"}, {9, 7, 35}, U"πμ 9:07:35", 1},
    {"marker2_first_twodigit", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"πμ", .pmMarker = U"μμ"}, {22, 37, 5}, U"μμ 10:37:05", 0},
    {"separator_dot", {.leadingZero = true, .timeSeparator = U'.'},
     {8, 5, 52}, U"08.05.52", 2},
    // A marker in front pushes the clock to the right; the seventh character
    // can then be the separator, the space or part of the marker.
    {"marker0_twodigit", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"", .pmMarker = U""}, {10, 7, 35}, U" 10:07:35", -1},
    {"marker0_onedigit", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"", .pmMarker = U""}, {9, 7, 35}, U" 9:07:35", 0},
    {"marker1_onedigit", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"a", .pmMarker = U"p"}, {9, 7, 35}, U"a 9:07:35", -1},
    {"marker1_twodigit", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"a", .pmMarker = U"p"}, {10, 7, 35}, U"a 10:07:35", 1},
    {"marker3_twodigit", {.twelveHour = true, .leadingZero = true, .markerFirst = true, .amMarker = U"a.m", .pmMarker = U"p.m"}, {10, 7, 35}, U"a.m 10:07:35", -1},
    {"marker3_onedigit", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"a.m", .pmMarker = U"p.m"}, {9, 7, 35}, U"a.m 9:07:35", 0},
    {"marker4_onedigit", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"vorm", .pmMarker = U"nachm"}, {9, 7, 35}, U"vorm 9:07:35", -1},
    {"marker4_twodigit", {.twelveHour = true, .leadingZero = true, .markerFirst = true, .amMarker = U"vorm", .pmMarker = U"nachm"}, {9, 7, 35}, U"vorm 09:07:35", 0},
    {"marker5_onedigit", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"AAAAA", .pmMarker = U"P"}, {9, 7, 35}, U"AAAAA 9:07:35", 0},
    {"tamil_marker_letter", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"முற்பகல்", .pmMarker = U"பிற்பகல்"}, {9, 7, 35},
     U"முற்பகல் 9:07:35", -1},
    {"marker6_is_space", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"ABCDEF", .pmMarker = U"P"}, {9, 7, 35}, U"ABCDEF 9:07:35", -1},
    {"marker7_letter", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"ABCDEFG", .pmMarker = U"P"}, {9, 7, 35}, U"ABCDEFG 9:07:35", -1},
    {"marker1_afternoon", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"ABCDEFGH", .pmMarker = U"P"}, {15, 7, 35}, U"P 3:07:35", -1},
    {"marker8_morning", {.twelveHour = true, .leadingZero = false, .markerFirst = true, .amMarker = U"ABCDEFGH", .pmMarker = U"P"}, {3, 7, 35}, U"ABCDEFGH 3:07:35", -1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Formats, TextChoice, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase> &info) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique in the table and hold only ASCII letters, digits and
                             // underscores.
                             return std::string(info.param.name);
                         });

// A marker of `marker` characters in front of a one- or two-digit hour, and
// the text its time chooses: the seventh character is a digit of the clock
// part, or the colon, the space or the marker itself (-1: the conversion
// error).
struct MarkerCase
{
    // Length of the morning marker. A space follows it, so the hour starts at index marker + 1:
    // with 5 and hour 10 that is index 6, where the digit 1 chooses text 1.
    int marker;
    int hour;
    int text;
};

// clang-format off
const MarkerCase kMarkerCases[] = {
    {0, 9, 0},  {0, 10, -1}, // "3" of "9:07:35"; ":" of "10:07:35"
    {1, 9, -1}, {1, 10, 1},  // ":"; "7"
    {2, 9, 1},  {2, 10, 0},  // "7"; "0"
    {3, 9, 0},  {3, 10, -1}, // "0"; ":"
    {4, 9, -1}, {4, 10, 0},  // ":"; "0"
    {5, 9, 0},  {5, 10, 1},  // "9"; "1"
    {6, 9, -1}, {6, 10, -1}, // the space
    {7, 9, -1}, {7, 10, -1}, // the marker
    {8, 9, -1}, {8, 10, -1},
};
// clang-format on

TEST(TextChoiceSweep, EveryMarkerLengthInFrontGivesADigitOrTheConversionError)
{
    for (const MarkerCase &c : kMarkerCases) {
        // Both hours in the table are before noon, so the marker of x characters is the one
        // written; a y in the result would mean that the wrong half of the day was taken.
        const RegionalSettings s{.twelveHour = true,
                                 .leadingZero = false,
                                 .markerFirst = true,
                                 .amMarker
                                 = std::u32string(static_cast<std::size_t>(c.marker), U'x'),
                                 .pmMarker = U"y"};
        // Knows just the hours 9 and 10, and the fixed 7 minutes and 35 seconds used below. A row
        // with another hour would need its own string here.
        const std::u32string clock = c.hour == 9 ? U"9:07:35" : U"10:07:35";
        // The space is there even when the marker is empty. It moves the colon before the seconds
        // of 10:07:35 from index 5 to index 6, hence the error for length 0.
        const std::u32string expected
                = std::u32string(static_cast<std::size_t>(c.marker), U'x') + U" " + clock;
        EXPECT_EQ(toUtf8(longTimeText(s, {c.hour, 7, 35})), toUtf8(expected));
        if (c.text >= 0)
            EXPECT_EQ(chooseText(s, {c.hour, 7, 35}), c.text) << c.marker << " " << c.hour;
        else
            EXPECT_THROW(chooseText(s, {c.hour, 7, 35}), ConversionError)
                    << c.marker << " " << c.hour;
    }
}

TEST(TextChoiceSweep, SecondsDecideTheTextUnderATwoDigitHour)
{
    // The tens of the seconds under a two-digit hour, the units under a
    // one-digit one.
    constexpr int kByTens[6] = {0, 1, 2, 0, 1, 2};
    // At 9:07:47 the seventh character is the 7, and entry 7 is text 1. The last entry starts the
    // cycle again, since 9 modulo 3 is 0.
    constexpr int kByUnits[10] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    const RegionalSettings s{.leadingZero = true};
    // The hour has two digits, so ten seconds in a row share a text: 30 to 39 all choose text 0.
    for (int second = 0; second < 60; ++second)
        EXPECT_EQ(chooseText(s, {14, 7, second}), kByTens[second / 10]) << second;
    // Without the leading zero the hour 9 takes one character, and the seventh becomes the last
    // digit of the string.
    const RegionalSettings oneDigit{.leadingZero = false};
    for (int second = 0; second < 60; ++second)
        EXPECT_EQ(chooseText(oneDigit, {9, 7, second}), kByUnits[second % 10]) << second;
}

} // namespace
