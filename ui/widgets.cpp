/*
 * Builds the pieces of windows drawn to a fixed design: a top-level window whose content keeps its
 * size and scrolls when the screen is smaller, and the labels and keys placed on it. Showing the
 * window first fits its outer frame to the screen, and activating it hands the focus to a control
 * if none holds it. Labels measure their text once their font is settled and keep an anchor point
 * still, while clicks and arrow keys leave as signals.
 */
#include "widgets.h"
#include "design.h"
#include "placement.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

namespace velmora::ui {

namespace {

// The background colour shows because auto-fill is switched on; the palette entry by itself would
// not make a child widget paint it.
void setColours(QWidget *widget, const QColor &text, const QColor &background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, background);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

DesignedWindow::DesignedWindow(const QString &objectName, const QString &caption, QPoint place,
                               QSize outerSize, const QColor &colour, QWidget *parent)
    : QWidget(parent, Qt::Window), m_scrollArea(new QScrollArea(this)), m_content(new QWidget)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    setAutoFillBackground(true);

    // The design gives the outer size, but resize() and the content work without the frame: 400 by
    // 300 with a frame of 8 by 31 would leave 392 by 269.
    const QSize client = outerSize - kDesignFrame;
    m_content->setFixedSize(client);
    m_content->setAutoFillBackground(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    // The content keeps its fixed size whatever the window's, so a smaller window scrolls instead
    // of squeezing the layout.
    m_scrollArea->setWidgetResizable(false);
    // The scroll area takes ownership of the content, which was created without a parent.
    m_scrollArea->setWidget(m_content);
    m_scrollArea->viewport()->setAutoFillBackground(true);
    m_scrollArea->viewport()->setPalette(palette);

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
    // Fitting comes before the base call so that the window appears already in place. A window
    // that is visible, even minimized, keeps its geometry.
    if (visible && !isVisible())
        fitToScreen();
    QWidget::setVisible(visible);
}

void DesignedWindow::fitToScreen()
{
    // Until the window system has framed the window once, take the frame
    // to be the designed one.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // Width is split between left and right, the bottom is as thick as a side, and the top takes
    // the rest: 8 by 31 would give 4, 27, 4 and 4.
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
    // The position counts with the frame but resize() without it, so the margins added above come
    // off again here.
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

// Walks the focus chain, a ring that leads back to the window, so the loop ends even when nothing
// qualifies; the focus then stays as it was. Widgets belonging to another window can sit in the
// same chain and are passed over.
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

CaptionLabel::CaptionLabel(const QString &objectName, QWidget *parent, QPoint place,
                           const QFont &font, const QColor &text, const QColor &background,
                           Anchor anchor, int maxWidth)
    : QLabel(parent), m_anchorPoint(place), m_anchor(anchor), m_maxWidth(maxWidth)
{
    setObjectName(objectName);
    setFont(font);
    setColours(this, text, background);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    move(place);
}

// Before the label is polished its font may still change, so measuring waits for the Polish event;
// afterwards each new caption is fitted at once.
void CaptionLabel::setCaption(const QString &caption)
{
    if (caption == text())
        return;
    setText(caption);
    if (testAttribute(Qt::WA_WState_Polished))
        fitToCaption();
    else
        m_fitPending = true;
}

bool CaptionLabel::event(QEvent *event)
{
    if (event->type() == QEvent::Polish && m_fitPending) {
        m_fitPending = false;
        fitToCaption();
    }
    return QLabel::event(event);
}

// The anchor point is the top left corner, or the top right for Anchor::Right: with x at 200 and a
// text 60 wide, the label starts at 140. Text wider than m_maxWidth is cut off at its right end,
// since it stays left-aligned.
void CaptionLabel::fitToCaption()
{
    const QFontMetrics metrics(font());
    const int width = std::min(metrics.horizontalAdvance(text()), m_maxWidth);
    const int height = metrics.height();
    resize(width, height);
    if (m_anchor == Anchor::Right)
        move(m_anchorPoint.x() - width, m_anchorPoint.y());
    else
        move(m_anchorPoint);
}

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button while the left one is held clears the flag, so that left press no
    // longer counts as a click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    // The state is reset before the signal goes out, and no member is touched after it.
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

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
        // Enter on the keypad carries KeypadModifier, so it must be let through too; with Shift,
        // Ctrl or Alt the key goes on to QPushButton.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            click();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // False means backwards, true forwards. Returning here keeps QPushButton from moving the
        // focus itself on arrow keys.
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

// The text wraps within the given geometry and is not measured, so the caller must leave enough
// room. Top alignment is added here, so `alignment` need only give the horizontal part. The parent
// owns the label.
QLabel *makeStaticText(const QString &objectName, const QString &text, QRect geometry,
                       Qt::Alignment alignment, const QFont &font, const QColor &colour,
                       QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setFocusPolicy(Qt::NoFocus);
    label->setGeometry(geometry);
    return label;
}

} // namespace velmora::ui
