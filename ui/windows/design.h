#pragma once

#include <QColor>
#include <QFont>
#include <QSize>

#include <array>
#include <optional>

class QWidget;

namespace velmora::ui {

// Fixed stand-ins for the colours the windows were designed with. The
// window-system colours have no Linux equivalent, so they are fixed too.
namespace colour {
inline const QColor background{0x00, 0x4E, 0x98}; // desktop background
inline const QColor hotLight{0x00, 0x66, 0xCC}; // hot-track
inline const QColor windowText{Qt::black};
inline const QColor buttonHighlight{Qt::white};
inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor red{0xFF, 0x00, 0x00};
inline const QColor yellow{0xFF, 0xFF, 0x00};
inline const QColor blue{0x00, 0x00, 0xFF};
// The ring around the key with the keyboard's focus: yellow where it meets
// the blue panel, black where it meets the key's face.
inline const QColor focusRingOuter{0xFF, 0xFF, 0x00};
inline const QColor focusRingInner{Qt::black};
} // namespace colour

// The faces the windows were designed with, each asked for first and then
// followed by the nearest free faces with Greek glyphs.
enum class Face { SansSerif, Dotum, Gulim, Allegro };

enum class Weight { Regular, Bold };

// A font of the given face with a character height of `pixels`.
QFont designFont(Face face, int pixels, Weight weight = Weight::Regular);

// A designed face at its size.
struct DesignedFont
{
    Face face;
    int pixels;
    Weight weight = Weight::Regular;
};
inline QFont designFont(const DesignedFont &font)
{
    return designFont(font.face, font.pixels, font.weight);
}

// The main window's ten faces and sizes, by what each sets.
namespace mainFont {
inline constexpr DesignedFont window{Face::SansSerif, 11};
inline constexpr DesignedFont panel{Face::SansSerif, 12}; // the panels and the credit
inline constexpr DesignedFont mask{Face::SansSerif, 21};
inline constexpr DesignedFont keyboard{Face::SansSerif, 21, Weight::Bold};
inline constexpr DesignedFont key{Face::SansSerif, 24, Weight::Bold};
inline constexpr DesignedFont attemptsTitle{Face::Dotum, 16, Weight::Bold};
inline constexpr DesignedFont attempts{Face::Dotum, 77, Weight::Bold};
inline constexpr DesignedFont history{Face::Dotum, 11, Weight::Bold};
inline constexpr DesignedFont entropyTitle{Face::Dotum, 29, Weight::Bold};
inline constexpr DesignedFont entropy{Face::Dotum, 37, Weight::Bold};
inline constexpr std::array all{window,        panel,    mask,    keyboard,     key,
                                attemptsTitle, attempts, history, entropyTitle, entropy};
} // namespace mainFont

// The colours a control is drawn with; a colour left unset keeps the one
// the control inherits.
struct Style
{
    std::optional<QColor> text{}; // captions and titles
    std::optional<QColor> background{}; // fills the control's whole area
    std::optional<QColor> editText{}; // the text of an editor
    std::optional<QColor> editBase{}; // the area of an editor behind its text
};

// Puts `style` on `widget`: the one place the designed colours reach a
// control's palette.
void paint(QWidget *widget, const Style &style);

// The frame the windows were designed with: the outer size less this gives
// the client area.
inline constexpr QSize kDesignFrame{10, 35};

} // namespace velmora::ui
