#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A passage shorter than this many letters (spaces not counted) is not
// played: too few letters to say anything about the estimate.
inline constexpr int kMinPassageLetters = 20;

// Text folded to the alphabet, with, for every symbol, the index of the
// input character it came from (a space: the first character of the run it
// stands for).
struct FoldedText
{
    std::u32string symbols;
    std::vector<std::size_t> origins;
};

// Folds text to the 25 symbols of the alphabet. The text must already be
// decomposed with its combining marks removed, so that an accented letter
// arrives as its bare letter. Greek small letters become capitals, final
// sigma becomes Σ, every run of other characters (digits, punctuation,
// letters of other scripts, symbols, white space) becomes one space, and
// spaces at the start and the end are dropped.
FoldedText foldToAlphabet(std::u32string_view text);

// One piece of a folded passage, as long as a game can play.
struct PassagePiece
{
    std::u32string symbols;
    std::size_t start = 0; // index of its first symbol in the folded text
    int letters = 0; // symbols other than the space

    bool playable() const { return letters >= kMinPassageLetters; }
};

// Cuts folded text into consecutive pieces of at most kMaxPassageSymbols
// symbols. A longer text is cut at the last space that lets the piece fit,
// and that space belongs to neither piece; a run of more symbols than fit
// with no space in it is cut where the piece is full. Empty text gives no
// piece. Pieces too short to play are returned too, for the caller to
// report.
std::vector<PassagePiece> cutIntoPieces(std::u32string_view folded);

// Symbols of `text` other than the space.
int countLetters(std::u32string_view text);

} // namespace velmora
