#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmora {

// The text a character model learns from, kept as one byte per symbol: the
// alphabet's index of each symbol (0..24), runs of text separated by a
// break. Texts that may be scored later (the built-in texts, the passages)
// are remembered whole, so that a model can leave a text's own counts out
// when it scores that text; a corpus is not, but a copy of a scorable text
// found inside it is cut out before training, so that leaving the text's
// own counts out leaves nothing of it. So is a copy of a text held out: one
// that will be scored but is not trained on.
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
    // The stretches of the corpus that repeat a scorable or held-out text
    // (its symbols in a row, breaks where it has other characters),
    // overlapping copies joined, in order.
    std::vector<Stretch> scorableCopies() const;
    // The same for the texts of `keys` (symbolIndices() of each).
    std::vector<Stretch> copiesOf(const std::vector<std::string> &keys) const;
    // Of `keys`, the texts whose holding out changes the model or what it
    // takes out when scoring them: those with a copy in the corpus or
    // inside a scorable text. Any other text scores alike held out or not.
    std::vector<std::string> changedByHoldingOut(const std::vector<std::string> &keys) const;
    // For each scorable or held-out text that lies inside a scorable text
    // other than itself (as it would lie in a run, see asInARun()), by its
    // key: the keys of those texts.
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
