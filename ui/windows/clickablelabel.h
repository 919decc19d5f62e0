#pragma once

#include "captionlabel.h"

namespace velmora::ui {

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

} // namespace velmora::ui
