#pragma once

#include <span>

class QWidget;

namespace velmora::ui {

// Moves the keyboard focus along `order`, round in a ring, from `from` to
// the next (or, backwards, the previous) control that is enabled and shown
// in `window`. From a control that is not in `order` (or none) it starts at
// the first control, or backwards at the last. Nothing moves when no
// control can take the focus.
void moveFocusInOrder(std::span<QWidget *const> order, QWidget *from, bool forward,
                      const QWidget *window);

} // namespace velmora::ui
