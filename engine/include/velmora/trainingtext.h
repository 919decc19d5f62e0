#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

// The text a character model learns from, kept as one byte per symbol: the
// alphabet's index of each symbol (0..24), runs of text separated by a
// break. Texts that may be scored later (the built-in texts, the passages)
// are remembered whole, so that a model can leave a text's own counts out
// when it scores that text; a corpus is not.
class TrainingText
{
public:
    static constexpr std::uint8_t kBreak = 31;

    // A text of the alphabet's symbols that may be scored later. Any other
    // character (such as a closing full stop) ends a run of text.
    void addScorable(std::u32string_view symbols);
    // A piece of a corpus, its own run of text, never scored.
    void addCorpus(std::u32string_view symbols);

    // Every symbol, runs separated by kBreak.
    const std::vector<std::uint8_t> &symbols() const { return m_symbols; }
    // How many symbols (letters and spaces) were added.
    std::int64_t letters() const { return m_letters; }
    // How often each scorable text was added, by its symbols' indices.
    const std::unordered_map<std::string, int> &scorable() const { return m_scorable; }

private:
    void append(std::u32string_view symbols);

    std::vector<std::uint8_t> m_symbols;
    std::int64_t m_letters = 0;
    std::unordered_map<std::string, int> m_scorable;
};

// The alphabet's index of a symbol (0..24), or TrainingText::kBreak for any
// other character.
std::uint8_t symbolIndex(char32_t symbol);

// The indices of a text's symbols; other characters give kBreak.
std::string symbolIndices(std::u32string_view text);

} // namespace velmora
