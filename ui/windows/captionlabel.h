#pragma once

#include "rendercache.h"

#include <QLabel>

#include <memory>

namespace velmora::ui {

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

    // Keeps the looks of the last `count` captions and copies them when a
    // caption comes back, for a label whose few captions repeat.
    void keepRenders(int count);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitToCaption();

    QPoint m_anchorPoint;
    Anchor m_anchor;
    int m_maxWidth;
    // Set while the caption changed in a window never shown: its font is
    // first measured when the window is polished to be shown.
    bool m_fitPending = false;
    std::unique_ptr<RenderCache> m_renders;
};

} // namespace velmora::ui
