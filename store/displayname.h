#pragma once

#include <QString>

namespace velmora::store {

// A name as it may be printed to a terminal or shown in a window: every
// control character (C0, DEL, C1, line and paragraph separators) written as
// a visible escape such as \x1B or \u2028, and a backslash as \\ so that an
// escape cannot be faked. Nothing else changes.
QString displayName(const QString &name);

} // namespace velmora::store
