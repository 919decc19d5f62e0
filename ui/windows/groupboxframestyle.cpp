#include "groupboxframestyle.h"

#include <QGroupBox>
#include <QImageReader>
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
// The most frame sizes kept.
constexpr qsizetype kKeptFrames = 8;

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
    // Copied from an image only where the copy is exact: at one device pixel
    // per pixel and moved, not scaled.
    if (frame.isEmpty() || painter->device()->devicePixelRatio() != 1.0
        || painter->transform().type() > QTransform::TxTranslate) {
        qDrawBorderPixmap(painter, frame, kFrameMargins, m_frame);
        return;
    }
    painter->drawImage(frame.topLeft(), frameAt(frame.size(), painter->renderHints()));
}

const QImage &GroupBoxFrameStyle::frameAt(QSize size, QPainter::RenderHints hints) const
{
    for (const auto &[keptHints, image] : std::as_const(m_frames)) {
        if (keptHints == hints && image.size() == size)
            return image;
    }
    // On transparent pixels the frame's own pixels are kept as they are, so
    // blending the image later gives what drawing the frame there gives.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter imagePainter(&image);
        imagePainter.setRenderHints(hints);
        qDrawBorderPixmap(&imagePainter, image.rect(), kFrameMargins, m_frame);
    }
    if (m_frames.size() >= kKeptFrames)
        m_frames.removeFirst();
    m_frames.append({hints, image});
    return m_frames.back().second;
}

} // namespace velmora::ui
