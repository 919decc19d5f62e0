/*
 * Emits clicked() when a left press is followed by a left release inside the label.
 */
#include "clickablelabel.h"

#include <QMouseEvent>

namespace velmora::ui {

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    // Any button's release ends the press, inside the label or not.
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

} // namespace velmora::ui
