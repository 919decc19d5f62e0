#include "placement.h"

#include <algorithm>

namespace velmora::ui {

QRect fitToArea(QRect frame, QRect available)
{
    if (available.isEmpty() || available.contains(frame))
        return frame;
    frame.setWidth(std::min(frame.width(), available.width()));
    frame.setHeight(std::min(frame.height(), available.height()));
    // Past the right or bottom edge: back just enough; then past the left
    // or top edge: forward just enough.
    frame.moveLeft(std::min(frame.left(), available.right() - frame.width() + 1));
    frame.moveTop(std::min(frame.top(), available.bottom() - frame.height() + 1));
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    return frame;
}

} // namespace velmora::ui
