#include "shapingfreefont.h"

#include <QByteArray>
#include <QChar>
#include <QHash>

#include <array>

namespace velmora::ui {

namespace {

// The tables through which a font file asks for more than one glyph per
// character at its own advance: OpenType's substitution and positioning,
// TrueType's kerning and Apple's layout tables.
constexpr std::array<const char *, 6> kLayoutTables{"GSUB", "GPOS", "kern", "morx", "mort", "kerx"};

bool hasLayoutTables(const QRawFont &raw)
{
    for (const char *table : kLayoutTables) {
        if (!raw.fontTable(table).isEmpty())
            return true;
    }
    return false;
}

} // namespace

ShapingFreeFont::ShapingFreeFont(const QFont &font) : m_shaped(font), m_unshaped(font)
{
    m_unshaped.setStyleStrategy(
            QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    m_raw = QRawFont::fromFont(m_unshaped);
    // One look per face: its tables are read whole, and its sizes share
    // them.
    static QHash<QString, bool> skippable;
    const QString face = m_raw.familyName() + u'/' + m_raw.styleName();
    auto found = skippable.constFind(face);
    if (found == skippable.cend())
        found = skippable.insert(face, m_raw.isValid() && !hasLayoutTables(m_raw));
    m_canSkip = *found;
}

bool ShapingFreeFont::skipsShaping(QStringView text) const
{
    if (!m_canSkip)
        return false;
    // A character beyond the Basic Multilingual Plane, in two halves, is
    // never one of the plain ones.
    for (const QChar character : text) {
        if (character.isSurrogate() || !isPlain(character.unicode()))
            return false;
    }
    return true;
}

bool ShapingFreeFont::isPlain(char32_t character) const
{
    // Lines are laid out one by one: their breaks are never shaped.
    if (character == u'\n' || character == QChar::ParagraphSeparator)
        return true;
    if (character == u' ')
        return m_raw.supportsCharacter(character);
    switch (QChar::script(character)) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        break;
    default:
        return false;
    }
    switch (QChar::category(character)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Other:
        return m_raw.supportsCharacter(character);
    default:
        return false;
    }
}

} // namespace velmora::ui
