/*
 * Makes a word-wrapped plain-text label at a fixed place in its parent, outside any layout; a
 * non-null parent owns it.
 */
#include "statictext.h"
#include "design.h"

namespace velmora::ui {

QLabel *makeStaticText(const QString &objectName, const QString &text, QRect geometry,
                       Qt::Alignment alignment, const QFont &font, const QColor &colour,
                       QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Top is added here, so callers should pass only a horizontal flag.
    label->setAlignment(alignment | Qt::AlignTop);
    label->setFont(font);
    paint(label, {.text = colour});
    label->setFocusPolicy(Qt::NoFocus);
    label->setGeometry(geometry);
    return label;
}

} // namespace velmora::ui
