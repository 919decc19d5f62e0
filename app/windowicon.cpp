#include "windowicon.h"

#include "rawimage.h"

#include <QPixmap>

namespace velmora::app {

// Made by the build (CMakeLists.txt).
extern const ui::RawImages kWindowIconRenders;

QIcon windowIcon()
{
    QIcon icon;
    for (const ui::RawImage &render : kWindowIconRenders)
        icon.addPixmap(QPixmap::fromImage(render.image()));
    return icon;
}

} // namespace velmora::app
