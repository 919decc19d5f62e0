/*
 * Keeps a shaped line as text, glyphs and positions that share one index, and swaps a single
 * character without shaping the line again. layOut() shapes a text, fromLayout() accepts the
 * result only as one left-to-right run with a glyph per character, and replace() then edits it.
 * For the new glyph and its spacing, replace() asks shape(), which lays out just the character
 * between its neighbours and stores the answer in the caller's cache.
 */
#include "glyphline.h"

#include <QTextLayout>

#include <algorithm>

namespace velmora::ui {

namespace {

// A letter of the Greek block, which makes the line's script Greek.
bool isGreek(QChar c)
{
    return c.script() == QChar::Script_Greek && c.isLetter();
}

// Characters whose glyph stands on its own: letters, digits, punctuation
// and spaces of the Greek and common scripts, with no marks, joiners or
// controls that shaping would combine with their neighbours.
bool isPlain(QChar c)
{
    // Some control and format characters belong to the common script, so they are refused before
    // the script is looked at; letters of other scripts, such as Latin, fail the test below.
    if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Format
        || c.category() == QChar::Other_Control)
        return false;
    return c == u' '
           || ((c.script() == QChar::Script_Greek || c.script() == QChar::Script_Common)
               && c.isPrint());
}

} // namespace

void GlyphLine::layOut(QTextLayout &layout, const QString &text, const QFont &font)
{
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

std::optional<GlyphLine> GlyphLine::fromLayout(const QTextLayout &layout)
{
    if (layout.lineCount() != 1)
        return std::nullopt;
    const QTextLine line = layout.lineAt(0);
    const QList<QGlyphRun> runs = line.glyphRuns();
    // Equal sizes let replace() use a text index as a glyph index; a ligature would break that.
    if (runs.size() != 1 || runs.first().glyphIndexes().size() != layout.text().size()
        || runs.first().isRightToLeft())
        return std::nullopt;
    GlyphLine glyphs;
    glyphs.m_text = layout.text();
    glyphs.m_run = runs.first();
    glyphs.m_advance = line.horizontalAdvance();
    glyphs.m_naturalWidth = line.naturalTextWidth();
    glyphs.m_height = line.height();
    return glyphs;
}

bool GlyphLine::replace(qsizetype index, QChar character, const QFont &font, Windows &windows)
{
    if (index < 0 || index >= m_text.size() || !isPlain(character) || m_text.back() == u' '
        || (index == m_text.size() - 1 && character == u' '))
        return false;
    // The line's script stays Greek only if a Greek letter stays in it.
    const auto greekBefore = std::find_if(m_text.cbegin(), m_text.cend(), isGreek);
    // In "Α1", putting '_' for the Α is refused, as no Greek letter would be left; in "Αβ" the β
    // keeps the script.
    if (greekBefore == m_text.cend()
        || (greekBefore - m_text.cbegin() == index && !isGreek(character)
            && std::none_of(greekBefore + 1, m_text.cend(), isGreek)))
        return false;
    const std::optional<Window> window = shape(index, character, font, windows);
    if (!window)
        return false;

    // shape() was the last step that can fail, so the line changes only from here on.
    QList<quint32> glyphs = m_run.glyphIndexes();
    QList<QPointF> positions = m_run.positions();
    glyphs[index] = window->glyph;
    if (index > 0)
        positions[index].setX(positions.at(index - 1).x() + window->fromLeft);
    // With the glyph at 10 and toRight 12, next is 22; a right neighbour at 20 then moves by 2, as
    // do the glyphs after it and the advance.
    const qreal next = positions.at(index).x() + window->toRight;
    if (index + 1 < positions.size()) {
        const qreal moved = next - positions.at(index + 1).x();
        for (qsizetype i = index + 1; i < positions.size(); ++i)
            positions[i].rx() += moved;
        m_advance += moved;
    } else {
        m_advance = next;
    }
    // With no space at its end, the text is as wide as the line advances.
    m_naturalWidth = m_advance;
    m_text[index] = character;
    m_run.setGlyphIndexes(glyphs);
    m_run.setPositions(positions);
    return true;
}

std::optional<GlyphLine::Window> GlyphLine::shape(qsizetype index, QChar character,
                                                  const QFont &font, Windows &windows) const
{
    const QChar left = index > 0 ? m_text.at(index - 1) : QChar();
    const QChar right = index + 1 < m_text.size() ? m_text.at(index + 1) : QChar();
    if ((!left.isNull() && !isPlain(left)) || (!right.isNull() && !isPlain(right)))
        return std::nullopt;
    // A missing neighbour enters the key as a null character, so keys keep three places. The font
    // is not in the key: one cache must serve one font.
    const QString key = QString(left) + character + right;
    if (const auto found = windows.constFind(key); found != windows.cend())
        return *found;

    // A Greek letter first gives the three the line's script.
    QString text(1, QChar(0x0391));
    if (!left.isNull())
        text += left;
    const qsizetype at = text.size();
    text += character;
    if (!right.isNull())
        text += right;
    QTextLayout layout;
    layOut(layout, text, font);
    const QList<QGlyphRun> runs
            = layout.lineCount() == 1 ? layout.lineAt(0).glyphRuns() : QList<QGlyphRun>();
    // A glyph index has meaning only within its own raw font, and m_run has just one.
    if (runs.size() != 1 || runs.first().glyphIndexes().size() != text.size()
        || runs.first().rawFont() != m_run.rawFont())
        return std::nullopt;
    const QList<QPointF> places = runs.first().positions();
    Window window;
    window.glyph = runs.first().glyphIndexes().at(at);
    // The leading Α puts the character at 1 or later, so at - 1 exists; for index 0 replace()
    // ignores this distance.
    window.fromLeft = places.at(at).x() - places.at(at - 1).x();
    window.toRight = (right.isNull() ? layout.lineAt(0).horizontalAdvance() : places.at(at + 1).x())
                     - places.at(at).x();
    windows.insert(key, window);
    return window;
}

} // namespace velmora::ui
