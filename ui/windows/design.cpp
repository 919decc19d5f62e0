#include "design.h"

#include <QFontDatabase>
#include <QPalette>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

namespace velmora::ui {

namespace {

QStringList candidateFamilies(Face face)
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
    return families;
}

// The first installed family of a face's candidates. Asking for the
// installed one directly spares the font matcher a fallback search for every
// designed face that is missing, which is most of the start-up time.
QString installedFamily(Face face)
{
    static std::array<std::optional<QString>, 4> resolved;
    auto &family = resolved.at(static_cast<std::size_t>(face));
    if (!family) {
        // The plain list of installed families; hasFamily() would also ask
        // the font configuration to resolve aliases, which is far slower.
        // A family installed by several foundries is listed once per
        // foundry, as "Name [foundry]".
        static const QStringList installed = [] {
            QStringList names;
            for (const QString &family : QFontDatabase::families())
                names << family.section(QStringLiteral(" ["), 0, 0);
            return names;
        }();
        const QStringList candidates = candidateFamilies(face);
        family = candidates.back();
        for (const QString &candidate : candidates) {
            if (installed.contains(candidate, Qt::CaseInsensitive)) {
                family = candidate;
                break;
            }
        }
    }
    return *family;
}

} // namespace

QFont designFont(Face face, int pixels, Weight weight)
{
    QFont font(installedFamily(face));
    font.setPixelSize(pixels);
    font.setBold(weight == Weight::Bold);
    // The free calligraphic stand-in comes only in italic; asking for an
    // upright style would make the matcher pass it over.
    if (face == Face::Allegro && font.family() == QStringLiteral("Z003"))
        font.setItalic(true);
    return font;
}

void paint(QWidget *widget, const Style &style)
{
    QPalette palette = widget->palette();
    if (style.text)
        palette.setColor(QPalette::WindowText, *style.text);
    if (style.background)
        palette.setColor(QPalette::Window, *style.background);
    if (style.editText)
        palette.setColor(QPalette::Text, *style.editText);
    if (style.editBase)
        palette.setColor(QPalette::Base, *style.editBase);
    widget->setPalette(palette);
    if (style.background)
        widget->setAutoFillBackground(true);
}

} // namespace velmora::ui
