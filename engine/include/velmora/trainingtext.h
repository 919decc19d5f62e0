#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmora {

// The shortest stretch of symbols that two texts share and that is never
// learnt from by a model that scores one of them: a run this long is no
// longer common words recurring by chance but a quotation.
inline constexpr std::size_t kSharedSymbols = 20;

// The text a character model learns from, kept as one byte per symbol: the
// alphabet's index of each symbol (0..24), runs of text separated by a
// break. Texts that may be scored later (the built-in texts, the passages,
// the record's texts) are remembered whole, so that a model can leave a
// text's own counts out when it scores that text, with the counts of every
// other such text that shares kSharedSymbols symbols in a row with it (or,
// for a shorter text, holds it whole). A corpus is not remembered so: every
// stretch of it that shares kSharedSymbols symbols or more with a text to
// be scored is cut out before training, so that no model holds a run of
// kSharedSymbols symbols of a text it scores. So is a stretch shared with a
// text held out: one that will be scored but is not trained on. Texts are
// compared as the alphabet folds them (case, accents, final sigma).
class TrainingText
{
public:
    static constexpr std::uint8_t kBreak = 31;

    // A text of the alphabet's symbols that may be scored later. Any other
    // character (such as a closing full stop) ends a run of text.
    void addScorable(std::u32string_view symbols);
    // A text that will be scored but is not learnt from (such as a text of
    // the record that is neither built in nor a passage in use): nothing of
    // it is added, and its copies in the corpus are cut out as a scorable
    // text's are.
    void addHeldOut(std::u32string_view symbols);
    // A piece of a corpus, its own run of text, never scored.
    void addCorpus(std::u32string_view symbols);
    // The next piece of the same corpus text, joined to the last piece by
    // a space as the text between them folds to one (a line end).
    void continueCorpus(std::u32string_view symbols);

    // A stretch [begin, end) of symbols().
    struct Stretch
    {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    // The stretches of the corpus that share kSharedSymbols symbols or
    // more in a row with a scorable or held-out text (as it lies in a run,
    // breaks where it has other characters), overlapping ones joined, in
    // order. A text shorter than that is never cut from a corpus: so short
    // a run recurs by chance all through one.
    std::vector<Stretch> scorableCopies() const;
    // The same for the texts of `keys` (symbolIndices() of each).
    std::vector<Stretch> copiesOf(const std::vector<std::string> &keys) const;
    // For each scorable or held-out text, by its key: the keys of the other
    // scorable texts that share kSharedSymbols symbols in a row with it
    // (compared as they lie in a run, see asInARun()), or that hold it
    // whole when it is shorter. Texts that share nothing are left out.
    std::unordered_map<std::string, std::vector<std::string>> holders() const;
    // symbols() with each of `cut` replaced by a break: as if the corpus
    // had never held them.
    std::vector<std::uint8_t> symbolsWithout(const std::vector<Stretch> &cut) const;

    // Every symbol, runs separated by kBreak.
    const std::vector<std::uint8_t> &symbols() const { return m_symbols; }
    // How many symbols (letters and spaces) were added.
    std::int64_t letters() const { return m_letters; }
    // How often each scorable text was added, by its symbols' indices.
    const std::unordered_map<std::string, int> &scorable() const { return m_scorable; }
    // The held-out texts, by their symbols' indices.
    const std::unordered_set<std::string> &heldOut() const { return m_heldOut; }

private:
    // A run of its own: a break before it unless one is there.
    void append(std::u32string_view symbols);
    void appendSymbols(std::u32string_view symbols);

    std::vector<std::uint8_t> m_symbols;
    std::int64_t m_letters = 0;
    std::unordered_map<std::string, int> m_scorable;
    std::unordered_set<std::string> m_heldOut;
    std::vector<Stretch> m_corpus; // where each corpus run lies in m_symbols
};

// The alphabet's index of a symbol (0..24), or TrainingText::kBreak for any
// other character.
std::uint8_t symbolIndex(char32_t symbol);

// The indices of a text's symbols; other characters give kBreak.
std::string symbolIndices(std::u32string_view text);

// The indices of a text as it lies in a run of the training: one break for
// a stretch of other characters, none at its ends. Two texts with the same
// form give the model the same counts.
std::string asInARun(std::string_view indices);

} // namespace velmora
