#include "captionlabel.h"
#include "design.h"

#include <QEvent>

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
    if (event->type() == QEvent::Polish && m_fitPending) {
        m_fitPending = false;
        fitToCaption();
    }
    return QLabel::event(event);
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
