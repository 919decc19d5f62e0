#pragma once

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
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmora::ui
