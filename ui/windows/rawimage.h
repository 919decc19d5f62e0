#pragma once

#include <QImage>

#include <cstdint>
#include <span>

namespace velmora::ui {

// An image the build put into the program as code (see embedimage.cpp):
// premultiplied ARGB32 pixels, row after row, used where they lie. Showing
// it decodes nothing, so no image reader, image plugin or PNG library is
// involved before the first window is on screen.
struct RawImage
{
    int width = 0;
    int height = 0;
    const std::uint32_t *pixels = nullptr;

    // The pixels as a read-only image that shares them.
    QImage image() const
    {
        return QImage(reinterpret_cast<const uchar *>(pixels), width, height, width * 4,
                      QImage::Format_ARGB32_Premultiplied);
    }
};

// The images one embedimage run made.
using RawImages = std::span<const RawImage>;

} // namespace velmora::ui
