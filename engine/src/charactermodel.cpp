#include "velmora/charactermodel.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr std::uint8_t kBreak = TrainingText::kBreak;
constexpr int kSymbolBits = 5;

// The bits set in `mask`, counted in a few operations (std::popcount calls
// a library function on processors it may not assume have the instruction).
constexpr unsigned bitCount(std::uint32_t mask)
{
    mask = mask - ((mask >> 1) & 0x55555555U);
    mask = (mask & 0x33333333U) + ((mask >> 2) & 0x33333333U);
    return (((mask + (mask >> 4)) & 0x0F0F0F0FU) * 0x01010101U) >> 24;
}

// The bits of `mask` below bit `symbol`: where that symbol's item stands
// among a node's.
unsigned below(std::uint32_t mask, unsigned symbol)
{
    return bitCount(mask & ((std::uint32_t{1} << symbol) - 1));
}

// Kneser-Ney's discounts for a count of 1, 2 and 3 or more, chosen on
// held-out passages (bench/model_choice). They are fixed rather than
// estimated from the counts so that a model with a text's counts taken out
// is exactly the model that never saw it.
constexpr double kDiscount1 = 0.75;
constexpr double kDiscount2 = 1.2;
constexpr double kDiscount3 = 1.6;

double discount(std::uint32_t count)
{
    if (count == 0)
        return 0;
    if (count == 1)
        return kDiscount1;
    if (count == 2)
        return kDiscount2;
    return kDiscount3;
}

// The distinct keys of one depth, in order, with their counts. A key holds
// the context nearest symbol first, then the symbol that followed it.
struct Level
{
    std::vector<std::uint64_t> keys;
    std::vector<std::uint32_t> counts;
};

// Sorts by the low `bits` bits in three passes of a counting sort.
void radixSort(std::vector<std::uint64_t> &keys, int bits)
{
    const int digit = (bits + 2) / 3;
    const std::size_t buckets = std::size_t{1} << digit;
    std::vector<std::uint64_t> other(keys.size());
    std::vector<std::size_t> offsets(buckets);
    for (int shift = 0; shift < bits; shift += digit) {
        std::fill(offsets.begin(), offsets.end(), 0);
        for (std::uint64_t key : keys)
            ++offsets[(key >> shift) & (buckets - 1)];
        std::size_t sum = 0;
        for (std::size_t &offset : offsets) {
            const std::size_t count = offset;
            offset = sum;
            sum += count;
        }
        for (std::uint64_t key : keys)
            other[offsets[(key >> shift) & (buckets - 1)]++] = key;
        keys.swap(other);
    }
}

Level countLevel(const std::vector<std::uint8_t> &symbols, int depth)
{
    const int bits = kSymbolBits * (depth + 1);
    Level level;
    const auto forEachKey = [&](auto &&use) {
        int run = 0; // symbols of the current run before i
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            if (symbols[i] == kBreak) {
                run = 0;
                continue;
            }
            if (run >= depth) {
                std::uint64_t key = 0;
                for (int d = 1; d <= depth; ++d)
                    key = (key << kSymbolBits) | symbols[i - static_cast<std::size_t>(d)];
                use((key << kSymbolBits) | symbols[i]);
            }
            ++run;
        }
    };
    if (bits <= 20) {
        std::vector<std::uint32_t> dense(std::size_t{1} << bits, 0);
        forEachKey([&](std::uint64_t key) { ++dense[key]; });
        for (std::size_t key = 0; key < dense.size(); ++key) {
            if (dense[key] > 0) {
                level.keys.push_back(key);
                level.counts.push_back(dense[key]);
            }
        }
        return level;
    }
    std::vector<std::uint64_t> all;
    all.reserve(symbols.size());
    forEachKey([&](std::uint64_t key) { all.push_back(key); });
    radixSort(all, bits);
    for (std::size_t i = 0; i < all.size();) {
        std::size_t j = i + 1;
        while (j < all.size() && all[j] == all[i])
            ++j;
        level.keys.push_back(all[i]);
        level.counts.push_back(static_cast<std::uint32_t>(j - i));
        i = j;
    }
    return level;
}

// A small open-addressed table of 32-bit keys: each key gets a slot of its
// own, for arrays beside it to keep what belongs to the key.
class SlotTable
{
public:
    // Room for `keys` keys at most half full.
    explicit SlotTable(std::size_t keys)
    {
        while ((std::size_t{1} << m_bits) < 2 * keys)
            ++m_bits;
        m_keys.assign(capacity(), kEmpty);
    }
    std::size_t capacity() const { return std::size_t{1} << m_bits; }
    // The slot of `key`, taken for it the first time.
    std::size_t slot(std::uint32_t key)
    {
        const std::size_t mask = capacity() - 1;
        std::size_t at = (key * 2654435761U) >> (32 - m_bits);
        while (m_keys[at] != key && m_keys[at] != kEmpty)
            at = (at + 1) & mask;
        m_keys[at] = key;
        return at;
    }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    int m_bits = 4;
    std::vector<std::uint32_t> m_keys;
};

} // namespace

class CharacterModel::Builder
{
public:
    static void build(CharacterModel &model, const std::vector<std::uint8_t> &symbols,
                      const std::function<void(double)> &progress)
    {
        std::vector<std::uint64_t> parentKeys; // contexts of the depth above
        std::size_t parentBase = 0; // index of its first node
        for (int depth = 0; depth <= kModelOrder; ++depth) {
            Level level = countLevel(symbols, depth);
            if (level.keys.empty())
                break;
            std::vector<std::uint64_t> contexts;
            const std::size_t base = model.m_nodes.size();
            std::size_t parent = 0;
            for (std::size_t i = 0; i < level.keys.size(); ++i) {
                const std::uint64_t context = level.keys[i] >> kSymbolBits;
                if (contexts.empty() || contexts.back() != context) {
                    contexts.push_back(context);
                    Node node;
                    node.firstFollower = static_cast<std::uint32_t>(model.m_followers.size());
                    model.m_nodes.push_back(node);
                    if (depth > 0) {
                        // Contexts and their parents run in the same order.
                        while (parentKeys[parent] != context >> kSymbolBits)
                            ++parent;
                        Node &p = model.m_nodes[parentBase + parent];
                        if (p.childMask == 0)
                            p.firstChild = static_cast<std::uint32_t>(model.m_nodes.size() - 1);
                        p.childMask |= std::uint32_t{1} << (context & 31);
                    }
                }
                const auto symbol = static_cast<std::uint8_t>(level.keys[i] & 31);
                model.m_followers.push_back({level.counts[i], symbol, 0});
                model.m_nodes.back().followerMask |= std::uint32_t{1} << symbol;
                if (depth > 0) {
                    const Node &p = model.m_nodes[parentBase + parent];
                    ++model.m_followers[p.firstFollower + below(p.followerMask, symbol)]
                              .continuation;
                }
            }
            parentKeys.swap(contexts);
            parentBase = base;
            if (progress)
                progress(static_cast<double>(depth + 1) / (kModelOrder + 1));
        }
    }
};

CharacterModel CharacterModel::train(const TrainingText &text, Smoothing smoothing,
                                     const std::function<void(double)> &progress)
{
    CharacterModel model;
    model.m_smoothing = smoothing;
    model.m_letters = text.letters();
    // The texts it may score and knows of, each with the other scorable
    // texts that share a run of kSharedSymbols with it or hold it.
    for (const auto &[key, times] : text.scorable()) {
        model.m_known.emplace(key, static_cast<std::uint32_t>(model.m_texts.size()));
        model.m_texts.push_back({asInARun(key), static_cast<std::uint32_t>(times), {}});
    }
    model.m_scorableTexts = model.m_texts.size();
    for (const std::string &key : text.heldOut()) {
        if (model.m_known.emplace(key, static_cast<std::uint32_t>(model.m_texts.size())).second)
            model.m_texts.push_back({asInARun(key), 0, {}});
    }
    for (const auto &[key, holders] : text.holders()) {
        Known &known = model.m_texts[model.m_known.at(key)];
        for (const std::string &holder : holders)
            known.holders.push_back(model.m_known.at(holder));
        std::sort(known.holders.begin(), known.holders.end());
    }
    // The stretches of the corpus shared with a text it may score are not
    // learnt from, so that taking the counts of that text and of those
    // sharing with it out when it is scored leaves no run of it.
    const std::vector<TrainingText::Stretch> copies = text.scorableCopies();
    if (copies.empty()) {
        Builder::build(model, text.symbols(), progress);
    } else {
        const std::vector<std::uint8_t> kept = text.symbolsWithout(copies);
        model.m_letters = std::count_if(kept.begin(), kept.end(),
                                        [](std::uint8_t s) { return s != kBreak; });
        Builder::build(model, kept, progress);
    }
    model.m_nodes.shrink_to_fit();
    model.m_followers.shrink_to_fit();
    if (smoothing == Smoothing::KneserNey)
        model.prepareShortContexts();
    return model;
}

int CharacterModel::walk(const std::uint8_t *end, int length, Found &found) const
{
    if (m_nodes.empty())
        return -1;
    found[0] = 0;
    int depth = 0;
    while (depth < length) {
        const Node &node = m_nodes[found[depth]];
        const unsigned symbol = end[-(depth + 1)];
        if (((node.childMask >> symbol) & 1) == 0)
            break;
        found[++depth] = node.firstChild + below(node.childMask, symbol);
    }
    return depth;
}

std::int64_t CharacterModel::followerOf(const Node &node, unsigned symbol) const
{
    if (((node.followerMask >> symbol) & 1) == 0)
        return -1;
    return node.firstFollower + below(node.followerMask, symbol);
}

void CharacterModel::kneserNeyLevel(KneserNeyState &state, const Node &node, bool top,
                                    std::int32_t head, const std::vector<Removed> &removed) const
{
    // Each level scales all 25 by its back-off weight and adds to the few
    // symbols it saw, so only those are touched.
    std::array<std::uint8_t, kAlphabetSize> symbols;
    std::array<std::uint32_t, kAlphabetSize> values;
    const auto seen = static_cast<std::size_t>(bitCount(node.followerMask));
    for (std::size_t f = 0; f < seen; ++f) {
        const Follower &follower = m_followers[node.firstFollower + f];
        symbols[f] = follower.symbol;
        values[f] = top ? follower.count : follower.continuation;
    }
    for (std::int32_t r = head; r >= 0; r = removed[static_cast<std::size_t>(r)].next) {
        const Removed &item = removed[static_cast<std::size_t>(r)];
        values[below(node.followerMask, item.symbol)] -= top ? item.count : item.continuation;
    }
    std::uint64_t total = 0;
    double kept = 0;
    for (std::size_t f = 0; f < seen; ++f) {
        total += values[f];
        kept += discount(values[f]);
    }
    if (total == 0)
        return;
    const double n = static_cast<double>(total);
    state.scale *= kept / n;
    for (std::size_t f = 0; f < seen; ++f)
        if (values[f] > 0)
            state.q[symbols[f]] += (values[f] - discount(values[f])) / n / state.scale;
}

void CharacterModel::prepareShortContexts()
{
    // The nodes run depth by depth, so a node's parent is ready before it.
    std::size_t readyNodes = m_nodes.empty() ? 0 : 1;
    for (int depth = 1, first = 1, count = static_cast<int>(readyNodes); depth <= kReadyDepth;
         ++depth) {
        int next = 0;
        for (int i = first - count; i < first; ++i)
            next += bitCount(m_nodes[static_cast<std::size_t>(i)].childMask);
        readyNodes += static_cast<std::size_t>(next);
        first += next;
        count = next;
    }
    m_ready.assign(readyNodes, {});
    if (readyNodes == 0)
        return;
    const std::vector<Removed> none;
    m_ready[0].q.fill(1.0 / kAlphabetSize);
    kneserNeyLevel(m_ready[0], m_nodes[0], false, -1, none);
    for (std::size_t i = 0; i < readyNodes; ++i) {
        const Node &node = m_nodes[i];
        const auto children = static_cast<std::uint32_t>(bitCount(node.childMask));
        for (std::uint32_t c = node.firstChild; c < node.firstChild + children; ++c) {
            if (c >= readyNodes)
                break;
            m_ready[c] = m_ready[i];
            kneserNeyLevel(m_ready[c], m_nodes[c], false, -1, none);
        }
    }
}

void CharacterModel::distribution(const Found &found, int depth, int contextLength,
                                  const RemovedHeads &heads, int touched,
                                  const std::vector<Removed> &removed, SymbolProbabilities &p) const
{
    constexpr auto kSize = kAlphabetSize;
    std::array<std::uint32_t, kSize> counts;
    if (m_smoothing == Smoothing::KneserNey) {
        // The short contexts' levels come ready down to the first one this
        // text took something out of the continuation counts of.
        int d = 0;
        KneserNeyState state;
        const int ready = std::min({depth, kReadyDepth, contextLength - 1, touched - 1});
        if (ready >= 0 && found[static_cast<std::size_t>(ready)] < m_ready.size()) {
            state = m_ready[found[static_cast<std::size_t>(ready)]];
            d = ready + 1;
        } else {
            state.q.fill(1.0 / kSize);
        }
        for (; d <= depth; ++d)
            kneserNeyLevel(state, m_nodes[found[static_cast<std::size_t>(d)]], d == contextLength,
                           heads[static_cast<std::size_t>(d)], removed);
        for (std::size_t w = 0; w < kSize; ++w)
            p[w] = state.scale * state.q[w];
        return;
    }

    // PPM: from the longest context down, each gives the symbols it saw and
    // not a longer one, and escapes to the next for the rest.
    p.fill(0);
    std::array<bool, kSize> excluded{};
    std::size_t remaining = kSize;
    double mass = 1;
    for (int d = depth; d >= 0 && remaining > 0; --d) {
        const Node &node = m_nodes[found[d]];
        counts.fill(0);
        const auto followers = static_cast<std::uint32_t>(bitCount(node.followerMask));
        for (std::uint32_t f = node.firstFollower; f < node.firstFollower + followers; ++f) {
            const Follower &follower = m_followers[f];
            if (!excluded[follower.symbol])
                counts[follower.symbol] = follower.count;
        }
        for (std::int32_t r = heads[d]; r >= 0; r = removed[r].next)
            if (!excluded[removed[r].symbol])
                counts[removed[r].symbol] -= removed[r].count;
        std::uint64_t total = 0;
        std::size_t seen = 0;
        for (std::uint32_t c : counts) {
            total += c;
            seen += c > 0;
        }
        if (total == 0)
            continue;
        const double n = static_cast<double>(total);
        if (seen == remaining) {
            // Nothing left to escape to.
            for (std::size_t w = 0; w < kSize; ++w)
                if (counts[w] > 0)
                    p[w] = mass * counts[w] / n;
            return;
        }
        for (std::size_t w = 0; w < kSize; ++w) {
            if (counts[w] > 0) {
                p[w] = mass * (2.0 * counts[w] - 1) / (2 * n);
                excluded[w] = true;
            }
        }
        mass *= static_cast<double>(seen) / (2 * n);
        remaining -= seen;
    }
    for (std::size_t w = 0; w < kSize; ++w)
        if (!excluded[w])
            p[w] = mass / static_cast<double>(remaining);
}

SymbolProbabilities CharacterModel::probabilities(std::u32string_view before) const
{
    const std::string indices = symbolIndices(before);
    int length = 0;
    while (length < kModelOrder && length < static_cast<int>(indices.size())
           && static_cast<std::uint8_t>(
                      indices[indices.size() - 1 - static_cast<std::size_t>(length)])
                      != kBreak)
        ++length;
    SymbolProbabilities p;
    p.fill(1.0 / kAlphabetSize);
    Found found{};
    const auto *end = reinterpret_cast<const std::uint8_t *>(indices.data() + indices.size());
    const int depth = walk(end, length, found);
    if (depth < 0)
        return p;
    RemovedHeads none;
    none.fill(-1);
    distribution(found, depth, length, none, kModelOrder + 1, {}, p);
    return p;
}

int CharacterModel::rankOf(const SymbolProbabilities &p, std::size_t symbol)
{
    // Counted without branches, which the processor cannot foresee here.
    const double own = p[symbol];
    int rank = 1;
    for (std::size_t w = 0; w < p.size(); ++w)
        rank += static_cast<int>(p[w] > own) | static_cast<int>(w < symbol && p[w] == own);
    return rank;
}

void CharacterModel::walkAll(Walk &walk) const
{
    const std::uint8_t *symbols = walk.symbols;
    const std::size_t size = walk.size;
    // The context length before each symbol.
    walk.lengths.assign(size, 0);
    std::vector<int> &lengths = walk.lengths;
    for (std::size_t i = 1; i < size; ++i)
        if (symbols[i - 1] != kBreak)
            lengths[i] = std::min(lengths[i - 1] + 1, kModelOrder);

    // Every position's contexts. The walks go down one depth at a time for
    // all positions at once, so that the processor fetches the nodes of many
    // positions together rather than one after another.
    walk.found.resize(size);
    walk.depths.assign(size, -1);
    std::vector<Found> &found = walk.found;
    std::vector<int> &depths = walk.depths;
    if (!m_nodes.empty()) {
        for (std::size_t i = 0; i < size; ++i) {
            if (symbols[i] != kBreak) {
                found[i][0] = 0;
                depths[i] = 0;
            }
        }
        for (int d = 0; d < kModelOrder; ++d) {
            for (std::size_t i = 0; i < size; ++i) {
                if (depths[i] != d || d >= lengths[i])
                    continue;
                const Node &node = m_nodes[found[i][static_cast<std::size_t>(d)]];
                const unsigned symbol = symbols[i - static_cast<std::size_t>(d) - 1];
                if (((node.childMask >> symbol) & 1) == 0)
                    continue;
                found[i][static_cast<std::size_t>(d) + 1]
                        = node.firstChild + below(node.childMask, symbol);
                depths[i] = d + 1;
            }
        }
    }
    walk.contexts = 0;
    for (std::size_t i = 0; i < size; ++i) {
        walk.contexts += static_cast<std::size_t>(depths[i] + 1);
        // The followers of the contexts longer than those kept ready are
        // wanted next.
        for (int d = kReadyDepth + 1; d <= depths[i]; ++d)
            __builtin_prefetch(
                    &m_followers[m_nodes[found[i][static_cast<std::size_t>(d)]].firstFollower]);
    }
}

std::vector<ScoredSymbol> CharacterModel::score(std::u32string_view text) const
{
    const std::string key = symbolIndices(text);
    const auto *symbols = reinterpret_cast<const std::uint8_t *>(key.data());
    const std::size_t size = key.size();
    std::vector<ScoredSymbol> scored(size);

    // The text, then the scorable texts that hold it: all of their counts
    // are taken out. A text the training did not name is scored as it
    // stands.
    const auto known = m_nodes.empty() ? m_known.end() : m_known.find(key);
    const std::vector<std::uint32_t> none;
    const std::vector<std::uint32_t> &holders
            = known == m_known.end() ? none : m_texts[known->second].holders;
    Walk own;
    own.symbols = symbols;
    own.size = size;
    own.times = known == m_known.end() ? 0 : m_texts[known->second].times;
    walkAll(own);
    std::vector<Walk> others(holders.size());
    for (std::size_t h = 0; h < holders.size(); ++h) {
        const Known &other = m_texts[holders[h]];
        others[h].symbols = reinterpret_cast<const std::uint8_t *>(other.symbols.data());
        others[h].size = other.symbols.size();
        others[h].times = other.times;
        walkAll(others[h]);
    }
    const auto eachWalk = [&](auto &&use) {
        use(own);
        for (Walk &walk : others)
            use(walk);
    };

    // What the texts left out added to each of their contexts, to take out
    // again. Each (context, symbol) is found by its follower, each context
    // by its node, through small open-addressed tables; per position and
    // depth, the item and the node's slot.
    std::vector<Removed> removed;
    std::vector<std::int32_t> nodeHead;
    std::vector<char> nodeTouched;
    if (own.times > 0 || !others.empty()) {
        std::size_t contexts = 0;
        eachWalk([&](const Walk &walk) { contexts += walk.contexts; });
        SlotTable nodes(contexts), items(contexts);
        nodeHead.assign(nodes.capacity(), -1);
        std::vector<std::int32_t> itemOfSlot(items.capacity(), -1);
        eachWalk([&](Walk &walk) {
            const std::uint8_t *const text = walk.symbols;
            const std::size_t length = walk.size;
            const std::uint32_t times = walk.times;
            walk.slotAt.resize(length);
            if (times > 0)
                walk.itemAt.resize(length);
            const Found *const found = walk.found.data();
            const int *const depths = walk.depths.data();
            Found *const slotAt = walk.slotAt.data();
            Found *const itemAt = walk.itemAt.data();
            for (std::size_t i = 0; i < length; ++i) {
                // Contexts per position: one more than its depth.
                const auto levels = static_cast<std::size_t>(depths[i] + 1);
                for (std::size_t d = 0; d < levels; ++d) {
                    const std::uint32_t node = found[i][d];
                    const std::size_t nodeSlot = nodes.slot(node);
                    slotAt[i][d] = static_cast<std::uint32_t>(nodeSlot);
                    if (times == 0)
                        continue;
                    // Every context of a text trained on has its symbols.
                    const auto follower
                            = static_cast<std::uint32_t>(followerOf(m_nodes[node], text[i]));
                    __builtin_prefetch(&m_followers[follower]);
                    std::int32_t &item = itemOfSlot[items.slot(follower)];
                    if (item < 0) {
                        removed.push_back({0, nodeHead[nodeSlot], text[i], 0, false});
                        item = static_cast<std::int32_t>(removed.size() - 1);
                        nodeHead[nodeSlot] = item;
                    }
                    removed[static_cast<std::size_t>(item)].count += times;
                    itemAt[i][d] = static_cast<std::uint32_t>(item);
                }
            }
        });
        // A longer context that only these texts had followed by a symbol no
        // longer counts towards the shorter context's continuation.
        eachWalk([&](const Walk &walk) {
            if (walk.times == 0)
                return;
            for (std::size_t i = 0; i < walk.size; ++i) {
                const auto levels = static_cast<std::size_t>(walk.depths[i] + 1);
                for (std::size_t d = 1; d < levels; ++d) {
                    Removed &item = removed[walk.itemAt[i][d]];
                    if (item.checked)
                        continue;
                    item.checked = true;
                    const auto follower = followerOf(m_nodes[walk.found[i][d]], walk.symbols[i]);
                    if (m_followers[static_cast<std::size_t>(follower)].count == item.count)
                        ++removed[walk.itemAt[i][d - 1]].continuation;
                }
            }
        });
        // The contexts whose continuation counts changed.
        nodeTouched.assign(nodes.capacity(), 0);
        eachWalk([&](const Walk &walk) {
            if (walk.times == 0)
                return;
            for (std::size_t i = 0; i < walk.size; ++i) {
                const auto levels = static_cast<std::size_t>(walk.depths[i] + 1);
                for (std::size_t d = 0; d < levels; ++d)
                    if (removed[walk.itemAt[i][d]].continuation > 0)
                        nodeTouched[walk.slotAt[i][d]] = 1;
            }
        });
    }

    const int *const lengths = own.lengths.data();
    const Found *const found = own.found.data();
    const int *const depths = own.depths.data();
    const Found *const slotAt = own.slotAt.data();
    SymbolProbabilities p;
    RemovedHeads heads;
    heads.fill(-1);
    for (std::size_t i = 0; i < size; ++i) {
        if (symbols[i] == kBreak)
            continue;
        if (depths[i] < 0) {
            p.fill(1.0 / kAlphabetSize);
        } else {
            int touched = kModelOrder + 1;
            if (!removed.empty()) {
                for (std::size_t d = 0; d <= static_cast<std::size_t>(depths[i]); ++d) {
                    heads[d] = nodeHead[slotAt[i][d]];
                    if (nodeTouched[slotAt[i][d]] && touched > static_cast<int>(d))
                        touched = static_cast<int>(d);
                }
            }
            distribution(found[i], depths[i], lengths[i], heads, touched, removed, p);
        }
        scored[i].rank = rankOf(p, symbols[i]);
        scored[i].bits = -std::log2(p[symbols[i]]);
    }
    return scored;
}

} // namespace velmora
