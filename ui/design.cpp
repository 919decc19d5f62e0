/*
 * Builds a font from a face, a pixel height and a weight. Each face maps to a list of families in
 * order of preference, so that text keeps a similar look where the first family is not installed.
 */
#include "design.h"

#include <QStringList>

namespace velmora::ui {

QFont designFont(Face face, int pixels, Weight weight)
{
    QStringList families;
    switch (face) {
    case Face::SansSerif:
        families = {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
        break;
    case Face::Dotum:
        families = {QStringLiteral("@Dotum"), QStringLiteral("Dotum"), QStringLiteral("UnDotum"),
                    QStringLiteral("DejaVu Sans")};
        break;
    case Face::Gulim:
        families = {QStringLiteral("@Gulim"), QStringLiteral("Gulim"), QStringLiteral("UnDotum"),
                    QStringLiteral("DejaVu Sans")};
        break;
    case Face::Allegro:
        families = {QStringLiteral("Allegro BT"), QStringLiteral("Z003"),
                    QStringLiteral("URW Chancery L"), QStringLiteral("DejaVu Serif")};
        break;
    }
    QFont font;
    font.setFamilies(families);
    // A size in pixels, unlike one in points, does not change with the screen's logical
    // resolution.
    font.setPixelSize(pixels);
    font.setBold(weight == Weight::Bold);
    return font;
}

} // namespace velmora::ui
