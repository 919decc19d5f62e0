#include "captionlabel.h"
#include "design.h"

#include <QEvent>
#include <QPainter>
#include <QTextLine>

#include <algorithm>

namespace velmora::ui {

namespace {

// Lays `text` out in `font` on one line, as wide as QPainter lets a line be
// that it does not wrap: as QPainter::drawText lays out a caption.
void layOutLine(QTextLayout &layout, const QString &text, const QFont &font)
{
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

} // namespace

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
    const int kept = keptWidth(shown, caption);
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

int CaptionLabel::keptWidth(const QString &shown, const QString &caption) const
{
    if (!m_laidOut || !isVisible() || !updatesEnabled() || m_anchor != Anchor::Left
        || m_layout.lineCount() != 1 || m_layout.text() != shown || caption.isRightToLeft()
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
    const qreal start = m_layout.lineAt(0).cursorToX(common - 1);
    return std::max(0, static_cast<int>(start) - QFontMetrics(m_layout.font()).height());
}

bool CaptionLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        m_shapingFree.reset();
        m_laidOut = false;
        break;
    case QEvent::LayoutDirectionChange:
        m_laidOut = false;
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

void CaptionLabel::paintEvent(QPaintEvent *event)
{
    if (!paintsLaidOut()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawLaidOutCaption(painter);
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
    layOutLine(m_layout, caption, m_skipShaping ? m_shapingFree->fontFor(caption) : resolved);
    m_laidOut = true;
    return true;
}

bool CaptionLabel::paintsLaidOut()
{
    return isEnabled()
           && (alignment() & (Qt::AlignLeft | Qt::AlignTop)) == (Qt::AlignLeft | Qt::AlignTop)
           && layoutDirection() == Qt::LeftToRight && layOutCaption();
}

void CaptionLabel::drawLaidOutCaption(QPainter &painter) const
{
    if (m_layout.lineCount() == 0)
        return;
    // As QStyle::drawItemText sets the pen and QPainter::drawText clips a
    // caption that does not fit.
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    const QRect area = contentsRect();
    const QTextLine line = m_layout.lineAt(0);
    const QRectF bounds(area.x(), area.y(), line.naturalTextWidth(), line.height());
    if (!QRectF(area).contains(bounds))
        painter.setClipRect(area, Qt::IntersectClip);
    line.draw(&painter, QPointF(area.x(), area.y()));
}

void CaptionLabel::fitToCaption()
{
    const QString caption = text();
    // The laid-out line's advance is the caption's width unless trailing
    // spaces, which the line leaves out, end it.
    const bool measured = !caption.isEmpty() && !caption.back().isSpace() && layOutCaption()
                          && m_layout.lineCount() == 1;
    // Measured in the font the caption was laid out in, which has the same
    // metrics, so that a label laid out unshaped needs no second font.
    const QFontMetrics metrics(m_laidOut ? m_layout.font() : font());
    const int width = std::min(measured ? qRound(m_layout.lineAt(0).horizontalAdvance())
                                        : metrics.horizontalAdvance(caption),
                               m_maxWidth);
    const int height = metrics.height();
    resize(width, height);
    if (m_anchor == Anchor::Right)
        move(m_anchorPoint.x() - width, m_anchorPoint.y());
    else
        move(m_anchorPoint);
}

} // namespace velmora::ui
