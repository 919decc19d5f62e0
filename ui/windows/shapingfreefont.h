#pragma once

#include <QFont>
#include <QRawFont>
#include <QStringView>

namespace velmora::ui {

// A font laid out without HarfBuzz where that gives the same glyphs at the
// same places. Shaping costs more than the rest of laying out a line; for a
// font file with no layout tables (no glyph substitution, positioning or
// kerning) and characters of scripts that need no shaping, it only maps each
// character to the font's glyph and takes its advance, as Qt's own mapping
// does. Text with any other character (a mark, a format character, a script
// that needs shaping, or one the font lacks and a fallback font would show)
// is shaped as usual.
class ShapingFreeFont
{
public:
    explicit ShapingFreeFont(const QFont &font);

    // Whether the font's file has no layout tables, so that some text can
    // skip shaping at all.
    bool canSkipShaping() const { return m_canSkip; }
    // Whether `text` lays out the same without shaping.
    bool skipsShaping(QStringView text) const;

    // The font to lay out `text` in: `font` itself, or `font` set to skip
    // shaping.
    const QFont &fontFor(QStringView text) const
    {
        return skipsShaping(text) ? m_unshaped : m_shaped;
    }
    const QFont &shaped() const { return m_shaped; }

private:
    bool isPlain(char32_t character) const;

    QFont m_shaped;
    QFont m_unshaped;
    // The unshaped font's own glyphs, to tell which characters it has.
    QRawFont m_raw;
    bool m_canSkip = false;
};

} // namespace velmora::ui
