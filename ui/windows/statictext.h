#pragma once

#include <QLabel>

namespace velmora::ui {

// Fixed-size static text: lines broken at spaces, starting at the top and
// cut off below, never taking the focus.
QLabel *makeStaticText(const QString &objectName, const QString &text, QRect geometry,
                       Qt::Alignment alignment, const QFont &font, const QColor &colour,
                       QWidget *parent);

} // namespace velmora::ui
