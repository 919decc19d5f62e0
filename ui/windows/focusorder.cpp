/*
 * Walks the given ring of controls one step at a time and focuses the first that is enabled and
 * shown.
 */
#include "focusorder.h"

#include <QWidget>

#include <algorithm>

namespace velmora::ui {

void moveFocusInOrder(std::span<QWidget *const> order, QWidget *from, bool forward,
                      const QWidget *window)
{
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    const auto it = std::find(order.begin(), order.end(), from);
    // One place outside the ring, so that the first step lands on index 0 or count - 1.
    const std::ptrdiff_t start
            = it == order.end() ? (forward ? -1 : count) : std::distance(order.begin(), it);
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        // Going back from 0 among 3 gives -1, wrapped to 2.
        const std::ptrdiff_t i = ((start + (forward ? step : -step)) % count + count) % count;
        QWidget *candidate = order[static_cast<std::size_t>(i)];
        if (candidate->isEnabled() && candidate->isVisibleTo(window)) {
            candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

} // namespace velmora::ui
