#include "groupboxframestyle.h"

#include "rawimage.h"

#include <QGroupBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

namespace velmora::ui {

namespace {

// Fusion's space above a group box's frame.
constexpr int kGroupBoxTopMargin = 3;
// Fusion's margins of the frame image, the part of it not stretched.
constexpr QMargins kFrameMargins(6, 6, 6, 6);

} // namespace

// Made by the build from frameImagePath() (CMakeLists.txt); empty when this
// Qt does not keep the image there.
extern const RawImages kGroupBoxFrame;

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

QImage GroupBoxFrameStyle::frameImage()
{
    return kGroupBoxFrame.empty() ? QImage() : kGroupBoxFrame.front().image();
}

void GroupBoxFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                       QPainter *painter, const QWidget *widget) const
{
    if (element != PE_FrameGroupBox || !m_fusion) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (m_frame.isNull()) {
        const QImage image = frameImage();
        m_frame = QPixmap::fromImage(image);
        m_inside = insideColour(image);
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
    const QRect inside = frame.marginsRemoved(kFrameMargins);
    // The image's inside is one colour, stretched over the whole box: it is
    // filled instead, which costs far less than stretching an image, and the
    // image draws only the border.
    if (!m_inside || !inside.isValid()) {
        qDrawBorderPixmap(painter, frame, kFrameMargins, m_frame);
        return;
    }
    painter->save();
    painter->setClipRegion(QRegion(frame).subtracted(QRegion(inside)), Qt::IntersectClip);
    qDrawBorderPixmap(painter, frame, kFrameMargins, m_frame);
    painter->restore();
    painter->fillRect(inside, *m_inside);
}

std::optional<QColor> GroupBoxFrameStyle::insideColour(const QImage &frame)
{
    const QImage image = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect inside = image.rect().marginsRemoved(kFrameMargins);
    if (!inside.isValid())
        return std::nullopt;
    const QRgb colour = image.pixel(inside.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixel(x, y) != colour)
                return std::nullopt;
        }
    }
    // Filled with a colour as the image's own premultiplied pixel, exactly.
    const QRgb straight = qUnpremultiply(colour);
    if (qPremultiply(straight) != colour)
        return std::nullopt;
    return QColor::fromRgba(straight);
}

} // namespace velmora::ui
