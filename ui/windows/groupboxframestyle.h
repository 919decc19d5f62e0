#pragma once

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>

#include <utility>

namespace velmora::ui {

// The application's style with the frame of a group box drawn from an image
// read by the built-in PNG reader. Fusion draws that frame from an image
// loaded by file name, and Qt, left to find the image's format itself, loads
// every image-format plugin to ask it first (and the libraries they bring)
// when the first group box is painted. Here the same image is drawn at the
// same place, so the frame has the same pixels; styles other than Fusion
// draw their own frames. The frame of each size is drawn once into an image
// and copied afterwards: stretching the frame's inside over the whole box
// again, for every part of it repainted, costs more than the copy.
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

private:
    // The frame at `size`, drawn on a transparent image with `hints`.
    const QImage &frameAt(QSize size, QPainter::RenderHints hints) const;

    bool m_fusion;
    mutable QPixmap m_frame;
    // A few sizes, searched in turn: the windows have three group boxes.
    mutable QList<std::pair<QPainter::RenderHints, QImage>> m_frames;
};

} // namespace velmora::ui
