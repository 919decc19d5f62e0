#pragma once

#include <QRect>

namespace velmora::ui {

// Where a window whose outer frame is `frame` opens on a screen whose free
// area is `available`: where it is when it fits; otherwise moved up and left
// (or down and right, past a panel) just enough to fit, and no larger than
// the area, so that its own scroll bars reach what is cut off.
QRect fitToArea(QRect frame, QRect available);

} // namespace velmora::ui
