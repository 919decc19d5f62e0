#include "velmora/numberformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmora {

namespace {

constexpr int kSignificantDigits = 15;

struct Decimal
{
    std::string digits; // significant digits, no leading zeros, at least one
    int exponent = 0; // value = 0.d1d2d3... x 10^(exponent + 1), i.e. d1 sits at 10^exponent
};

Decimal parseScientific(const char *text)
{
    Decimal result;
    const char *p = text;
    for (; *p != 'e' && *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9')
            result.digits.push_back(*p);
    }
    if (*p == 'e')
        result.exponent = std::atoi(p + 1);
    return result;
}

// Enough decimal digits of a positive finite value to round it to 15
// significant digits exactly as its exact expansion would round.
//
// The value is first printed correctly rounded to 30 significant digits.
// That print decides the rounding unless digits 16 to 30 read exactly
// "500...0": then the exact value may lie just below or above the halfway
// point, and the exact expansion is printed instead. glibc prints the exact
// binary value when asked for enough digits: a long double with binary
// exponent e has at most 64 - e fractional bits, hence as many fractional
// decimal digits.
Decimal significantDigits(long double value)
{
    constexpr int kQuickDigits = 30;
    char quick[64];
    std::snprintf(quick, sizeof quick, "%.*Le", kQuickDigits - 1, value);
    Decimal result = parseScientific(quick);
    const std::string_view tail = std::string_view(result.digits).substr(kSignificantDigits);
    if (tail.find_first_not_of('0', 1) != std::string_view::npos || tail[0] != '5')
        return result;

    int binaryExponent = 0;
    std::frexp(value, &binaryExponent);
    const int precision = std::max(kQuickDigits, 64 - binaryExponent + 4);
    std::vector<char> exact(static_cast<std::size_t>(precision) + 32);
    std::snprintf(exact.data(), exact.size(), "%.*Le", precision, value);
    return parseScientific(exact.data());
}

// Rounds to 15 significant digits, a 16th digit of 5 or more rounding up,
// and drops trailing zeros.
void roundToSignificant(Decimal &d)
{
    if (d.digits.size() > static_cast<std::size_t>(kSignificantDigits)) {
        const bool up = d.digits[kSignificantDigits] >= '5';
        d.digits.resize(kSignificantDigits);
        if (up) {
            int i = kSignificantDigits - 1;
            while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
                d.digits[static_cast<std::size_t>(i)] = '0';
                --i;
            }
            if (i < 0) {
                d.digits.insert(d.digits.begin(), '1');
                d.digits.pop_back();
                ++d.exponent;
            } else {
                ++d.digits[static_cast<std::size_t>(i)];
            }
        }
    }
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
}

void appendAscii(std::u32string &out, std::string_view ascii)
{
    for (char c : ascii)
        out.push_back(static_cast<char32_t>(c));
}

} // namespace

std::u32string formatGeneral(long double value, char32_t decimalSeparator)
{
    if (std::isnan(value))
        return U"NAN";
    if (std::isinf(value))
        return value > 0 ? U"INF" : U"-INF";
    if (value == 0)
        return U"0";

    std::u32string out;
    if (value < 0) {
        out.push_back(U'-');
        value = -value;
    }
    Decimal d = significantDigits(value);
    roundToSignificant(d);

    const std::string_view digits = d.digits;
    if (d.exponent < -4 || d.exponent >= kSignificantDigits) {
        // Exponent form: d[.ddd]E[-]x
        out.push_back(static_cast<char32_t>(digits[0]));
        if (digits.size() > 1) {
            out.push_back(decimalSeparator);
            appendAscii(out, digits.substr(1));
        }
        out.push_back(U'E');
        appendAscii(out, std::to_string(d.exponent));
    } else if (d.exponent < 0) {
        out.push_back(U'0');
        out.push_back(decimalSeparator);
        out.append(static_cast<std::size_t>(-d.exponent - 1), U'0');
        appendAscii(out, digits);
    } else {
        const auto integerDigits = static_cast<std::size_t>(d.exponent) + 1;
        if (digits.size() <= integerDigits) {
            appendAscii(out, digits);
            out.append(integerDigits - digits.size(), U'0');
        } else {
            appendAscii(out, digits.substr(0, integerDigits));
            out.push_back(decimalSeparator);
            appendAscii(out, digits.substr(integerDigits));
        }
    }
    return out;
}

} // namespace velmora
