#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QRawFont>

class QGlyphRun;
class QRect;
class QTextLine;

namespace velmora::ui {

// The glyphs of a one-line caption, each painted once onto the caption's
// solid background and then copied into place. Qt blends every pixel of
// every glyph anew whenever text is painted; a caption that changes on every
// guess shows mostly the same glyphs at the same fractions of a pixel.
//
// A copy gives Qt's own pixels when each pixel is touched by one glyph
// only: a line where two glyphs' ink meets is left to Qt, as is a painter
// that is not a raster painter moved by whole pixels. Qt places a glyph at a
// few fractions of a pixel only; that the fractions between two of them show
// the same glyph is checked for each font, by painting one of its glyphs at
// both ends of each step, before one copy stands in for all of them.
class GlyphTiles
{
public:
    // Paints `line` with its top left at `position` on `painter`, in the
    // painter's pen, over the opaque `background` that the caption's area
    // already shows; only glyphs reaching into `exposed` (in the painter's
    // coordinates) are copied. False, with nothing painted, where a copy could
    // differ from QTextLine::draw.
    bool draw(QPainter &painter, const QTextLine &line, QPointF position, const QColor &background,
              const QRect &exposed);
    // The same for glyphs placed from `position`, as a line's runs place
    // them.
    bool draw(QPainter &painter, const QList<QGlyphRun> &runs, QPointF position,
              const QColor &background, const QRect &exposed);

    // How many glyph images are kept, for tests.
    qsizetype count() const { return m_tiles.size(); }

private:
    // What a glyph image is painted with. A change of any of it forgets them.
    struct Look
    {
        QImage::Format format = QImage::Format_Invalid;
        QRgb background = 0;
        QRgb pen = 0;
        QPainter::RenderHints hints;

        bool operator==(const Look &other) const = default;
    };
    // A font the line was laid out in, and whether its fractions of a pixel
    // fall into the steps Qt is expected to place glyphs at.
    struct Font
    {
        QRawFont raw;
        bool steps = false;
    };
    struct Key
    {
        int font;
        quint32 glyph;
        // The fraction of a pixel the glyph is painted at, in 64ths.
        int x;
        int y;

        bool operator==(const Key &other) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.font, key.glyph, key.x, key.y);
        }
    };
    struct Tile
    {
        // The ink on the background; null for a glyph with no ink.
        QImage image;
        // Where the ink starts, from the whole pixel the glyph stands at.
        QPoint offset;
        // False when the ink reached the edge of the area it was painted
        // in, so that some of it may be missing.
        bool whole = true;
    };

    int fontIndex(const QRawFont &raw);
    // The image for `key`, painted the first time it is asked for; good
    // until the next call.
    const Tile &tile(const Key &key);
    // Paints one glyph at `fraction` (in 64ths of a pixel) past a whole
    // pixel, as the line's painter would paint it: in `pen` over `background`.
    Tile paintGlyph(const QRawFont &raw, quint32 glyph, QPoint fraction, QRgb pen,
                    QRgb background) const;
    bool stepsHold(const QRawFont &raw) const;

    Look m_look;
    QList<Font> m_fonts;
    QHash<Key, Tile> m_tiles;
};

} // namespace velmora::ui
