#pragma once

#include <QIcon>

namespace velmora::app {

// The window icon, from the renders of the SVG that the build puts into the
// program as pixels (one for each of kIconSizes): nothing is decoded, and
// no image reader or plugin is involved.
QIcon windowIcon();

} // namespace velmora::app
