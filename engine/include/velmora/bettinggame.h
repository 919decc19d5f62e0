#pragma once

#include "velmora/alphabet.h"
#include "velmora/playtext.h"
#include "velmora/textchoice.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// Chips on each symbol of kAlphabet.
using Chips = std::array<std::int32_t, kAlphabetSize>;
// A share of the stake per symbol of kAlphabet; they sum to 1.
using Shares = std::array<long double, kAlphabetSize>;

// The part of every stake spread evenly over all 25 symbols whatever the
// chips say, so that no symbol's share is ever zero and one surprise costs
// at most -log2(kEvenPart / 25) bits rather than the whole capital.
inline constexpr long double kEvenPart = 0.05L;
// The least share a symbol can get: its part of the even spread.
inline constexpr long double kLeastShare = kEvenPart / kAlphabetSize;
// The most chips one symbol takes: more would only let the even part's
// share of a symbol shrink without bound in the display.
inline constexpr std::int32_t kMaxChipsPerSymbol = 99;

// The shares a bet with these chips gives: kEvenPart / 25 to every symbol,
// the rest in proportion to the chips, or evenly when there are none.
// Negative chips count as none.
Shares sharesOf(const Chips &chips);

// One placed bet: the letter at `position` (from 0) of the text, the chips
// put on each symbol and the share the true letter got.
struct PlacedBet
{
    std::int32_t position = 0;
    char32_t letter = 0;
    Chips chips{};
    long double share = 0;
    long double bits = 0; // -log2 share
};

// The running figures of a betting game over the n letters bet so far.
struct BettingFigures
{
    std::int64_t letters = 0;
    long double bits = 0; // sum of -log2 b
    // log2 S_n = n log2 25 + sum log2 b: the capital grown from 1 by bets
    // that pay 25 for 1, kept as its logarithm so that it never overflows.
    long double log2Capital = 0;
    // -(1/n) sum log2 b, bits per letter; 0 before the first letter.
    long double estimate = 0;
};

// The figures of a sequence of the true letters' shares.
BettingFigures bettingFigures(const std::vector<long double> &shares);

// One betting game: the player puts chips on the 25 symbols before each
// letter of the text, then places the bet; the true letter is revealed and
// its share of the stake, paid 25 for 1, is what the capital keeps. A
// window pushes this state to its controls after every call.
class BettingGame
{
public:
    static constexpr int kMaskCount = 4;
    static constexpr int kMaskLength = 2 * kLineWidth;

    BettingGame();

    void setRegionalSettings(const RegionalSettings &settings);
    // Starts a new game on `text`.
    void reset(const PlayText &text);

    // One more chip on symbol `index` of kAlphabet; false (nothing changed)
    // when the index is out of range, the symbol is full or the game is done.
    bool addChip(std::size_t index);
    // Takes back the chip put on last; false when there is none.
    bool undo();
    // Takes back every chip of this letter.
    void clear();
    // Places the bet on the current letter with the chips as they are,
    // reveals the letter and starts the next one with no chips. Nothing
    // (an empty result) once the text is done.
    std::optional<PlacedBet> placeBet();

    const PlayText &text() const { return m_text; }
    std::int32_t position() const { return m_position; }
    bool finished() const { return m_position >= m_text.letters(); }
    const Chips &chips() const { return m_chips; }
    std::int32_t chipCount() const { return static_cast<std::int32_t>(m_placed.size()); }
    // The shares the chips give now.
    const Shares &shares() const { return m_shares; }
    const BettingFigures &figures() const { return m_figures; }
    const std::vector<PlacedBet> &bets() const { return m_bets; }

    // What the windows show: the four lines of the text with the letters
    // bet on so far, the estimate and log2 of the capital in the regional
    // settings' decimal separator.
    const std::u32string &mask(int line) const
    {
        return m_masks.at(static_cast<std::size_t>(line));
    }
    std::u32string estimateText() const;
    std::u32string capitalText() const;
    // A share as a percentage with one decimal, e.g. "4,2" for 0.0423.
    std::u32string shareText(long double share) const;

private:
    int currentMaskLine() const;

    PlayText m_text = PlayText::builtIn(0);
    RegionalSettings m_settings;
    std::int32_t m_position = 0;
    Chips m_chips{};
    Shares m_shares{};
    std::vector<std::size_t> m_placed; // symbols in the order their chips were put
    std::vector<PlacedBet> m_bets;
    std::vector<long double> m_trueShares;
    BettingFigures m_figures;
    std::array<std::u32string, kMaskCount> m_masks;
};

} // namespace velmora
