#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QProxyStyle>

#include <optional>

namespace velmora::ui {

// The application's style with the frame of a group box drawn from an image
// the build takes from Qt and puts into the program as pixels. Fusion draws
// that frame from an image loaded by file name, and Qt, left to find the
// image's format itself, loads every image-format plugin to ask it first
// (and the libraries they bring) when the first group box is painted; even
// told the format, it looks through the plugins and decodes the PNG. Here
// the same image is drawn at the same place, so the frame has the same
// pixels; styles other than Fusion draw their own frames.
class GroupBoxFrameStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Wraps a new instance of the style named `styleName` (the one Qt chose).
    explicit GroupBoxFrameStyle(const QString &styleName);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    // The image Fusion frames a group box with.
    static const QString &frameImagePath();
    // That image as the build took it from Qt (premultiplied ARGB32), or a
    // null image when that Qt did not have it.
    static QImage frameImage();

private:
    // The one colour of the frame image's inside, when it has one.
    static std::optional<QColor> insideColour(const QImage &frame);

    bool m_fusion;
    mutable QPixmap m_frame;
    mutable std::optional<QColor> m_inside;
};

} // namespace velmora::ui
