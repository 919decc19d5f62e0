#pragma once

#include "rendercache.h"

#include <QPushButton>

namespace velmora::ui {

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
    // Each look (up, pressed, off, with the focus, ...) is painted once and
    // then copied: a press repaints the key three times.
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Most keys show one look at start-up and no other until played: they
    // take no image till then.
    RenderCache m_renders{16, RenderCache::Keep::FromSecondShowing};
};

} // namespace velmora::ui
