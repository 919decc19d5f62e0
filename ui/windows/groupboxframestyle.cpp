#include "groupboxframestyle.h"

#include <QGroupBox>
#include <QImageReader>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

namespace velmora::ui {

namespace {

// Fusion's space above a group box's frame.
constexpr int kGroupBoxTopMargin = 3;

} // namespace

GroupBoxFrameStyle::GroupBoxFrameStyle(const QString &styleName)
    : QProxyStyle(QStyleFactory::create(styleName)),
      m_fusion(baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0)
{ }

const QString &GroupBoxFrameStyle::frameImagePath()
{
    static const QString path
            = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
    return path;
}

void GroupBoxFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                       QPainter *painter, const QWidget *widget) const
{
    if (element != PE_FrameGroupBox || !m_fusion) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (m_frame.isNull()) {
        QImageReader reader(frameImagePath(), "png");
        reader.setAutoDetectImageFormat(false);
        m_frame = QPixmap::fromImage(reader.read());
        if (m_frame.isNull()) {
            // Not where this version of Qt keeps it: Fusion's own way.
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
    }
    // The frame's top as Fusion places it: below the title, or close to the
    // top for a box with neither title nor check box.
    int topMargin = kGroupBoxTopMargin;
    const auto *box = qobject_cast<const QGroupBox *>(widget);
    if (!box || box->isCheckable() || !box->title().isEmpty()) {
        topMargin += qMax(pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height());
    }
    const QRect frame = option->rect.adjusted(0, topMargin, 0, 0);
    qDrawBorderPixmap(painter, frame, QMargins(6, 6, 6, 6), m_frame);
}

} // namespace velmora::ui
