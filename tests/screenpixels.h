#pragma once
// What the screen shows of a widget: its area taken from its window's
// backing store, which the platform shows, in device pixels, as the widgets
// painted it on the window; not painted again into a pixmap as
// QWidget::grab() would.
#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

namespace velmora::test {

// Runs the event loop until a pass of it paints nothing: a widget shown or
// changed is painted after its window's pending show, layout and update
// requests, which take a pass each.
inline void settle()
{
    class PaintCount : public QObject
    {
    public:
        int paints = 0;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest
                      || event->type() == QEvent::LayoutRequest;
            return false;
        }
    } count;
    QCoreApplication::instance()->installEventFilter(&count);
    for (int pass = 0; pass < 20; ++pass) {
        count.paints = 0;
        QCoreApplication::processEvents();
        if (count.paints == 0)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&count);
}

inline QImage onScreen(const QWidget *widget, const QRect &area)
{
    settle();
    const QWidget *window = widget->window();
    QBackingStore *store = window->backingStore();
    if (!store || !store->paintDevice() || store->paintDevice()->devType() != QInternal::Image)
        qFatal("the window %s has no backing store in memory", qPrintable(window->objectName()));
    const auto *shown = static_cast<const QImage *>(store->paintDevice());
    const qreal ratio = shown->devicePixelRatio();
    const QRectF logical(widget->mapTo(window, area.topLeft()), area.size());
    const QRect device(QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect());
    return shown->copy(device).convertToFormat(QImage::Format_RGB32);
}

inline QImage onScreen(const QWidget *widget)
{
    return onScreen(widget, widget->rect());
}

// Whether `image` shows more than one colour: something was painted on it.
inline bool showsSomething(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return true;
        }
    }
    return false;
}

} // namespace velmora::test
