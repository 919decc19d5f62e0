#include "designedwindow.h"
#include "design.h"
#include "placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

namespace velmora::ui {

namespace {

// The scroll area of a designed window, whose preferred size is that of its
// content. QScrollArea's own bounds its hint by multiples of the height of
// its font, which would resolve a font that nothing in the window draws with
// just to lay out the window; the hint itself moves nothing, as the window
// is given its size and the area always fills it.
class DesignedScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override { return widget() ? widget()->size() : QSize(); }
};

} // namespace

DesignedWindow::DesignedWindow(const QString &objectName, const QString &caption, QPoint place,
                               QSize outerSize, const QColor &colour, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_scrollArea(new DesignedScrollArea(this)),
      m_content(new QWidget)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    paint(this, {.background = colour});

    const QSize client = outerSize - kDesignFrame;
    m_content->setFixedSize(client);
    m_content->setAutoFillBackground(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setWidget(m_content);
    paint(m_scrollArea->viewport(), {.background = colour});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);

    // The designed place is that of the outer frame.
    move(place);
    resize(client);
}

void DesignedWindow::showInFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void DesignedWindow::setVisible(bool visible)
{
    if (visible && !isVisible())
        fitToScreen();
    QWidget::setVisible(visible);
}

void DesignedWindow::fitToScreen()
{
    // Until the window system has framed the window once, take the frame
    // to be the designed one.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = QMargins(kDesignFrame.width() / 2, kDesignFrame.height() - kDesignFrame.width() / 2,
                         kDesignFrame.width() / 2, kDesignFrame.width() / 2);
    const QRect outer(pos(), size().grownBy(frame));
    QScreen *screen = QGuiApplication::screenAt(outer.center());
    if (screen == nullptr)
        screen = this->screen();
    if (screen == nullptr)
        return;
    const QRect fitted = fitToArea(outer, screen->availableGeometry());
    if (fitted == outer)
        return;
    move(fitted.topLeft());
    resize(fitted.size().shrunkBy(frame));
}

bool DesignedWindow::event(QEvent *event)
{
    // A window activated while the focus rests with the window itself (its
    // focused key was switched off) or with nothing passes it to its first
    // control, before the toolkit restores the old focus.
    if (event->type() == QEvent::WindowActivate) {
        QWidget *focus = focusWidget();
        if (focus == nullptr || focus == this)
            focusFirstControl();
    }
    return QWidget::event(event);
}

void DesignedWindow::focusFirstControl()
{
    for (QWidget *widget = nextInFocusChain(); widget != this;
         widget = widget->nextInFocusChain()) {
        if (widget->window() == this && widget->isEnabled() && widget->isVisibleTo(this)
            && (widget->focusPolicy() & Qt::TabFocus)) {
            widget->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

} // namespace velmora::ui
