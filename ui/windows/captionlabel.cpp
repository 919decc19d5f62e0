#include "captionlabel.h"
#include "design.h"

#include <QEvent>
#include <QPainter>
#include <QTextLine>

#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace velmora::ui {

CaptionLabel::CaptionLabel(const QString &objectName, QWidget *parent, QPoint place,
                           const QFont &font, const QColor &text, const QColor &background,
                           Anchor anchor, int maxWidth)
    : QLabel(parent), m_anchorPoint(place), m_anchor(anchor), m_maxWidth(maxWidth)
{
    setObjectName(objectName);
    setFont(font);
    paint(this, {.text = text, .background = background});
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    move(place);
}

void CaptionLabel::setCaption(const QString &caption)
{
    const QString shown = text();
    if (caption == shown)
        return;
    if (m_copyGlyphs && !m_glyphTiles && isVisible())
        m_glyphTiles = std::make_unique<GlyphTiles>();
    const int kept = keptWidth(shown, caption);
    // In play, a revealed letter changes one character of a long line: it
    // is put into the glyphs already laid out.
    if (kept == 0 || !m_glyphTiles || !replaceCharacter(shown, caption))
        m_glyphs.reset();
    m_laidOut = false;
    if (kept == 0) {
        setText(caption);
        if (testAttribute(Qt::WA_WState_Polished))
            fitToCaption();
        else
            m_fitPending = true;
        return;
    }
    // Only the part from where the captions differ is repainted: QLabel
    // would repaint all of it, and a resize all of the label.
    const int shownWidth = width();
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(caption);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    setAttribute(Qt::WA_StaticContents, true);
    fitToCaption();
    setAttribute(Qt::WA_StaticContents, false);
    update(QRect(kept, 0, std::max(shownWidth, width()) - kept, height()));
}

bool CaptionLabel::replaceCharacter(const QString &shown, const QString &caption)
{
    if (caption.size() != shown.size() || m_skipShaping)
        return false;
    const auto [shownEnd, captionEnd]
            = std::mismatch(shown.begin(), shown.end(), caption.begin(), caption.end());
    const auto index = shownEnd - shown.begin();
    if (!std::equal(shownEnd + 1, shown.end(), captionEnd + 1, caption.end()))
        return false;
    if (!m_glyphs) {
        if (!m_laidOut || m_layout.text() != shown)
            return false;
        m_glyphs = GlyphLine::fromLayout(m_layout);
        if (!m_glyphs)
            return false;
    }
    if (m_glyphs->text() != shown
        || !m_glyphs->replace(index, caption.at(index), m_layout.font(), m_windows)) {
        m_glyphs.reset();
        return false;
    }
    return true;
}

int CaptionLabel::keptWidth(const QString &shown, const QString &caption) const
{
    if (m_renders || !(m_glyphs || m_laidOut) || !isVisible() || !updatesEnabled()
        || m_anchor != Anchor::Left || (!m_glyphs && m_layout.lineCount() != 1)
        || (m_glyphs ? m_glyphs->text() : m_layout.text()) != shown || caption.isRightToLeft()
        || shown.isRightToLeft())
        return 0;
    const auto [shownEnd, captionEnd]
            = std::mismatch(shown.begin(), shown.end(), caption.begin(), caption.end());
    const auto common = static_cast<int>(shownEnd - shown.begin());
    if (common < 2)
        return 0;
    // Up to the start of the last glyph in common, whose advance may depend
    // on the glyph after it, less a line's height for ink that reaches left
    // of where a glyph starts.
    const qreal start = xOf(common - 1);
    return std::max(0, static_cast<int>(start) - QFontMetrics(m_layout.font()).height());
}

qreal CaptionLabel::xOf(int index) const
{
    return m_glyphs ? m_glyphs->x(index) : m_layout.lineAt(0).cursorToX(index);
}

bool CaptionLabel::event(QEvent *event)
{
    if (m_renders)
        m_renders->forgetOn(event);
    switch (event->type()) {
    case QEvent::FontChange:
        m_shapingFree.reset();
        m_glyphs.reset();
        m_windows.clear();
        if (m_glyphTiles)
            m_glyphTiles = std::make_unique<GlyphTiles>();
        m_laidOut = false;
        break;
    case QEvent::LayoutDirectionChange:
        m_laidOut = false;
        m_glyphs.reset();
        break;
    default:
        break;
    }
    if (event->type() == QEvent::Polish && m_fitPending) {
        m_fitPending = false;
        fitToCaption();
    }
    return QLabel::event(event);
}

void CaptionLabel::keepRenders(int count)
{
    m_renders = std::make_unique<RenderCache>(count);
}

void CaptionLabel::paintEvent(QPaintEvent *event)
{
    if (!m_renders) {
        if (!paintLaidOutCaption(event->rect()))
            QLabel::paintEvent(event);
        return;
    }
    // As QLabel paints a plain-text caption with no frame, margin or indent.
    QPainter painter(this);
    m_renders->paint(this, painter, text(), [this](QPainter &imagePainter) {
        QStyleOption option;
        option.initFrom(this);
        style()->drawItemText(&imagePainter, contentsRect(), textFlags(), option.palette,
                              isEnabled(), text(), foregroundRole());
    });
}

// Flags as QLabel hands them to the style for a plain-text caption.
int CaptionLabel::textFlags() const
{
    return QStyle::visualAlignment(layoutDirection(), alignment())
           | (text().isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
}

bool CaptionLabel::layOutCaption()
{
    if (m_laidOut)
        return true;
    const QString caption = text();
    // Line breaks, tabs and mnemonics take QPainter's own handling.
    for (const QChar c : caption) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator)
            return false;
    }
    const QFont resolved(font(), this);
    if (m_skipShaping && !m_shapingFree)
        m_shapingFree = std::make_unique<ShapingFreeFont>(resolved);
    GlyphLine::layOut(m_layout, caption,
                      m_skipShaping ? m_shapingFree->fontFor(caption) : resolved);
    m_laidOut = true;
    return true;
}

bool CaptionLabel::paintLaidOutCaption(const QRect &exposed)
{
    if (!isEnabled()
        || (alignment() & (Qt::AlignLeft | Qt::AlignTop)) != (Qt::AlignLeft | Qt::AlignTop)
        || layoutDirection() != Qt::LeftToRight || (!m_glyphs && !layOutCaption()))
        return false;
    if (!m_glyphs && m_layout.lineCount() == 0)
        return true;
    QPainter painter(this);
    // As QStyle::drawItemText sets the pen and QPainter::drawText clips a
    // caption that does not fit.
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    const QRect area = contentsRect();
    const QTextLine line = m_glyphs ? QTextLine() : m_layout.lineAt(0);
    const QRectF bounds(area.x(), area.y(),
                        m_glyphs ? m_glyphs->naturalWidth() : line.naturalTextWidth(),
                        m_glyphs ? m_glyphs->height() : line.height());
    if (!QRectF(area).contains(bounds))
        painter.setClipRect(area, Qt::IntersectClip);
    const QPointF origin(area.x(), area.y());
    const QBrush &background = palette().brush(backgroundRole());
    const bool copyable
            = m_glyphTiles && autoFillBackground() && background.style() == Qt::SolidPattern;
    if (m_glyphs) {
        // The glyphs as the line would paint them.
        if (!copyable
            || !m_glyphTiles->draw(painter, {m_glyphs->run()}, origin, background.color(), exposed))
            painter.drawGlyphRun(origin, m_glyphs->run());
        return true;
    }
    if (!copyable || !m_glyphTiles->draw(painter, line, origin, background.color(), exposed))
        line.draw(&painter, origin);
    return true;
}

void CaptionLabel::fitToCaption()
{
    const QString caption = text();
    // The laid-out line's advance is the caption's width unless trailing
    // spaces, which the line leaves out, end it.
    const bool measured = !caption.isEmpty() && !caption.back().isSpace()
                          && (m_glyphs || (layOutCaption() && m_layout.lineCount() == 1));
    // Measured in the font the caption was laid out in, which has the same
    // metrics, so that a label laid out unshaped needs no second font.
    const QFontMetrics metrics(m_laidOut || m_glyphs ? m_layout.font() : font());
    const qreal advance = m_glyphs ? m_glyphs->advance()
                                   : (measured ? m_layout.lineAt(0).horizontalAdvance() : 0);
    const int width
            = std::min(measured ? qRound(advance) : metrics.horizontalAdvance(caption), m_maxWidth);
    const int height = metrics.height();
    resize(width, height);
    if (m_anchor == Anchor::Right)
        move(m_anchorPoint.x() - width, m_anchorPoint.y());
    else
        move(m_anchorPoint);
}

} // namespace velmora::ui
