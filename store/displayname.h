#pragma once

#include <QString>

namespace velmora::store {

// A name as it may be printed to a terminal or shown in a window: every
// control character (C0, DEL, C1, line and paragraph separators), every
// character that turns the direction of the text (U+202E, U+2066...) and
// every invisible one (zero-width space and joiners, soft hyphen, byte
// order mark) written as a visible escape such as \x1B or \u202E, and a backslash as \\ so that an
// escape cannot be faked. Nothing else changes.
QString displayName(const QString &name);

} // namespace velmora::store
