/*
 * Holds a figure's label at a fixed size, measured from the column's widest text and the label's
 * own. The size is measured again only when the font or style changes or a new figure does not
 * fit.
 */
#include "figurelabel.h"

#include <QEvent>

namespace velmora::ui {

FigureLabel::FigureLabel(const QString &text, const char16_t *widest, const QString &caption,
                         QWidget *parent)
    : QLabel(text, parent), m_widest(QString::fromUtf16(widest)), m_caption(caption)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAccessibleName(m_caption + QStringLiteral(": ") + text);
    fixSize();
}

void FigureLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fixSize();
}

void FigureLabel::showFigure(const QString &text)
{
    setText(text);
    // The accessible name contains the figure, so it has to follow every change of text.
    setAccessibleName(m_caption + QStringLiteral(": ") + text);
    if (widthFor(text) > width())
        fixSize();
}

int FigureLabel::widthFor(const QString &text) const
{
    const QMargins margins = contentsMargins();
    // Counts the margins too, so that the result can be compared with width() and passed to
    // setFixedSize().
    return fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * margin();
}

void FigureLabel::fixSize()
{
    // Free for a moment, so that the size hint is the text's own.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize hint = sizeHint();
    // The widest text sets the least width; the hint takes over when the present text needs more.
    setFixedSize(std::max(widthFor(m_widest), hint.width()), hint.height());
}

} // namespace velmora::ui
