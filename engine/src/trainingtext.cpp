#include "velmora/trainingtext.h"

#include "velmora/alphabet.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velmora {

namespace {

constexpr std::uint8_t kSpace = kAlphabetSize - 1;

} // namespace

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
    appendSymbols(symbols);
}

void TrainingText::appendSymbols(std::u32string_view symbols)
{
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
    if (!m_symbols.empty() && m_symbols.back() != kBreak)
        m_symbols.push_back(kBreak);
    const std::size_t begin = m_symbols.size();
    appendSymbols(symbols);
    m_corpus.push_back({begin, m_symbols.size()});
}

void TrainingText::continueCorpus(std::u32string_view symbols)
{
    const bool joins = !m_corpus.empty() && m_corpus.back().end == m_symbols.size()
                       && m_corpus.back().begin < m_corpus.back().end && m_symbols.back() != kBreak;
    if (!joins) {
        addCorpus(symbols);
        return;
    }
    if (!symbols.empty() && m_symbols.back() != kSpace && symbolIndex(symbols.front()) != kSpace) {
        m_symbols.push_back(kSpace);
        ++m_letters;
    }
    appendSymbols(symbols);
    m_corpus.back().end = m_symbols.size();
}

namespace {

// Scorable texts are looked for by their first kPrefix symbols (all of a
// shorter one), 5 bits each, and a filter of kFilterLog bits rules most
// positions out at once.
constexpr std::size_t kPrefix = 12;
constexpr int kFilterLog = 20;

std::uint64_t filterBit(std::uint64_t prefix, std::size_t length)
{
    return ((prefix ^ (static_cast<std::uint64_t>(length) << 60)) * 0x9E3779B97F4A7C15ULL)
           >> (64 - kFilterLog);
}

} // namespace

std::vector<TrainingText::Stretch> TrainingText::scorableCopies() const
{
    std::vector<Stretch> copies;
    if (m_corpus.empty() || m_scorable.empty())
        return copies;
    // Each scorable text as it lies in a run: one break for a stretch of
    // other characters, none at its ends.
    std::vector<std::string> texts;
    for (const auto &[key, times] : m_scorable) {
        std::string text;
        for (const char c : key)
            if (static_cast<std::uint8_t>(c) != kBreak
                || (!text.empty() && static_cast<std::uint8_t>(text.back()) != kBreak))
                text += c;
        while (!text.empty() && static_cast<std::uint8_t>(text.back()) == kBreak)
            text.pop_back();
        if (!text.empty())
            texts.push_back(std::move(text));
    }
    struct Entry
    {
        std::uint64_t prefix;
        std::uint32_t text;
        bool operator<(const Entry &other) const { return prefix < other.prefix; }
    };
    std::array<std::vector<Entry>, kPrefix + 1> byLength; // by the length of the prefix
    std::vector<std::uint64_t> filter((std::size_t{1} << kFilterLog) / 64, 0);
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::size_t length = std::min(texts[t].size(), kPrefix);
        std::uint64_t prefix = 0;
        for (std::size_t k = 0; k < length; ++k)
            prefix = (prefix << 5) | static_cast<std::uint8_t>(texts[t][k]);
        byLength[length].push_back({prefix, static_cast<std::uint32_t>(t)});
        const std::uint64_t bit = filterBit(prefix, length);
        filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    std::vector<std::size_t> lengths;
    for (std::size_t length = 1; length <= kPrefix; ++length) {
        std::sort(byLength[length].begin(), byLength[length].end());
        if (!byLength[length].empty())
            lengths.push_back(length);
    }

    // The window holds the last symbols read, the latest in the low bits.
    for (const Stretch &run : m_corpus) {
        std::uint64_t window = 0;
        for (std::size_t j = run.begin; j < run.end; ++j) {
            window = (window << 5) | m_symbols[j];
            for (const std::size_t length : lengths) {
                if (length > j + 1 - run.begin)
                    break;
                const std::uint64_t prefix = window & ((std::uint64_t{1} << (5 * length)) - 1);
                const std::uint64_t bit = filterBit(prefix, length);
                if (((filter[bit / 64] >> (bit % 64)) & 1) == 0)
                    continue;
                const std::size_t begin = j + 1 - length;
                const auto [first, last] = std::equal_range(
                        byLength[length].begin(), byLength[length].end(), Entry{prefix, 0});
                for (auto it = first; it != last; ++it) {
                    const std::string &text = texts[it->text];
                    if (begin + text.size() <= run.end
                        && std::memcmp(text.data(), m_symbols.data() + begin, text.size()) == 0)
                        copies.push_back({begin, begin + text.size()});
                }
            }
        }
    }
    // In order, overlapping copies joined.
    std::sort(copies.begin(), copies.end(),
              [](const Stretch &a, const Stretch &b) { return a.begin < b.begin; });
    std::vector<Stretch> joined;
    for (const Stretch &copy : copies) {
        if (!joined.empty() && copy.begin <= joined.back().end)
            joined.back().end = std::max(joined.back().end, copy.end);
        else
            joined.push_back(copy);
    }
    return joined;
}

std::vector<std::uint8_t> TrainingText::symbolsWithout(const std::vector<Stretch> &cut) const
{
    std::vector<std::uint8_t> kept;
    kept.reserve(m_symbols.size());
    std::size_t from = 0;
    const auto keep = [&](std::size_t to) {
        for (; from < to; ++from)
            if (m_symbols[from] != kBreak || (!kept.empty() && kept.back() != kBreak))
                kept.push_back(m_symbols[from]);
    };
    for (const Stretch &stretch : cut) {
        keep(stretch.begin);
        if (!kept.empty() && kept.back() != kBreak)
            kept.push_back(kBreak);
        from = stretch.end;
    }
    keep(m_symbols.size());
    return kept;
}

} // namespace velmora
