#include "velmora/trainingtext.h"

#include "velmora/alphabet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <tuple>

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

namespace {

// A window of kSharedSymbols symbols of a run, 5 bits a symbol (breaks
// included), packed into two words of kHalf symbols each: equal windows are
// equal numbers, so no two windows are ever taken for one another.
constexpr std::size_t kHalf = kSharedSymbols / 2;
constexpr std::uint64_t kHalfMask = (std::uint64_t{1} << (5 * kHalf)) - 1;

struct Window
{
    std::uint64_t high = 0; // the earlier half
    std::uint64_t low = 0;
    auto operator<=>(const Window &) const = default;
    void push(std::uint8_t symbol)
    {
        high = ((high << 5) | (low >> (5 * (kHalf - 1)))) & kHalfMask;
        low = ((low << 5) | symbol) & kHalfMask;
    }
};

// Calls found(window, end) for every window [end - kSharedSymbols, end) of
// symbols[begin, end).
template<typename Found>
void eachWindow(const std::uint8_t *symbols, std::size_t begin, std::size_t end, Found &&found)
{
    Window window;
    for (std::size_t j = begin; j < end; ++j) {
        window.push(symbols[j]);
        if (j + 1 - begin >= kSharedSymbols)
            found(window, j + 1);
    }
}

const std::uint8_t *bytesOf(const std::string &text)
{
    return reinterpret_cast<const std::uint8_t *>(text.data());
}

// A window's hash, well spread in its top bits.
std::uint64_t hashOf(const Window &w)
{
    return ((w.high * 0x9E3779B97F4A7C15ULL) ^ (w.low * 0xC2B2AE3D27D4EB4FULL) ^ (w.low >> 29))
           * 0x94D049BB133111EBULL;
}

// Every window of a set of texts once, in buckets by the top bits of their
// hashes, about one window a bucket: a window of a corpus is looked for in
// its bucket alone, and compared whole, so that no two windows are ever
// taken for one another. A corpus is read a stretch of positions at a time,
// the buckets of all of them asked of the memory first, so that the
// processor waits for many at once rather than one after another.
class WindowSet
{
public:
    explicit WindowSet(const std::vector<std::string> &texts)
    {
        std::vector<Window> all;
        for (const std::string &text : texts)
            eachWindow(bytesOf(text), 0, text.size(),
                       [&](const Window &w, std::size_t) { all.push_back(w); });
        int bits = 4;
        while ((std::size_t{1} << bits) < all.size() && bits < 32)
            ++bits;
        m_shift = 64 - bits;
        // Placed by bucket, then each bucket's copies of a window dropped.
        std::vector<std::uint32_t> first((std::size_t{1} << bits) + 1, 0);
        for (const Window &w : all)
            ++first[(hashOf(w) >> m_shift) + 1];
        for (std::size_t b = 1; b < first.size(); ++b)
            first[b] += first[b - 1];
        std::vector<Window> placed(all.size());
        {
            std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
            for (const Window &w : all)
                placed[next[hashOf(w) >> m_shift]++] = w;
        }
        m_first.assign(first.size(), 0);
        m_windows.reserve(placed.size());
        for (std::size_t b = 0; b + 1 < first.size(); ++b) {
            const std::size_t bucketStart = m_windows.size();
            for (std::uint32_t i = first[b]; i < first[b + 1]; ++i)
                if (std::find(m_windows.begin() + static_cast<std::ptrdiff_t>(bucketStart),
                              m_windows.end(), placed[i])
                    == m_windows.end())
                    m_windows.push_back(placed[i]);
            m_first[b + 1] = static_cast<std::uint32_t>(m_windows.size());
        }
    }

    bool empty() const { return m_windows.empty(); }

    // The stretches of symbols[begin, end) that share kSharedSymbols
    // symbols or more with a text of the set, added to `stretches` in
    // order, overlapping ones joined.
    void shared(const std::uint8_t *symbols, std::size_t begin, std::size_t end,
                std::vector<TrainingText::Stretch> &stretches) const
    {
        constexpr std::size_t kAhead = 64;
        std::array<Window, kAhead> windows;
        std::array<std::size_t, kAhead> buckets;
        Window window;
        std::size_t j = begin;
        // The first window ends kSharedSymbols symbols into the run.
        for (; j < end && j + 1 - begin < kSharedSymbols; ++j)
            window.push(symbols[j]);
        while (j < end) {
            const std::size_t first = j;
            std::size_t count = 0;
            for (; j < end && count < kAhead; ++j, ++count) {
                window.push(symbols[j]);
                windows[count] = window;
                buckets[count] = hashOf(window) >> m_shift;
                __builtin_prefetch(&m_first[buckets[count]]);
            }
            for (std::size_t i = 0; i < count; ++i) {
                if (!inBucket(windows[i], buckets[i]))
                    continue;
                const std::size_t at = first + i + 1;
                const std::size_t from = at - kSharedSymbols;
                if (!stretches.empty() && from <= stretches.back().end)
                    stretches.back().end = at;
                else
                    stretches.push_back({from, at});
            }
        }
    }

private:
    bool inBucket(const Window &w, std::size_t bucket) const
    {
        for (std::uint32_t i = m_first[bucket]; i < m_first[bucket + 1]; ++i)
            if (m_windows[i] == w)
                return true;
        return false;
    }

    std::vector<Window> m_windows; // by bucket
    std::vector<std::uint32_t> m_first; // each bucket's first window, and the end
    int m_shift = 60;
};

} // namespace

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
        if (std::string text = asInARun(key); text.size() >= kSharedSymbols)
            texts.push_back(std::move(text));
    const WindowSet windows(texts);
    if (windows.empty())
        return copies;
    for (const Stretch &run : m_corpus)
        windows.shared(m_symbols.data(), run.begin, run.end, copies);
    return copies;
}

std::unordered_map<std::string, std::vector<std::string>> TrainingText::holders() const
{
    std::vector<std::string> keys, texts;
    for (const auto &[key, times] : m_scorable)
        keys.push_back(key);
    const std::size_t scorable = keys.size();
    for (const std::string &key : m_heldOut)
        if (!m_scorable.contains(key))
            keys.push_back(key);
    for (const std::string &key : keys)
        texts.push_back(asInARun(key));
    std::vector<std::vector<std::uint32_t>> of(keys.size());

    // Texts of kSharedSymbols or more: every window of every text with the
    // text it comes from; equal windows of two texts make each the other's
    // holder, when the other has counts.
    struct Owned
    {
        Window window;
        std::uint32_t text;
        bool operator<(const Owned &other) const
        {
            return std::tie(window, text) < std::tie(other.window, other.text);
        }
    };
    std::vector<Owned> owned;
    for (std::size_t t = 0; t < texts.size(); ++t)
        eachWindow(bytesOf(texts[t]), 0, texts[t].size(), [&](const Window &w, std::size_t) {
            owned.push_back({w, static_cast<std::uint32_t>(t)});
        });
    std::sort(owned.begin(), owned.end());
    std::vector<std::uint32_t> sharing;
    for (std::size_t i = 0; i < owned.size();) {
        std::size_t j = i;
        sharing.clear();
        for (; j < owned.size() && owned[j].window == owned[i].window; ++j)
            if (sharing.empty() || sharing.back() != owned[j].text)
                sharing.push_back(owned[j].text);
        for (const std::uint32_t a : sharing)
            for (const std::uint32_t b : sharing)
                if (a != b && b < scorable)
                    of[a].push_back(b);
        i = j;
    }

    // A shorter text holds no window: the scorable texts that hold it
    // whole.
    std::vector<std::string> shortTexts;
    std::vector<std::uint32_t> shortIndex;
    for (std::size_t t = 0; t < texts.size(); ++t)
        if (!texts[t].empty() && texts[t].size() < kSharedSymbols) {
            shortTexts.push_back(texts[t]);
            shortIndex.push_back(static_cast<std::uint32_t>(t));
        }
    if (!shortTexts.empty()) {
        const TextFinder finder(shortTexts);
        for (std::size_t u = 0; u < scorable; ++u)
            finder.find(bytesOf(texts[u]), 0, texts[u].size(), [&](std::uint32_t s, std::size_t) {
                if (shortIndex[s] != u)
                    of[shortIndex[s]].push_back(static_cast<std::uint32_t>(u));
            });
    }

    std::unordered_map<std::string, std::vector<std::string>> holders;
    for (std::size_t t = 0; t < keys.size(); ++t) {
        std::sort(of[t].begin(), of[t].end());
        of[t].erase(std::unique(of[t].begin(), of[t].end()), of[t].end());
        if (of[t].empty())
            continue;
        std::vector<std::string> &list = holders[keys[t]];
        for (const std::uint32_t h : of[t])
            list.push_back(keys[h]);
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
