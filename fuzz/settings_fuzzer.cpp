// Fuzzes the reading of the regional settings and the time text: arbitrary
// time format patterns, markers of any length and content, decimal points,
// and any time of day. The text choice must give 0..2 or raise the
// conversion error for a seventh character that is not a digit; nothing
// may crash.
#include "regionalsettings.h"
#include "velmora/textchoice.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Splits the input into four UTF-8 fields at zero bytes; missing fields are
// empty.
struct Fields
{
    QString pattern;
    QString am;
    QString pm;
    QString decimal;
};

Fields split(const std::uint8_t *data, std::size_t size)
{
    QString parts[4];
    std::size_t start = 0;
    int field = 0;
    for (std::size_t i = 0; i <= size && field < 4; ++i) {
        if (i == size || data[i] == 0) {
            parts[field++] = QString::fromUtf8(reinterpret_cast<const char *>(data + start),
                                               static_cast<qsizetype>(i - start));
            start = i + 1;
        }
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const velmora::ClockTime time{data[0] % 24, data[1] % 60, data[2] % 60};
    const Fields fields = split(data + 3, size - 3);
    const velmora::RegionalSettings settings = velmora::ui::regionalSettingsFrom(
            fields.pattern, fields.am, fields.pm, fields.decimal);

    const std::u32string text = velmora::longTimeText(settings, time);
    if (text.size() < 7)
        std::abort();
    const char32_t seventh = text[6];
    const bool digit = seventh >= U'0' && seventh <= U'9';
    try {
        const int index = velmora::chooseText(settings, time);
        if (!digit || index < 0 || index > 2 || index != static_cast<int>(seventh - U'0') % 3)
            std::abort();
    } catch (const velmora::ConversionError &error) {
        if (digit || error.offending() != seventh)
            std::abort();
    }
    return 0;
}
