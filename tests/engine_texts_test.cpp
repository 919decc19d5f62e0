/*
 * Checks the alphabet and the built-in texts against second copies written out here, so that a
 * slip in the program's tables cannot pass unnoticed. The key table is followed from key to
 * letter, back from letter to index, and on to the code page byte. The texts are compared line by
 * line and as joined wholes, then tested for their widths, their letters and the range of valid
 * numbers. A deliberate change to a key or a text has to be made here as well.
 */
#include "velmora/alphabet.h"
#include "velmora/texts.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string_view>

using namespace velmora;

// Which letter each key enters, written out as the keyboard was designed:
// the keys follow the Latin letter at the same place of a Greek keyboard.
struct KeyLetter
{
    std::string_view key;
    char32_t letter;
};
// Twenty-four Greek capitals and the space. The order here need not be that of kAlphabet, because
// entries are looked up by key.
constexpr KeyLetter kDesignedKeys[] = {
        {"ButA", U'\u0391'}, {"ButB", U'\u0392'}, {"ButG", U'\u0393'}, {"ButD", U'\u0394'},
        {"ButE", U'\u0395'}, {"ButZ", U'\u0396'}, {"ButH", U'\u0397'}, {"ButU", U'\u0398'},
        {"ButI", U'\u0399'}, {"ButK", U'\u039A'}, {"ButL", U'\u039B'}, {"ButM", U'\u039C'},
        {"ButN", U'\u039D'}, {"ButJ", U'\u039E'}, {"ButO", U'\u039F'}, {"ButP", U'\u03A0'},
        {"ButR", U'\u03A1'}, {"ButS", U'\u03A3'}, {"ButT", U'\u03A4'}, {"ButY", U'\u03A5'},
        {"ButF", U'\u03A6'}, {"ButX", U'\u03A7'}, {"ButC", U'\u03A8'}, {"ButV", U'\u03A9'},
        {"ButSPACE", U' '},
};

TEST(Alphabet, EachKeyEntersItsDesignedLetterWithItsCodePageByte)
{
    // Ties the two tables together at compile time: a symbol added to the alphabet without a row
    // here stops the build.
    static_assert(std::size(kDesignedKeys) == kAlphabetSize);
    std::set<std::string_view> keys;
    std::set<char32_t> letters;
    for (const KeyLetter &expected : kDesignedKeys) {
        // The result is empty for an unknown key, so the assertion must come before the index is
        // dereferenced.
        const auto index = keyIndex(expected.key);
        ASSERT_TRUE(index) << expected.key;
        const Symbol &s = kAlphabet[*index];
        EXPECT_EQ(s.letter, expected.letter) << expected.key;
        // The way back from the letter must end at the same entry. For example, Sigma at U+03A3
        // lies 0x12 after Alpha, so its entry must hold the byte 0xC1 + 0x12 = 0xD3.
        EXPECT_EQ(letterIndex(expected.letter), index) << expected.key;
        keys.insert(s.key);
        letters.insert(s.letter);
        // Windows-1253 puts the Greek capitals at U+0391..U+03A9 shifted to
        // 0xC1..0xD9 (0xD2, like U+03A2, is unused); the space is ASCII.
        if (expected.letter == U' ')
            EXPECT_EQ(s.cp1253, 0x20);
        else
            EXPECT_EQ(s.cp1253, expected.letter - 0x0391 + 0xC1) << expected.key;
    }
    // A set drops duplicates, so a full count means that no two rows led to the same key or the
    // same letter.
    EXPECT_EQ(keys.size(), kAlphabetSize);
    EXPECT_EQ(letters.size(), kAlphabetSize);
    EXPECT_FALSE(keyIndex("ButQ"));
    EXPECT_FALSE(letterIndex(U'.'));
    EXPECT_FALSE(letterIndex(U'\u03C2')); // final sigma
    EXPECT_FALSE(letterIndex(U'A')); // Latin A is only a caption, never a letter
}

// The twelve lines as they were written, so that a mistyped letter or two
// lines swapped in the program's table fail.
constexpr std::u32string_view kWrittenLines[] = {
        U"ΑΝΥΠΟΧΩΡΗΤΟΙ ΟΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ", U" ΤΑ ΜΠΛΟΚΑ ΑΝΑΜΕΝΟΝΤΑΣ ΕΙΔΙΚΕΥΣΗ ",
        U"ΤΩΝ ΜΕΤΡΩΝ ΠΟΥ ΑΝΑΚΟΙΝΩΣΕ Ο ΥΠΟΥΡ", U"ΓΟΣ ΑΓΡΟΤΙΚΗΣ ΑΝΑΠΤΥΞΗΣ.",
        U"Η ΗΛΕΚΤΡΟΔΥΝΑΜΙΚΗ ΜΑΣΤΙΖΕΤΑΙ ΑΠΟ ", U"ΔΙΑΦΟΡΑ ΑΝΤΑΓΩΝΙΣΤΙΚΑ ΣΥΣΤΗΜΑΤΑ Μ",
        U"ΟΝΑΔΩΝ ΠΟΥ ΚΑΝΟΥΝ ΔΥΣΚΟΛΗ ΤΗΝ ΕΠΙ", U"ΚΟΙΝΩΝΙΑ ΜΕΤΑΞΥ ΦΥΣΙΚΩΝ.",
        U"ΦΑΝΤΑΣΤΕΙΤΕ ΟΤΙ ΒΡΙΣΚΕΣΤΕ ΣΤΗΝ ΠΛ", U"ΑΓΙΑ ΕΝΟΣ ΛΟΦΟΥ ΚΟΙΤΑΞΤΕ ΓΥΡΩ ΣΑΣ",
        U" ΚΑΙ ΒΡΕΙΤΕ ΠΡΟΣ ΠΟΙΑ ΚΑΤΕΥΘΥΝΣΗ ", U"Η ΑΝΑΒΑΣΗ ΕΙΝΑΙ ΔΥΣΚΟΛΟΤΕΡΗ.",
};

// Each text whole, as the player uncovers it.
constexpr std::u32string_view kWrittenTexts[] = {
        U"ΑΝΥΠΟΧΩΡΗΤΟΙ ΟΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ ΤΑ ΜΠΛΟΚΑ ΑΝΑΜΕΝΟΝΤΑΣ ΕΙΔΙΚΕΥΣΗ ΤΩΝ ΜΕΤΡΩΝ ΠΟΥ "
        U"ΑΝΑΚΟΙΝΩΣΕ Ο ΥΠΟΥΡΓΟΣ ΑΓΡΟΤΙΚΗΣ ΑΝΑΠΤΥΞΗΣ.",
        U"Η ΗΛΕΚΤΡΟΔΥΝΑΜΙΚΗ ΜΑΣΤΙΖΕΤΑΙ ΑΠΟ ΔΙΑΦΟΡΑ ΑΝΤΑΓΩΝΙΣΤΙΚΑ ΣΥΣΤΗΜΑΤΑ ΜΟΝΑΔΩΝ ΠΟΥ ΚΑΝΟΥΝ "
        U"ΔΥΣΚΟΛΗ ΤΗΝ ΕΠΙΚΟΙΝΩΝΙΑ ΜΕΤΑΞΥ ΦΥΣΙΚΩΝ.",
        U"ΦΑΝΤΑΣΤΕΙΤΕ ΟΤΙ ΒΡΙΣΚΕΣΤΕ ΣΤΗΝ ΠΛΑΓΙΑ ΕΝΟΣ ΛΟΦΟΥ ΚΟΙΤΑΞΤΕ ΓΥΡΩ ΣΑΣ ΚΑΙ ΒΡΕΙΤΕ ΠΡΟΣ "
        U"ΠΟΙΑ ΚΑΤΕΥΘΥΝΣΗ Η ΑΝΑΒΑΣΗ ΕΙΝΑΙ ΔΥΣΚΟΛΟΤΕΡΗ.",
};

TEST(Texts, LinesAreTheWrittenOnes)
{
    static_assert(std::size(kWrittenLines) == kTextCount * kLinesPerText);
    for (int line = 0; line < kTextCount * kLinesPerText; ++line)
        EXPECT_TRUE(textLine(line) == kWrittenLines[line]) << "line " << line;
    // The lines are joined with nothing between them: a word may run across a break, as in ΥΠΟΥΡ
    // and ΓΟΣ, and a space at a break belongs to one of the two lines.
    for (int text = 0; text < kTextCount; ++text)
        EXPECT_TRUE(fullText(text) == kWrittenTexts[text]) << "text " << text;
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
        // The full stop is allowed only as the very last character of a text, since it is not in
        // the alphabet and no key enters it.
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
    // Spaces count as letters but the closing full stop does not: three lines of 33 and one of 24
    // make 123, less one is 122.
    EXPECT_EQ(lettersInText(0), 122);
    EXPECT_EQ(lettersInText(1), 122);
    EXPECT_EQ(lettersInText(2), 126);
    EXPECT_EQ(textLine(1)[0], U' ');
    EXPECT_EQ(textLine(3)[23], U'.');
    EXPECT_EQ(textLine(7)[23], U'.');
    EXPECT_EQ(textLine(11)[27], U'.');
    // Valid lines are 0 to 11 and valid texts 0 to 2. The numbers just outside must throw and not
    // read past the table.
    EXPECT_THROW(textLine(12), std::out_of_range);
    EXPECT_THROW(textLine(-1), std::out_of_range);
    EXPECT_THROW(lettersInText(3), std::out_of_range);
    EXPECT_THROW(fullText(-1), std::out_of_range);
}
