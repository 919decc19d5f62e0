#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QString>

#include <optional>

class QTextLayout;

namespace velmora::ui {

// One shaped line of text as its glyphs and their places, which can take a
// new character in place of one of its own without shaping the whole line
// again: a mask line that reveals a letter. With the kerning of a font like
// Liberation Sans, where a glyph goes depends only on the glyphs beside it,
// so the changed character is shaped between its two neighbours, and the
// glyphs after it move by the change in width.
class GlyphLine
{
public:
    // The changed character's shaping between its neighbours, kept for each
    // three characters: a mask line has few.
    struct Window
    {
        quint32 glyph = 0;
        // The changed character's place from its left neighbour's, and its
        // right neighbour's from its own (or, at the end, its advance).
        qreal fromLeft = 0;
        qreal toRight = 0;
    };
    using Windows = QHash<QString, Window>;

    // Lays `text` out in `font` on one line, as wide as QPainter lets a
    // line be that it does not wrap: as a caption is laid out.
    static void layOut(QTextLayout &layout, const QString &text, const QFont &font);

    // The first line of `layout`, when it is one run of one glyph per
    // character.
    static std::optional<GlyphLine> fromLayout(const QTextLayout &layout);

    // Puts `character` in place of the one at `index`, shaped in `font`,
    // the font the line was laid out in. False, with the line unchanged,
    // where the line could shape differently as a whole: a character or a
    // neighbour that is not a plain Greek or common one, a line with no
    // Greek letter before or after to set its script, a line that ends in
    // a space.
    bool replace(qsizetype index, QChar character, const QFont &font, Windows &windows);

    const QString &text() const { return m_text; }
    const QGlyphRun &run() const { return m_run; }
    // How far the line advances, and how wide its text is without the
    // spaces that end it.
    qreal advance() const { return m_advance; }
    qreal naturalWidth() const { return m_naturalWidth; }
    qreal height() const { return m_height; }
    // Where the glyph of the character at `index` starts.
    qreal x(qsizetype index) const { return m_run.positions().at(index).x(); }

private:
    std::optional<Window> shape(qsizetype index, QChar character, const QFont &font,
                                Windows &windows) const;

    QString m_text;
    QGlyphRun m_run;
    qreal m_advance = 0;
    qreal m_naturalWidth = 0;
    qreal m_height = 0;
};

} // namespace velmora::ui
