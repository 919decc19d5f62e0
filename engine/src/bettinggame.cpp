/*
 * Runs a game in which the player spreads chips over the alphabet's symbols and each bet is scored
 * by the share its chips gave the letter that came next. addChip(), undo() and clear() change the
 * chips and recompute m_shares at once, so placeBet() can read the share directly. placeBet() then
 * records the bet, updates the figures, uncovers the letter in its mask and clears the chips for
 * the next position. The text functions format the stored numbers with the current regional
 * settings.
 */
#include "velmora/bettinggame.h"

#include "velmora/numberformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmora {

namespace {

std::u32string freshMask()
{
    std::u32string mask;
    for (int pair = 0; pair < kLineWidth; ++pair)
        mask += U" _";
    return mask;
}

// `value` rounded to `decimals` places, with the given separator.
std::u32string fixedText(long double value, int decimals, char32_t separator)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, value);
    std::u32string text;
    for (const char *p = buffer; *p != '\0'; ++p)
        text += *p == '.' ? separator : static_cast<char32_t>(*p);
    // No "-0,0" for a value that rounds to zero.
    if (text.starts_with(U'-') && text.find_first_not_of(U"0", 1) == text.find(separator))
        text.erase(0, 1);
    return text;
}

} // namespace

Shares sharesOf(const Chips &chips)
{
    // Negative counts are taken as zero, here and below, so they cannot shrink the total. Chips of
    // 3 and 1 give parts of 0.75 and 0.25; with no chips every symbol gets the same share.
    std::int64_t total = 0;
    for (std::int32_t c : chips)
        total += std::max<std::int32_t>(c, 0);
    Shares shares{};
    const long double even = 1.0L / static_cast<long double>(kAlphabetSize);
    for (std::size_t i = 0; i < shares.size(); ++i) {
        if (total == 0) {
            shares[i] = even;
            continue;
        }
        const long double part = static_cast<long double>(std::max<std::int32_t>(chips[i], 0))
                                 / static_cast<long double>(total);
        shares[i] = kLeastShare + (1.0L - kEvenPart) * part;
    }
    return shares;
}

BettingFigures bettingFigures(const std::vector<long double> &shares)
{
    BettingFigures figures;
    for (long double b : shares) {
        ++figures.letters;
        figures.bits -= std::log2(b);
    }
    if (figures.letters > 0) {
        const auto n = static_cast<long double>(figures.letters);
        // In logarithms, so that a long game cannot overflow: two shares of 0.5 give 2 bits, an
        // estimate of 1 and, with 25 symbols, a log2Capital of about 7.29.
        figures.log2Capital = n * std::log2(static_cast<long double>(kAlphabetSize)) - figures.bits;
        figures.estimate = figures.bits / n;
    }
    return figures;
}

BettingGame::BettingGame()
{
    m_masks.fill(freshMask());
    m_shares = sharesOf(m_chips);
}

void BettingGame::setRegionalSettings(const RegionalSettings &settings)
{
    m_settings = settings;
}

void BettingGame::reset(const PlayText &text)
{
    m_text = text;
    m_position = 0;
    m_bets.clear();
    m_trueShares.clear();
    m_figures = {};
    m_masks.fill(freshMask());
    clear();
}

bool BettingGame::addChip(std::size_t index)
{
    if (index >= m_chips.size() || finished() || m_chips[index] >= kMaxChipsPerSymbol)
        return false;
    ++m_chips[index];
    m_placed.push_back(index);
    m_shares = sharesOf(m_chips);
    return true;
}

bool BettingGame::undo()
{
    if (m_placed.empty())
        return false;
    // m_placed lists the chips in the order they were added, so its last entry always has a chip
    // to take back.
    --m_chips[m_placed.back()];
    m_placed.pop_back();
    m_shares = sharesOf(m_chips);
    return true;
}

void BettingGame::clear()
{
    m_chips.fill(0);
    m_placed.clear();
    m_shares = sharesOf(m_chips);
}

std::optional<PlacedBet> BettingGame::placeBet()
{
    if (finished())
        return std::nullopt;
    const auto column = static_cast<std::size_t>(m_position % kLineWidth);
    const char32_t letter = m_text.line(m_position / kLineWidth)[column];
    const std::optional<std::size_t> index = letterIndex(letter);
    PlacedBet bet;
    bet.position = m_position;
    bet.letter = letter;
    // The chips and the share must be taken before clear() below resets both.
    bet.chips = m_chips;
    // A text is made of the alphabet's symbols only; were one not, it would
    // get the least share a bet can give, never nothing.
    bet.share = index ? m_shares[*index] : kLeastShare;
    bet.bits = -std::log2(bet.share);
    m_bets.push_back(bet);
    m_trueShares.push_back(bet.share);
    m_figures = bettingFigures(m_trueShares);

    // Each column is a space and an underscore, so column 1 has its underscore at index 3. This
    // must come before m_position moves on.
    m_masks[static_cast<std::size_t>(currentMaskLine())][2 * column + 1] = letter;
    ++m_position;
    clear();
    return bet;
}

int BettingGame::currentMaskLine() const
{
    const int line = m_position / kLineWidth;
    // After the last line is filled the position lies past it, so the last mask stays current.
    return line < kMaskCount ? line : kMaskCount - 1;
}

std::u32string BettingGame::estimateText() const
{
    return formatGeneral(m_figures.estimate, m_settings.decimalSeparator);
}

std::u32string BettingGame::capitalText() const
{
    return fixedText(m_figures.log2Capital, 2, m_settings.decimalSeparator);
}

std::u32string BettingGame::shareText(long double share) const
{
    return fixedText(100.0L * share, 1, m_settings.decimalSeparator);
}

} // namespace velmora
