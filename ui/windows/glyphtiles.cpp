#include "glyphtiles.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QTextLine>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace velmora::ui {

namespace {

// Room around a glyph's outline for what antialiasing and hinting add; a
// glyph whose ink still reaches the edge is painted again with more.
constexpr int kMargins[] = {3, 12};

// The most glyph images kept: far more than a caption's fonts need at Qt's
// steps.
constexpr qsizetype kMostTiles = 4096;

// The fractions of a pixel, in 64ths, that Qt places a glyph at across the
// line: quarters of a pixel, a position within a 64th of the next quarter
// taking that quarter, and the last 64th the next whole pixel. Each is
// named by its first fraction.
int horizontalStep(int fraction)
{
    return fraction == 0 ? 0 : std::max(0, (fraction + 1) / 16 * 16 - 1);
}

// Down the line, a glyph goes to the nearest whole pixel.
int verticalStep(int fraction)
{
    return fraction < 32 ? 0 : 32;
}

// A glyph painted on its own, with where it stands in the image.
struct Painted
{
    QImage image;
    QPoint origin;
};

Painted paintAlone(const QRawFont &raw, quint32 glyph, QPoint fraction, QImage::Format format,
                   QPainter::RenderHints hints, QRgb pen, QRgb background, int margin)
{
    Painted painted;
    const QRect bounds
            = raw.boundingRect(glyph).toAlignedRect().adjusted(-margin, -margin, margin, margin);
    painted.origin = -bounds.topLeft();
    painted.image = QImage(bounds.size(), format);
    painted.image.fill(background);
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF()});
    QPainter painter(&painted.image);
    painter.setRenderHints(painter.renderHints(), false);
    painter.setRenderHints(hints, true);
    painter.setPen(QColor::fromRgba(pen));
    painter.drawGlyphRun(QPointF(painted.origin) + QPointF(fraction) / 64, run);
    return painted;
}

// The smallest rectangle holding every pixel that is not `background`.
QRect inkOf(const QImage &image, QRgb background)
{
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == background)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

bool GlyphTiles::draw(QPainter &painter, const QTextLine &line, QPointF position,
                      const QColor &background, const QRect &exposed)
{
    return draw(painter, line.glyphRuns(), position, background, exposed);
}

bool GlyphTiles::draw(QPainter &painter, const QList<QGlyphRun> &runs, QPointF position,
                      const QColor &background, const QRect &exposed)
{
    const QPaintEngine *engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster
        || engine->paintDevice() == nullptr || engine->paintDevice()->devType() != QInternal::Image)
        return false;
    const QTransform &transform = painter.deviceTransform();
    const QPen &pen = painter.pen();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx())
        || transform.dy() != std::floor(transform.dy()) || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern
        || background.alpha() != 255)
        return false;
    const QPoint shift(int(transform.dx()), int(transform.dy()));

    const Look look{static_cast<const QImage *>(engine->paintDevice())->format(), background.rgba(),
                    pen.color().rgba(), painter.renderHints()};
    if (!(look == m_look)) {
        m_tiles.clear();
        m_look = look;
    }

    // Where each glyph's ink goes on the device, for the glyphs that reach
    // into the exposed area.
    struct Placed
    {
        QRect ink;
        QImage image;
    };
    QVarLengthArray<Placed, 80> placed;
    const QRect exposedOnDevice = exposed.translated(shift);
    const QPointF origin = position + QPointF(shift);
    for (const QGlyphRun &run : runs) {
        if (run.overline() || run.underline() || run.strikeOut())
            return false;
        const int font = fontIndex(run.rawFont());
        const bool steps = m_fonts.at(font).steps;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            // Qt places glyphs in 64ths of a pixel.
            const QPointF at = (origin + positions.at(i)) * 64;
            const qint64 x = qRound64(at.x());
            const qint64 y = qRound64(at.y());
            if (qreal(x) != at.x() || qreal(y) != at.y())
                return false;
            const int fractionX = int(x & 63);
            const int fractionY = int(y & 63);
            const Tile &kept
                    = tile({font, glyphs.at(i), steps ? horizontalStep(fractionX) : fractionX,
                            steps ? verticalStep(fractionY) : fractionY});
            if (!kept.whole)
                return false;
            if (kept.image.isNull())
                continue;
            const QRect ink(QPoint(int(x >> 6), int(y >> 6)) + kept.offset, kept.image.size());
            if (ink.intersects(exposedOnDevice))
                placed.append({ink, kept.image});
        }
    }

    // Where two glyphs' ink meets, Qt blends the second over the first.
    std::sort(placed.begin(), placed.end(),
              [](const Placed &a, const Placed &b) { return a.ink.left() < b.ink.left(); });
    for (qsizetype i = 0; i < placed.size(); ++i) {
        for (qsizetype j = i + 1;
             j < placed.size() && placed[j].ink.left() <= placed[i].ink.right(); ++j) {
            if (placed[i].ink.intersects(placed[j].ink))
                return false;
        }
    }
    for (const Placed &glyph : placed)
        painter.drawImage(glyph.ink.topLeft() - shift, glyph.image);
    return true;
}

int GlyphTiles::fontIndex(const QRawFont &raw)
{
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts.at(i).raw == raw)
            return int(i);
    }
    m_fonts.append({raw, stepsHold(raw)});
    return int(m_fonts.size() - 1);
}

const GlyphTiles::Tile &GlyphTiles::tile(const Key &key)
{
    const auto found = m_tiles.constFind(key);
    if (found != m_tiles.cend())
        return *found;
    // A painter that places glyphs at every fraction of a pixel would keep
    // an image for each: then only the latest are kept.
    if (m_tiles.size() >= kMostTiles)
        m_tiles.clear();
    const QRawFont &raw = m_fonts.at(key.font).raw;
    return *m_tiles.insert(
            key, paintGlyph(raw, key.glyph, QPoint(key.x, key.y), m_look.pen, m_look.background));
}

GlyphTiles::Tile GlyphTiles::paintGlyph(const QRawFont &raw, quint32 glyph, QPoint fraction,
                                        QRgb pen, QRgb background) const
{
    for (const int margin : kMargins) {
        // White on black shows every pixel the glyph touches at all, which
        // the caption's own colours might not.
        const QRgb black = qRgb(0, 0, 0);
        const Painted coverage = paintAlone(raw, glyph, fraction, m_look.format, m_look.hints,
                                            qRgb(255, 255, 255), black, margin);
        const QRect ink = inkOf(coverage.image, coverage.image.pixel(0, 0));
        if (ink.isNull())
            return {};
        if (ink.left() == 0 || ink.top() == 0 || ink.right() == coverage.image.width() - 1
            || ink.bottom() == coverage.image.height() - 1)
            continue;
        const Painted shown = paintAlone(raw, glyph, fraction, m_look.format, m_look.hints, pen,
                                         background, margin);
        return {shown.image.copy(ink), ink.topLeft() - shown.origin, true};
    }
    return {QImage(), QPoint(), false};
}

bool GlyphTiles::stepsHold(const QRawFont &raw) const
{
    // A round letter looks different at every step.
    const QList<quint32> probe = raw.glyphIndexesForString(QStringLiteral("O"));
    if (probe.size() != 1 || probe.first() == 0)
        return false;
    const auto coverage = [&](QPoint fraction) {
        return paintAlone(raw, probe.first(), fraction, m_look.format, m_look.hints,
                          qRgb(255, 255, 255), qRgb(0, 0, 0), kMargins[0])
                .image;
    };
    // Qt rounds a position down to its step, so a step that looks the same
    // at its first and its last fraction looks the same all through; and
    // each step looks different from the one before.
    const auto holds = [&](int (*step)(int), auto at) {
        QImage previous;
        for (int first = 0; first < 64;) {
            int last = first;
            while (last + 1 < 64 && step(last + 1) == first)
                ++last;
            const QImage shown = coverage(at(first));
            if (shown == previous || (last != first && coverage(at(last)) != shown))
                return false;
            previous = shown;
            first = last + 1;
        }
        return true;
    };
    return holds(horizontalStep, [](int fraction) { return QPoint(fraction, 0); })
           && holds(verticalStep, [](int fraction) { return QPoint(0, fraction); });
}

} // namespace velmora::ui
