#include "velmora/alphabet.h"
#include "velmora/texts.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmora;

TEST(Alphabet, KeysAndLettersAreDistinctAndBytesFollowTheCodePage)
{
    std::set<std::string_view> keys;
    std::set<char32_t> letters;
    for (const Symbol &s : kAlphabet) {
        keys.insert(s.key);
        letters.insert(s.letter);
        // Windows-1253 puts the Greek capitals at U+0391..U+03A9 shifted to
        // 0xC1..0xD9 (0xD2, like U+03A2, is unused); the space is ASCII.
        if (s.letter == U' ')
            EXPECT_EQ(s.cp1253, 0x20);
        else
            EXPECT_EQ(s.cp1253, s.letter - 0x0391 + 0xC1) << s.key;
        EXPECT_EQ(keyIndex(s.key), letterIndex(s.letter)) << s.key;
    }
    EXPECT_EQ(keys.size(), kAlphabetSize);
    EXPECT_EQ(letters.size(), kAlphabetSize);
    EXPECT_FALSE(keyIndex("ButQ"));
    EXPECT_FALSE(letterIndex(U'.'));
    EXPECT_FALSE(letterIndex(U'A')); // Latin A is only a caption, never a letter
}

TEST(Texts, LinesHaveTheirWidthsAndOnlyAlphabetLetters)
{
    const int lastLineLength[kTextCount] = {24, 24, 28};
    for (int line = 0; line < kTextCount * kLinesPerText; ++line) {
        const auto text = textLine(line);
        const bool last = line % kLinesPerText == kLinesPerText - 1;
        EXPECT_EQ(static_cast<int>(text.size()),
                  last ? lastLineLength[line / kLinesPerText] : kLineWidth)
                << "line " << line;
        for (std::size_t c = 0; c < text.size(); ++c) {
            if (last && c + 1 == text.size())
                EXPECT_EQ(text[c], U'.') << "line " << line;
            else
                EXPECT_TRUE(letterIndex(text[c])) << "line " << line << " column " << c;
            EXPECT_NE(text[c], U'\u03A8'); // no Psi in any text
        }
    }
}

TEST(Texts, LetterCountsAndLineLookup)
{
    EXPECT_EQ(lettersInText(0), 122);
    EXPECT_EQ(lettersInText(1), 122);
    EXPECT_EQ(lettersInText(2), 126);
    EXPECT_EQ(textLine(1)[0], U' ');
    EXPECT_EQ(textLine(3)[23], U'.');
    EXPECT_EQ(textLine(7)[23], U'.');
    EXPECT_EQ(textLine(11)[27], U'.');
    EXPECT_THROW(textLine(12), std::out_of_range);
    EXPECT_THROW(textLine(-1), std::out_of_range);
    EXPECT_THROW(lettersInText(3), std::out_of_range);
    for (int text = 0; text < kTextCount; ++text) {
        const auto all = fullText(text);
        EXPECT_EQ(static_cast<int>(all.size()), lettersInText(text) + 1);
        EXPECT_EQ(all.back(), U'.');
        EXPECT_EQ(all.substr(kLineWidth, kLineWidth), textLine(kLinesPerText * text + 1));
    }
    EXPECT_THROW(fullText(-1), std::out_of_range);
}
