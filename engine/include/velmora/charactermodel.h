#pragma once

#include "velmora/alphabet.h"
#include "velmora/trainingtext.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

// The longest context the model looks at, in symbols.
inline constexpr int kModelOrder = 6;

// A model trained on fewer symbols than this has read little: its figures
// say more about the model than about the language, and it says so.
inline constexpr std::int64_t kFewTrainingLetters = 100'000;

// How counts become probabilities.
enum class Smoothing {
    // Interpolated Kneser-Ney with three fixed discounts (for counts of 1,
    // 2 and 3 or more): the longest context's counts, below it the numbers
    // of distinct symbols seen before each context, down to the uniform
    // distribution.
    KneserNey,
    // Prediction by partial matching, method D, with exclusion: the longest
    // context seen, escaping to shorter ones for the symbols it has not
    // seen, down to the uniform distribution over those left.
    PpmExclusion,
};

using SymbolProbabilities = std::array<double, kAlphabetSize>;

// What the model made of one symbol of a text.
struct ScoredSymbol
{
    int rank = 0; // 1..25: where the true symbol stands among all 25 by probability
    double bits = 0; // -log2 of its probability
};

// A variable-order character model over the 25 symbols of the alphabet,
// counted from a TrainingText. It never changes once trained, so any number
// of threads may read it at once.
//
// The counts of every context of up to kModelOrder symbols, read backwards
// from the symbol predicted, are kept in a tree: the children of a context
// are the contexts one symbol longer to the left, so one walk from the root
// reaches every context of a position. Every node keeps, per symbol that
// followed it, how often it did and, for Kneser-Ney, after how many
// distinct longer contexts.
class CharacterModel
{
public:
    // An untrained model: every symbol 1/25.
    CharacterModel() = default;

    // `progress` hears the share done, 0..1, a few times.
    static CharacterModel train(const TrainingText &text,
                                Smoothing smoothing = Smoothing::KneserNey,
                                const std::function<void(double)> &progress = {});

    Smoothing smoothing() const { return m_smoothing; }
    // Symbols (letters and spaces) it was trained on: those of the
    // training text less the copies of scorable texts cut from the corpus.
    std::int64_t trainingLetters() const { return m_letters; }

    // The probabilities of the 25 symbols after `before` (its last
    // kModelOrder symbols; a character outside the alphabet ends the
    // context there). They sum to 1.
    SymbolProbabilities probabilities(std::u32string_view before) const;

    // Every symbol of `text` given the symbols before it, as if the model
    // had never seen a run of kSharedSymbols of its symbols, when the
    // training named it, as a scorable or a held-out text: the stretches of
    // the corpus it shares were cut out before training, and here the
    // counts of every scorable text that shares such a run with it are
    // taken out first: its own, when it is one, and those of every other
    // scorable text around it, inside it or overlapping it (for a text
    // shorter than the run, every scorable text that holds it whole). A
    // text that shares a stretch with another is thus scored by the model
    // trained on neither. Taking out only the shared stretch of the other
    // text would leave the other text's contexts around that stretch,
    // which reach into it; leaving the whole text out is exact and simple.
    // A text the training did not name is scored by the whole model. A
    // character outside the alphabet scores rank 0 and bits 0 and starts
    // the context anew.
    std::vector<ScoredSymbol> score(std::u32string_view text) const;

    // The rank of `symbol` among `p`: 1 + the symbols more probable, and of
    // those as probable the ones before it in the alphabet.
    static int rankOf(const SymbolProbabilities &p, std::size_t symbol);

private:
    // The symbols a node has, as bits of a mask: its children and
    // followers run in the order of their symbols, so the one of symbol s
    // is the first plus the bits below s.
    struct Node
    {
        std::uint32_t firstFollower = 0;
        std::uint32_t firstChild = 0;
        std::uint32_t followerMask = 0; // the symbols that followed the context
        std::uint32_t childMask = 0; // the farthest symbols of its children
    };
    struct Follower
    {
        std::uint32_t count = 0;
        std::uint8_t symbol = 0;
        std::uint8_t continuation = 0; // distinct longer contexts it followed
    };
    // What a left-out text added to one symbol after one context: its
    // count and its share of the continuation count. The items of one
    // context are linked through `next`.
    struct Removed
    {
        std::uint32_t count = 0;
        std::int32_t next = -1;
        std::uint8_t symbol = 0;
        std::uint8_t continuation = 0;
        bool checked = false;
    };
    using Found = std::array<std::uint32_t, kModelOrder + 1>;
    // A text walked through the tree: per position, the context length
    // before it, the nodes of its contexts and how deep they go (-1 at a
    // break); with what score() takes out for it, per position and depth,
    // its removed item and its node's slot.
    struct Walk
    {
        const std::uint8_t *symbols = nullptr;
        std::size_t size = 0;
        std::vector<int> lengths;
        std::vector<Found> found;
        std::vector<int> depths;
        std::size_t contexts = 0;
        std::uint32_t times = 0; // how often its counts are taken out
        std::vector<Found> itemAt;
        std::vector<Found> slotAt;
    };
    // A text the model may be asked to score and was told of: how often it
    // was trained on (0 for a held-out text), and the scorable texts that
    // hold it, by their index in m_texts.
    struct Known
    {
        std::string symbols; // as it lies in a run
        std::uint32_t times = 0;
        std::vector<std::uint32_t> holders;
    };
    // Per depth, the first of the context's removed items, or -1.
    using RemovedHeads = std::array<std::int32_t, kModelOrder + 1>;
    // Kneser-Ney's distribution while it is built up from the shortest
    // context: p = scale * q.
    struct KneserNeyState
    {
        std::array<double, kAlphabetSize> q;
        double scale = 1;
    };
    // The contexts this short keep their distribution below the full
    // context ready, since every position passes through them.
    static constexpr int kReadyDepth = 3;
    class Builder;

    // Adds one context's level to `state`: its counts when it is the full
    // context (`top`), else its continuation counts, less what `head`
    // lists.
    void kneserNeyLevel(KneserNeyState &state, const Node &node, bool top, std::int32_t head,
                        const std::vector<Removed> &removed) const;
    void prepareShortContexts();

    // The nodes of the contexts of `symbols[end - length .. end)`, nearest
    // first: found[d] is the context of d symbols, up to `found` deep.
    int walk(const std::uint8_t *end, int length, Found &found) const;
    // `touched`: the shortest context whose continuation counts `removed`
    // changes (more than `depth` when none).
    void distribution(const Found &found, int depth, int contextLength, const RemovedHeads &heads,
                      int touched, const std::vector<Removed> &removed,
                      SymbolProbabilities &p) const;
    void walkAll(Walk &walk) const;
    // The index in m_followers of `symbol` after `node`, or -1.
    std::int64_t followerOf(const Node &node, unsigned symbol) const;

    Smoothing m_smoothing = Smoothing::KneserNey;
    std::int64_t m_letters = 0;
    std::vector<Node> m_nodes;
    std::vector<Follower> m_followers;
    std::vector<Known> m_texts; // the scorable texts first, then the held-out ones
    std::size_t m_scorableTexts = 0;
    std::unordered_map<std::string, std::uint32_t> m_known; // m_texts' index by key
    std::vector<KneserNeyState> m_ready; // of the first nodes, up to kReadyDepth deep
};

} // namespace velmora
