#include "keybutton.h"
#include "design.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>

namespace velmora::ui {

namespace {

// The focus ring: two pixels on the key's edge that stand out from the
// panel, one inside them that stands out from the key's face.
void paintFocusRing(QPainter &painter, const QRect &rect)
{
    const auto frame = [&painter](const QRect &outer, int width, const QColor &colour) {
        painter.fillRect(outer.left(), outer.top(), outer.width(), width, colour);
        painter.fillRect(outer.left(), outer.bottom() - width + 1, outer.width(), width, colour);
        painter.fillRect(outer.left(), outer.top(), width, outer.height(), colour);
        painter.fillRect(outer.right() - width + 1, outer.top(), width, outer.height(), colour);
    };
    frame(rect, 2, colour::focusRingOuter);
    frame(rect.adjusted(2, 2, -2, -2), 1, colour::focusRingInner);
}

} // namespace

KeyButton::KeyButton(const QString &objectName, const QString &caption, QRect geometry,
                     const QFont &font, QWidget *parent)
    : QPushButton(caption, parent)
{
    setObjectName(objectName);
    setFont(font);
    setGeometry(geometry);
    setFocusPolicy(Qt::StrongFocus);
    // Painting its own background spares repainting the panel beneath
    // every time the key changes.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
}

void KeyButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            click();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        emit arrowPressed(false);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        emit arrowPressed(true);
        return;
    default:
        break;
    }
    QPushButton::keyPressEvent(event);
}

void KeyButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A push button repaints itself raised at once, before it tells of the
    // click, whose handler mostly changes the key again (a wrong key is
    // switched off): the key is painted once, afterwards, as it then is.
    const QPointer<KeyButton> self(this);
    setUpdatesEnabled(false);
    QPushButton::mouseReleaseEvent(event);
    if (self)
        setUpdatesEnabled(true);
}

void KeyButton::paintEvent(QPaintEvent *)
{
    // As QPushButton paints itself, except that keys of the same colours
    // paint with one shared palette: the style keeps its image of a
    // button's bevel under the palette's identity, and would otherwise keep
    // one image for every key instead of one for all. The colour group in
    // use is the key's own.
    QStyleOptionButton option;
    initStyleOption(&option);
    static QPalette shared;
    const QPalette::ColorGroup group = option.palette.currentColorGroup();
    if (option.palette == shared)
        option.palette = shared;
    else
        shared = option.palette;
    option.palette.setCurrentColorGroup(group);
    QPainter painter(this);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    if (option.state & QStyle::State_HasFocus)
        paintFocusRing(painter, option.rect);
}

} // namespace velmora::ui
