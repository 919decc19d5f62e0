// Fuzzes the reading of passage files: any bytes. The UTF-8 check must agree
// with Qt's decoder, and every passage kept must be one a game can play:
// 1 to 131 symbols of the alphabet with at least 20 letters, cut by column
// into lines of 33. Nothing may crash.
#include "passagefile.h"
#include "velmora/alphabet.h"
#include "velmora/passage.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace velmora;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const passages::Utf8Fault fault = passages::firstInvalidUtf8(bytes);
    // Valid UTF-8 goes through Qt's decoder and back unchanged; invalid
    // UTF-8 does not. (A letter in front keeps the decoder from dropping a
    // byte order mark.)
    const QByteArray marked = "x" + bytes;
    const bool roundTrips = QString::fromUtf8(marked).toUtf8() == marked;
    if ((fault.offset < 0) != roundTrips)
        std::abort();

    const passages::PassageFile file = passages::parsePassageFile(bytes, QStringLiteral("f"));
    if (file.usable() == file.passages.empty())
        std::abort();
    for (const passages::Passage &passage : file.passages) {
        const std::u32string &whole = passage.text.whole();
        if (whole.size() < 2 || whole.size() > 132 || whole.back() != U'.')
            std::abort();
        for (std::size_t i = 0; i + 1 < whole.size(); ++i) {
            if (!letterIndex(whole[i]))
                std::abort();
        }
        if (countLetters(std::u32string_view(whole).substr(0, whole.size() - 1))
            < kMinPassageLetters)
            std::abort();
        if (whole.front() == U' ' || whole[whole.size() - 2] == U' ' || passage.sourceLine < 1)
            std::abort();
    }
    return 0;
}
