#pragma once

#include "shapingfreefont.h"

#include <QLabel>
#include <QTextLayout>

#include <memory>

namespace velmora::ui {

// A one-line label that sizes itself to its caption and fills its whole
// area with its background colour. It keeps its left edge, or its right edge
// when anchored there, and can be capped to a width, cutting off the rest.
// The caption is shaped once when it changes: the same layout gives its
// width and is painted, as QLabel paints a plain-text caption.
class CaptionLabel : public QLabel
{
    Q_OBJECT
public:
    enum class Anchor { Left, Right };

    CaptionLabel(const QString &objectName, QWidget *parent, QPoint place, const QFont &font,
                 const QColor &text, const QColor &background, Anchor anchor = Anchor::Left,
                 int maxWidth = QWIDGETSIZE_MAX);

    void setCaption(const QString &caption);

    // Lays captions out without shaping where that gives the same glyphs at
    // the same places, for a label whose captions change often.
    void skipShapingWherePossible() { m_skipShaping = true; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitToCaption();
    // How much of the label, from its left, shows the same pixels when
    // `caption` replaces the `shown` one; 0 when all of it is repainted.
    int keptWidth(const QString &shown, const QString &caption) const;
    // Shapes and lays out the caption as QPainter::drawText lays out one
    // line; false when the caption needs more than one line's handling.
    bool layOutCaption();
    // Whether the laid-out caption paints as QLabel would paint it; where
    // not, QLabel paints it itself.
    bool paintsLaidOut();
    void drawLaidOutCaption(QPainter &painter) const;

    QPoint m_anchorPoint;
    Anchor m_anchor;
    int m_maxWidth;
    // Set while the caption changed in a window never shown: its font is
    // first measured when the window is polished to be shown.
    bool m_fitPending = false;
    // The caption shaped and laid out, kept for measuring and painting.
    QTextLayout m_layout;
    bool m_laidOut = false;
    bool m_skipShaping = false;
    // The label's font with and without shaping, made at the first layout.
    std::unique_ptr<ShapingFreeFont> m_shapingFree;
};

} // namespace velmora::ui
