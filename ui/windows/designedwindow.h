#pragma once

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

} // namespace velmora::ui
