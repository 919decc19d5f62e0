#include "captionlabel.h"
#include "design.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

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
    if (caption == text())
        return;
    setText(caption);
    if (testAttribute(Qt::WA_WState_Polished))
        fitToCaption();
    else
        m_fitPending = true;
}

bool CaptionLabel::event(QEvent *event)
{
    if (m_renders)
        m_renders->forgetOn(event);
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
        QLabel::paintEvent(event);
        return;
    }
    // As QLabel paints a plain-text caption with no frame, margin or indent.
    QPainter painter(this);
    m_renders->paint(this, painter, text(), [this](QPainter &imagePainter) {
        QStyleOption option;
        option.initFrom(this);
        const int flags
                = QStyle::visualAlignment(layoutDirection(), alignment())
                  | (text().isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
        style()->drawItemText(&imagePainter, contentsRect(), flags, option.palette, isEnabled(),
                              text(), foregroundRole());
    });
}

void CaptionLabel::fitToCaption()
{
    const QFontMetrics metrics(font());
    const int width = std::min(metrics.horizontalAdvance(text()), m_maxWidth);
    const int height = metrics.height();
    resize(width, height);
    if (m_anchor == Anchor::Right)
        move(m_anchorPoint.x() - width, m_anchorPoint.y());
    else
        move(m_anchorPoint);
}

} // namespace velmora::ui
