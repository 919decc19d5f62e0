#include "velmora/trainingtext.h"

#include "velmora/alphabet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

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

// Texts are looked for by their first kPrefix symbols (all of a shorter
// one), 5 bits each, and a filter of kFilterLog bits rules most positions
// out at once.
constexpr std::size_t kPrefix = 12;
constexpr int kFilterLog = 20;

std::uint64_t filterBit(std::uint64_t prefix, std::size_t length)
{
    return ((prefix ^ (static_cast<std::uint64_t>(length) << 60)) * 0x9E3779B97F4A7C15ULL)
           >> (64 - kFilterLog);
}

// Finds where any of a set of texts (as they lie in a run) occurs in runs
// of symbols.
class TextFinder
{
public:
    explicit TextFinder(const std::vector<std::string> &texts)
        : m_texts(texts), m_filter((std::size_t{1} << kFilterLog) / 64, 0)
    {
        for (std::size_t t = 0; t < texts.size(); ++t) {
            const std::size_t length = std::min(texts[t].size(), kPrefix);
            if (length == 0)
                continue;
            std::uint64_t prefix = 0;
            for (std::size_t k = 0; k < length; ++k)
                prefix = (prefix << 5) | static_cast<std::uint8_t>(texts[t][k]);
            m_byLength[length].push_back({prefix, static_cast<std::uint32_t>(t)});
            const std::uint64_t bit = filterBit(prefix, length);
            m_filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
        for (std::size_t length = 1; length <= kPrefix; ++length) {
            std::sort(m_byLength[length].begin(), m_byLength[length].end());
            if (!m_byLength[length].empty())
                m_lengths.push_back(length);
        }
    }

    // Calls found(text, begin) for every copy of a text in [begin, end).
    template<typename Found>
    void find(const std::uint8_t *symbols, std::size_t begin, std::size_t end, Found &&found) const
    {
        // The window holds the last symbols read, the latest in the low bits.
        std::uint64_t window = 0;
        for (std::size_t j = begin; j < end; ++j) {
            window = (window << 5) | symbols[j];
            for (const std::size_t length : m_lengths) {
                if (length > j + 1 - begin)
                    break;
                const std::uint64_t prefix = window & ((std::uint64_t{1} << (5 * length)) - 1);
                const std::uint64_t bit = filterBit(prefix, length);
                if (((m_filter[bit / 64] >> (bit % 64)) & 1) == 0)
                    continue;
                const std::size_t at = j + 1 - length;
                const auto [first, last] = std::equal_range(
                        m_byLength[length].begin(), m_byLength[length].end(), Entry{prefix, 0});
                for (auto it = first; it != last; ++it) {
                    const std::string &text = m_texts[it->text];
                    if (at + text.size() <= end
                        && std::memcmp(text.data(), symbols + at, text.size()) == 0)
                        found(it->text, at);
                }
            }
        }
    }

private:
    struct Entry
    {
        std::uint64_t prefix;
        std::uint32_t text;
        bool operator<(const Entry &other) const { return prefix < other.prefix; }
    };
    const std::vector<std::string> &m_texts;
    std::array<std::vector<Entry>, kPrefix + 1> m_byLength; // by the length of the prefix
    std::vector<std::uint64_t> m_filter;
    std::vector<std::size_t> m_lengths;
};

} // namespace

std::string asInARun(std::string_view indices)
{
    std::string text;
    for (const char c : indices)
        if (static_cast<std::uint8_t>(c) != TrainingText::kBreak
            || (!text.empty() && static_cast<std::uint8_t>(text.back()) != TrainingText::kBreak))
            text += c;
    while (!text.empty() && static_cast<std::uint8_t>(text.back()) == TrainingText::kBreak)
        text.pop_back();
    return text;
}

void TrainingText::addHeldOut(std::u32string_view symbols)
{
    m_heldOut.insert(symbolIndices(symbols));
}

std::vector<TrainingText::Stretch> TrainingText::scorableCopies() const
{
    std::vector<std::string> keys;
    keys.reserve(m_scorable.size() + m_heldOut.size());
    for (const auto &[key, times] : m_scorable)
        keys.push_back(key);
    for (const std::string &key : m_heldOut)
        keys.push_back(key);
    return copiesOf(keys);
}

std::vector<TrainingText::Stretch>
TrainingText::copiesOf(const std::vector<std::string> &keys) const
{
    std::vector<Stretch> copies;
    if (m_corpus.empty())
        return copies;
    std::vector<std::string> texts;
    for (const std::string &key : keys)
        if (std::string text = asInARun(key); !text.empty())
            texts.push_back(std::move(text));
    if (texts.empty())
        return copies;
    const TextFinder finder(texts);
    for (const Stretch &run : m_corpus)
        finder.find(m_symbols.data(), run.begin, run.end, [&](std::uint32_t text, std::size_t at) {
            copies.push_back({at, at + texts[text].size()});
        });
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

std::vector<std::string>
TrainingText::changedByHoldingOut(const std::vector<std::string> &keys) const
{
    std::vector<std::string> texts;
    for (const std::string &key : keys)
        texts.push_back(asInARun(key));
    std::vector<char> found(keys.size(), 0);
    const TextFinder finder(texts);
    const auto mark = [&](std::uint32_t t, std::size_t) {
        found[t] = 1;
    };
    for (const Stretch &run : m_corpus)
        finder.find(m_symbols.data(), run.begin, run.end, mark);
    for (const auto &[key, times] : m_scorable) {
        const std::string text = asInARun(key);
        finder.find(reinterpret_cast<const std::uint8_t *>(text.data()), 0, text.size(), mark);
    }
    std::vector<std::string> changed;
    for (std::size_t t = 0; t < keys.size(); ++t)
        if (found[t] && !texts[t].empty())
            changed.push_back(keys[t]);
    return changed;
}

std::unordered_map<std::string, std::vector<std::string>> TrainingText::holders() const
{
    std::unordered_map<std::string, std::vector<std::string>> holders;
    std::vector<std::string> keys, texts;
    for (const auto &[key, times] : m_scorable)
        keys.push_back(key);
    const std::size_t scorable = keys.size();
    for (const std::string &key : m_heldOut)
        if (!m_scorable.contains(key))
            keys.push_back(key);
    for (const std::string &key : keys)
        texts.push_back(asInARun(key));
    const TextFinder finder(texts);
    // Each scorable text read through for the others.
    for (std::size_t u = 0; u < scorable; ++u) {
        const auto *symbols = reinterpret_cast<const std::uint8_t *>(texts[u].data());
        finder.find(symbols, 0, texts[u].size(), [&](std::uint32_t t, std::size_t) {
            if (t == u)
                return;
            std::vector<std::string> &of = holders[keys[t]];
            if (of.empty() || of.back() != keys[u])
                of.push_back(keys[u]);
        });
    }
    return holders;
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
