#include "velmora/trainingtext.h"

#include "velmora/alphabet.h"

namespace velmora {

std::uint8_t symbolIndex(char32_t symbol)
{
    // The capitals are contiguous but for the gap at U+03A2.
    if (symbol >= U'\u0391' && symbol <= U'\u03A1')
        return static_cast<std::uint8_t>(symbol - U'\u0391');
    if (symbol >= U'\u03A3' && symbol <= U'\u03A9')
        return static_cast<std::uint8_t>(symbol - U'\u03A3' + 17);
    if (symbol == U' ')
        return static_cast<std::uint8_t>(kAlphabetSize - 1);
    return TrainingText::kBreak;
}

std::string symbolIndices(std::u32string_view text)
{
    std::string indices(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        indices[i] = static_cast<char>(symbolIndex(text[i]));
    return indices;
}

void TrainingText::append(std::u32string_view symbols)
{
    if (!m_symbols.empty() && m_symbols.back() != kBreak)
        m_symbols.push_back(kBreak);
    for (char32_t c : symbols) {
        const std::uint8_t index = symbolIndex(c);
        if (index == kBreak) {
            if (!m_symbols.empty() && m_symbols.back() != kBreak)
                m_symbols.push_back(kBreak);
            continue;
        }
        m_symbols.push_back(index);
        ++m_letters;
    }
}

void TrainingText::addScorable(std::u32string_view symbols)
{
    append(symbols);
    ++m_scorable[symbolIndices(symbols)];
}

void TrainingText::addCorpus(std::u32string_view symbols)
{
    append(symbols);
}

} // namespace velmora
