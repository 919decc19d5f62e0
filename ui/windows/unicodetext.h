#pragma once

#include <QString>

#include <string_view>

namespace velmora::ui {

// Engine text as UTF-16, every code point kept: Qt's own UCS-4 conversion
// drops a leading U+FEFF as if it were a byte-order mark, and the history
// box may start with one the player typed. Values above U+10FFFF become
// U+FFFD.
QString toQString(std::u32string_view text);

} // namespace velmora::ui
