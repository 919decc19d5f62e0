#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

class QScrollArea;

namespace velmora::ui {

// A top-level window laid out in pixels: a content area of the designed
// client size inside a frameless scroll area, so that a window made smaller
// than its content shows scroll bars and nothing moves with the window.
class DesignedWindow : public QWidget
{
    Q_OBJECT
public:
    DesignedWindow(const QString &objectName, const QString &caption, QPoint place, QSize outerSize,
                   const QColor &colour, QWidget *parent = nullptr);

    // Where the controls go.
    QWidget *content() const { return m_content; }

    // Shows the window, or brings it to the front when it is already shown.
    void showInFront();

    // A window that is shown opens where it was put, moved and made smaller
    // as far as needed to fit the free area of its screen.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;
    // Gives the focus to the first enabled control in the window's keyboard
    // order; called when the window is activated with nothing focused.
    virtual void focusFirstControl();

private:
    void fitToScreen();

    QScrollArea *m_scrollArea;
    QWidget *m_content;
};

// A one-line label that sizes itself to its caption and fills its whole
// area with its background colour. It keeps its left edge, or its right edge
// when anchored there, and can be capped to a width, cutting off the rest.
class CaptionLabel : public QLabel
{
    Q_OBJECT
public:
    enum class Anchor { Left, Right };

    CaptionLabel(const QString &objectName, QWidget *parent, QPoint place, const QFont &font,
                 const QColor &text, const QColor &background, Anchor anchor = Anchor::Left,
                 int maxWidth = QWIDGETSIZE_MAX);

    void setCaption(const QString &caption);

protected:
    bool event(QEvent *event) override;

private:
    void fitToCaption();

    QPoint m_anchorPoint;
    Anchor m_anchor;
    int m_maxWidth;
    // Set while the caption changed in a window never shown: its font is
    // first measured when the window is polished to be shown.
    bool m_fitPending = false;
};

// A caption label that reports a click of the left mouse button.
class ClickableLabel : public CaptionLabel
{
    Q_OBJECT
public:
    using CaptionLabel::CaptionLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

// A standard push button that also presses on Enter, and reports the arrow
// keys so that its window can move the focus among its neighbours.
class KeyButton : public QPushButton
{
    Q_OBJECT
public:
    KeyButton(const QString &objectName, const QString &caption, QRect geometry, const QFont &font,
              QWidget *parent);

signals:
    void arrowPressed(bool forward);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Fixed-size static text: lines broken at spaces, starting at the top and
// cut off below, never taking the focus.
QLabel *makeStaticText(const QString &objectName, const QString &text, QRect geometry,
                       Qt::Alignment alignment, const QFont &font, const QColor &colour,
                       QWidget *parent);

} // namespace velmora::ui
