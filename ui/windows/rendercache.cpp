#include "rendercache.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace velmora::ui {

void RenderCache::paint(QWidget *widget, QPainter &painter, const QString &key,
                        const std::function<void(QPainter &)> &paint)
{
    const qreal ratio = widget->devicePixelRatioF();
    const Key fullKey{key, widget->size(), ratio, int(widget->palette().currentColorGroup())};
    auto found = std::find_if(m_images.cbegin(), m_images.cend(),
                              [&fullKey](const auto &kept) { return kept.first == fullKey; });
    // Kept from the second showing, a look shown for the first time is
    // painted as Qt would paint it and only noted; it is kept when it comes
    // back.
    if (found == m_images.cend() && m_keep == Keep::FromSecondShowing
        && !m_seen.contains(fullKey)) {
        if (m_seen.size() >= m_capacity)
            m_seen.clear();
        m_seen.append(fullKey);
        paint(painter);
        return;
    }
    if (found == m_images.cend()) {
        m_seen.removeOne(fullKey);
        // On an opaque background the image has no alpha channel, so that
        // showing it is a plain copy rather than a blend of every pixel.
        const QColor background = widget->palette().color(widget->backgroundRole());
        QImage image((QSizeF(widget->size()) * ratio).toSize(),
                     background.alpha() == 255 ? QImage::Format_RGB32
                                               : QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(background);
        {
            QPainter imagePainter(&image);
            imagePainter.setPen(widget->palette().color(widget->foregroundRole()));
            imagePainter.setBrush(widget->palette().brush(widget->backgroundRole()));
            imagePainter.setFont(widget->font());
            imagePainter.setLayoutDirection(widget->layoutDirection());
            paint(imagePainter);
        }
        if (m_images.size() >= m_capacity)
            m_images.clear();
        m_images.append({fullKey, image});
        found = m_images.cend() - 1;
    }
    painter.drawImage(QPoint(0, 0), found->second);
}

void RenderCache::forgetOn(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        m_images.clear();
        m_seen.clear();
        break;
    default:
        break;
    }
}

} // namespace velmora::ui
