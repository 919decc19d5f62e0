#include "velmora/passage.h"
#include "velmora/playtext.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr char32_t kCapitalAlpha = U'\u0391';
constexpr char32_t kCapitalOmega = U'\u03A9';
constexpr char32_t kUnassignedCapital = U'\u03A2'; // the gap where a capital final sigma would be
constexpr char32_t kSmallAlpha = U'\u03B1';
constexpr char32_t kSmallOmega = U'\u03C9';
constexpr char32_t kSmallFinalSigma = U'\u03C2';
constexpr char32_t kCapitalSigma = U'\u03A3';
constexpr char32_t kCaseOffset = kSmallAlpha - kCapitalAlpha;

// The capital of the alphabet that `c` stands for, or 0 when it is none.
char32_t alphabetLetter(char32_t c)
{
    if (c >= kCapitalAlpha && c <= kCapitalOmega && c != kUnassignedCapital)
        return c;
    if (c == kSmallFinalSigma)
        return kCapitalSigma;
    if (c >= kSmallAlpha && c <= kSmallOmega)
        return c - kCaseOffset;
    return 0;
}

} // namespace

FoldedText foldToAlphabet(std::u32string_view text)
{
    FoldedText folded;
    bool pendingSpace = false;
    std::size_t spaceOrigin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t letter = alphabetLetter(text[i]);
        if (letter == 0) {
            if (!pendingSpace)
                spaceOrigin = i;
            pendingSpace = true;
            continue;
        }
        // A run of other characters between two letters is one space; at
        // the start it is dropped, and at the end it is never written.
        if (pendingSpace && !folded.symbols.empty()) {
            folded.symbols += U' ';
            folded.origins.push_back(spaceOrigin);
        }
        pendingSpace = false;
        folded.symbols += letter;
        folded.origins.push_back(i);
    }
    return folded;
}

int countLetters(std::u32string_view text)
{
    return static_cast<int>(
            std::count_if(text.begin(), text.end(), [](char32_t c) { return c != U' '; }));
}

std::vector<PassagePiece> cutIntoPieces(std::u32string_view folded)
{
    constexpr auto kMax = static_cast<std::size_t>(kMaxPassageSymbols);
    std::vector<PassagePiece> pieces;
    std::size_t start = 0;
    while (start < folded.size()) {
        std::size_t end = folded.size();
        std::size_t next = end;
        if (end - start > kMax) {
            // The space at start + kMax still lets the piece before it fit.
            const std::size_t space = folded.rfind(U' ', start + kMax);
            if (space != std::u32string_view::npos && space > start) {
                end = space;
                next = space + 1;
            } else {
                end = next = start + kMax;
            }
        }
        PassagePiece piece;
        piece.symbols = folded.substr(start, end - start);
        piece.start = start;
        piece.letters = countLetters(piece.symbols);
        pieces.push_back(std::move(piece));
        start = next;
    }
    return pieces;
}

} // namespace velmora
