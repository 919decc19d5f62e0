#pragma once

#include "glyphline.h"
#include "glyphtiles.h"
#include "rendercache.h"
#include "shapingfreefont.h"

#include <QLabel>
#include <QTextLayout>

#include <memory>
#include <optional>

namespace velmora::ui {

// A one-line label that sizes itself to its caption and fills its whole
// area with its background colour. It keeps its left edge, or its right edge
// when anchored there, and can be capped to a width, cutting off the rest.
// The caption is shaped once when it changes: the same shaping gives its
// width and its glyphs, painted as QLabel paints a plain-text caption.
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
    // caption comes back, for a label whose few captions repeat. Each look is
    // painted into its image the first time, so that every showing of a
    // caption has the same pixels: a glyph too large for Qt's glyph cache is
    // filled as a path, whose edge pixels can come out a level apart painted
    // on the window and painted into an image.
    void keepRenders(int count);

    // Lays captions out without shaping where that gives the same glyphs at
    // the same places, for a label whose captions change often.
    void skipShapingWherePossible() { m_skipShaping = true; }

    // Copies each glyph from an image of it painted once, for a label whose
    // caption changes on every guess. Only once the caption first changes on
    // screen: the captions shown at start-up are painted as Qt paints them.
    void copyGlyphsInPlay() { m_copyGlyphs = true; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitToCaption();
    int textFlags() const;
    // How much of the label, from its left, shows the same pixels when
    // `caption` replaces the `shown` one; 0 when all of it is repainted.
    int keptWidth(const QString &shown, const QString &caption) const;
    // Shapes and lays out the caption as QPainter::drawText lays out one
    // line; false when the caption needs more than one line's handling.
    bool layOutCaption();
    // Paints the laid-out caption; false when it cannot be painted the way
    // QLabel would, which then paints it itself.
    bool paintLaidOutCaption(const QRect &exposed);
    // Puts the one character in which `caption` differs from the shown
    // caption into the laid-out glyphs; false when that cannot give the
    // glyphs a whole new layout would.
    bool replaceCharacter(const QString &shown, const QString &caption);
    // Where the glyph of the caption's character at `index` starts.
    qreal xOf(int index) const;

    QPoint m_anchorPoint;
    Anchor m_anchor;
    int m_maxWidth;
    // Set while the caption changed in a window never shown: its font is
    // first measured when the window is polished to be shown.
    bool m_fitPending = false;
    std::unique_ptr<RenderCache> m_renders;
    // The caption shaped and laid out, with its glyphs kept for painting.
    QTextLayout m_layout;
    bool m_laidOut = false;
    bool m_skipShaping = false;
    // The label's font with and without shaping, made at the first layout.
    std::unique_ptr<ShapingFreeFont> m_shapingFree;
    bool m_copyGlyphs = false;
    std::unique_ptr<GlyphTiles> m_glyphTiles;
    // In play, a caption that changed in one character: the laid-out glyphs
    // with that character put in, which stand for the layout until the
    // caption next changes otherwise.
    std::optional<GlyphLine> m_glyphs;
    GlyphLine::Windows m_windows;
};

} // namespace velmora::ui
