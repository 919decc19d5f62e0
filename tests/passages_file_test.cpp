// Passage files: the normalisation of Greek text to the alphabet, the
// file's structure (blank lines, lines joined, long passages cut, short ones
// dropped, source lines), bad files, the check listing and the deck.
#include "passagedeck.h"
#include "passagefile.h"
#include "passagereport.h"
#include "velmora/passage.h"
#include "velmora/textchoice.h"
#include "velmora/textconversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::passages;

namespace {

// Lets the tests compare symbols as UTF-8, so that a failed check prints Greek letters and not the
// numbers of code points.
std::string u8(std::u32string_view s)
{
    return toUtf8(s);
}

// GoogleTest accepts only ASCII letters, digits and underscores in the name of a parameter, and no
// name twice in a suite. "ends trimmed" becomes ends_trimmed, so two cases must differ in more
// than their punctuation.
std::string nameOf(std::string name)
{
    // isalnum() is undefined for a negative value, which a byte of UTF-8 is where char is signed;
    // hence the cast.
    for (char &c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// --- Normalisation of text to the alphabet -------------------------------

struct NormaliseCase
{
    const char *name;
    const char *input; // UTF-8
    // The expected result: plain capitals, one space between words and none at either end.
    const char *symbols; // UTF-8
};

// GoogleTest finds this overload by the type of its argument; without it a failed case would be
// shown as the raw bytes of the struct.
void PrintTo(const NormaliseCase &c, std::ostream *os)
{
    *os << c.name;
}

class Normalise : public testing::TestWithParam<NormaliseCase>
{
};

TEST_P(Normalise, FoldsToTheAlphabet)
{
    const NormaliseCase &c = GetParam();
    // Marks are taken off before the fold. A letter followed by U+0301 must come out as the letter
    // alone, while a question mark between two letters must leave a space.
    const auto folded = foldToAlphabet(withoutMarks(QString::fromUtf8(c.input)));
    EXPECT_EQ(u8(folded.symbols), c.symbols);
}

// Sigma needs cases of its own. Small letters stand 0x20 above their capitals, but for the final
// sigma U+03C2 that distance leads to U+03A2, which is unassigned. So U+03C2 has to become U+03A3,
// and a U+03A2 in the text has to count as a foreign character.
INSTANTIATE_TEST_SUITE_P(
        Greek, Normalise,
        testing::Values(
                NormaliseCase{"monotonic accents", "Άλφα έψιλον ήτα ιώτα όμικρον ύψιλον ωμέγα",
                              "ΑΛΦΑ ΕΨΙΛΟΝ ΗΤΑ ΙΩΤΑ ΟΜΙΚΡΟΝ ΥΨΙΛΟΝ ΩΜΕΓΑ"},
                NormaliseCase{"capitals with tonos", "ΆΈΉΊΌΎΏ", "ΑΕΗΙΟΥΩ"},
                NormaliseCase{"breathings circumflex iota subscript", "Ἐν ἀρχῇ ὁ ᾯ ῥήτωρ",
                              "ΕΝ ΑΡΧΗ Ο Ω ΡΗΤΩΡ"},
                NormaliseCase{"diaeresis", "Πηληϊάδεω προΐαψεν Ϊ Ϋ ΰ", "ΠΗΛΗΙΑΔΕΩ ΠΡΟΙΑΨΕΝ Ι Υ Υ"},
                NormaliseCase{"final sigma", "λόγος ς Σίσυφος", "ΛΟΓΟΣ Σ ΣΙΣΥΦΟΣ"},
                NormaliseCase{"marks typed apart", "α\u0301γ\u0313ε\u0308", "ΑΓΕ"},
                NormaliseCase{"mixed scripts", "Ελληνικά English Русский ελληνικά",
                              "ΕΛΛΗΝΙΚΑ ΕΛΛΗΝΙΚΑ"},
                NormaliseCase{"latin look-alikes are not greek", "ΑA ΒB ΟO", "Α Β Ο"},
                NormaliseCase{"punctuation", "Τι; Ναι· «όχι» — ίσως… (ναι)!",
                              "ΤΙ ΝΑΙ ΟΧΙ ΙΣΩΣ ΝΑΙ"},
                NormaliseCase{"greek question mark and ano teleia", "ΝΑΙ\u037EΟΧΙ\u0387ΙΣΩΣ",
                              "ΝΑΙ ΟΧΙ ΙΣΩΣ"},
                NormaliseCase{"digits and symbols", "2024 € ΑΒ 3,14 % ΓΔ", "ΑΒ ΓΔ"},
                NormaliseCase{"white space of every kind", "Α\u00A0\u2003Β\tΓ\r\nΔ", "Α Β Γ Δ"},
                NormaliseCase{"spacing accents alone", "Α ΄ ᾽ ῾ Β", "Α Β"},
                NormaliseCase{"symbol forms of letters", "ϐ ϑ ϕ ϖ ϱ ϲ ϵ", "Β Θ Φ Π Ρ Σ Ε"},
                NormaliseCase{"nothing greek", "Hello, world! 42", ""},
                NormaliseCase{"capitals kept", "ΑΒΓ ΔΕΖ", "ΑΒΓ ΔΕΖ"},
                NormaliseCase{"small letters to capitals", "αβγδεζηθικλμνξοπρστυφχψω",
                              "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ"},
                NormaliseCase{"runs of other characters to one space", "ΑΒ, 12 -- ΓΔ!\n\tΕ",
                              "ΑΒ ΓΔ Ε"},
                NormaliseCase{"latin letters of either case", "ΑΒ abc ABC ΓΔ", "ΑΒ ΓΔ"},
                NormaliseCase{"ends trimmed", "  «ΑΒ»  ", "ΑΒ"},
                NormaliseCase{"the unassigned capital is no sigma", "Α\u03A2Β", "Α Β"},
                NormaliseCase{"empty", "", ""}),
        [](const auto &info) { return nameOf(info.param.name); });

// --- The file's structure -------------------------------------------------

// What a parsed file gives, one entry per passage or skipped piece in file
// order within each kind: "line N: SYMBOLS" to play, "line N skipped: WHY".
std::vector<std::string> outcome(const PassageFile &file)
{
    std::vector<std::string> out;
    for (const Passage &p : file.passages) {
        // The text of a passage ends in a full stop even when the file has none there. The
        // expected strings leave it out, and thanks to it pop_back() has a symbol to take.
        std::u32string symbols = p.text.whole();
        symbols.pop_back(); // the full stop
        out.push_back("line " + std::to_string(p.sourceLine) + ": " + u8(symbols));
    }
    for (const SkippedPassage &s : file.skipped)
        out.push_back("line " + std::to_string(s.sourceLine)
                      + " skipped: " + skipReason(s).toStdString());
    return out;
}

// A line of 29 symbols: five words of five letters.
const std::string kLine = "αβγδε ζηθικ λμνξο πρστυ φχψωα";
// Written out by hand and not folded by the code under test, so it must be changed together with
// kLine.
const std::string kLineFolded = "ΑΒΓΔΕ ΖΗΘΙΚ ΛΜΝΞΟ ΠΡΣΤΥ ΦΧΨΩΑ";

// Each line ends in a single line break and none is blank, so the parser sees all `n` lines as one
// passage.
std::string lines(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += kLine + "\n";
    return text;
}

// The folded text of `n` such lines, symbols `from` to `to`.
std::string foldedLines(int n, std::size_t from, std::size_t to)
{
    // One space stands where each line break was, so `n` lines make 30n - 1 symbols: 149 for five
    // lines, 299 for ten.
    std::string all;
    for (int i = 0; i < n; ++i)
        all += (i ? " " : "") + kLineFolded;
    // Every symbol of a folded line is two bytes in UTF-8 but the space.
    const std::u32string wide = QString::fromStdString(all).toStdU32String();
    // The range counts symbols, not bytes, and leaves out `to`: 0 to 131 gives symbols 0 to 130,
    // without the space at 131.
    return u8(std::u32string_view(wide).substr(from, to - from));
}

struct StructureCase
{
    std::string name;
    std::string contents;
    // In the order of outcome(): the passages first, then the skipped pieces.
    std::vector<std::string> outcome;
};

void PrintTo(const StructureCase &c, std::ostream *os)
{
    *os << c.name;
}

class Structure : public testing::TestWithParam<StructureCase>
{
};

TEST_P(Structure, PassagesAndSkippedOnes)
{
    const StructureCase &c = GetParam();
    // Parsed from memory, so these cases need no file on disk; "p.txt" is only the name handed to
    // the parser.
    const PassageFile file = parsePassageFile(QByteArray::fromStdString(c.contents), "p.txt");
    EXPECT_EQ(outcome(file), c.outcome);
    // Skipped pieces do not make a file unusable as long as one passage is left to play.
    EXPECT_EQ(file.usable(), !file.passages.empty());
}

// Folded, this is 36 letters and 11 spaces, 47 symbols: enough letters to be kept, and short
// enough to stay in one piece.
const std::string kJohn = "Ἐν ἀρχῇ ἦν ὁ λόγος, καὶ ὁ λόγος ἦν πρὸς τὸν θεόν";
const std::string kJohnFolded = "ΕΝ ΑΡΧΗ ΗΝ Ο ΛΟΓΟΣ ΚΑΙ Ο ΛΟΓΟΣ ΗΝ ΠΡΟΣ ΤΟΝ ΘΕΟΝ";
// 29 letters once folded, so it too passes the minimum of 20.
const std::string kHomer = "Μῆνιν ἄειδε θεὰ Πηληϊάδεω Ἀχιλῆος";
const std::string kHomerFolded = "ΜΗΝΙΝ ΑΕΙΔΕ ΘΕΑ ΠΗΛΗΙΑΔΕΩ ΑΧΙΛΗΟΣ";

INSTANTIATE_TEST_SUITE_P(
        Files, Structure,
        testing::Values(StructureCase{"one passage", kJohn + "\n", {"line 1: " + kJohnFolded}},
                        StructureCase{
                                "no line break at the end", kJohn, {"line 1: " + kJohnFolded}},
                        StructureCase{"line breaks inside a passage are spaces",
                                      "Ἐν ἀρχῇ ἦν ὁ λόγος,\nκαὶ ὁ λόγος\nἦν πρὸς τὸν θεόν\n",
                                      {"line 1: " + kJohnFolded}},
                        StructureCase{"blank lines separate passages, source lines counted",
                                      "\n\n" + kJohn + "\n\n \t \n\n" + kHomer + "\n",
                                      {"line 3: " + kJohnFolded, "line 7: " + kHomerFolded}},
                        StructureCase{"windows line ends and a byte order mark",
                                      "\xEF\xBB\xBF" + kJohn + "\r\n\r\n" + kHomer + "\r\n",
                                      {"line 1: " + kJohnFolded, "line 3: " + kHomerFolded}},
                        StructureCase{"a passage starting with a line of punctuation",
                                      "***\n" + kJohn + "\n",
                                      {"line 2: " + kJohnFolded}},
                        StructureCase{"nothing greek is skipped",
                                      kJohn + "\n\nChapter 2, 1999\n\n" + kHomer + "\n",
                                      {"line 1: " + kJohnFolded, "line 5: " + kHomerFolded,
                                       "line 3 skipped: nothing Greek in it"}},
                        StructureCase{"a short passage is dropped",
                                      "λόγος λόγος λόγος\n\n" + kJohn + "\n",
                                      {"line 3: " + kJohnFolded,
                                       "line 1 skipped: 15 letters, fewer than 20"}},
                        StructureCase{"twenty letters are enough",
                                      "αβγδε ζηθικ λμνξο πρστυ",
                                      {"line 1: ΑΒΓΔΕ ΖΗΘΙΚ ΛΜΝΞΟ ΠΡΣΤΥ"}},
                        // 5 lines are 149 symbols: 131, the space at 131, then the
                        // 15 letters from the middle of line 5.
                        StructureCase{"a long passage's short tail is dropped",
                                      lines(5),
                                      {"line 1: " + foldedLines(5, 0, 131),
                                       "line 5 skipped: 15 letters, fewer than 20"}},
                        // 10 lines are 299 symbols: cut at the spaces at 131 and 263.
                        StructureCase{"a long passage is cut at spaces into passages",
                                      lines(10),
                                      {"line 1: " + foldedLines(10, 0, 131),
                                       "line 5: " + foldedLines(10, 132, 263),
                                       "line 9: " + foldedLines(10, 264, 299)}}),
        [](const auto &info) { return nameOf(info.param.name); });

// --- Bad files ------------------------------------------------------------

struct Utf8Case
{
    const char *name;
    // Built from a C string, which ends at the first zero byte, so a case cannot hold a zero byte
    // this way.
    QByteArray bytes;
    // Counted from 0; -1 says that all the bytes are valid.
    qsizetype offset;
    // Counted from 1, and compared only when there is an invalid byte.
    int line;
};

void PrintTo(const Utf8Case &c, std::ostream *os)
{
    *os << c.name;
}

class Utf8 : public testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8, FirstInvalidByteAndItsLine)
{
    const Utf8Case &c = GetParam();
    const Utf8Fault fault = firstInvalidUtf8(c.bytes);
    EXPECT_EQ(fault.offset, c.offset);
    // Valid text has no faulty line, so the line is not looked at then.
    if (c.offset >= 0) {
        EXPECT_EQ(fault.line, c.line);
    }
}

INSTANTIATE_TEST_SUITE_P(
        Bytes, Utf8,
        testing::Values(Utf8Case{"valid greek and emoji",
                                 "\xCE\xB1\n\xE2\x82\xAC\n\xF0\x9F\x98\x80", -1, 0},
                        Utf8Case{"latin 1 byte on line 3", "ab\ncd\ne\xE9t\n", 7, 3},
                        Utf8Case{"windows 1253 greek", "\xC1\xC2\xC3", 0, 1},
                        Utf8Case{"overlong slash", "a\n\xC0\xAF", 2, 2},
                        Utf8Case{"overlong three bytes", "\xE0\x80\xAF", 0, 1},
                        Utf8Case{"surrogate", "x\xED\xA0\x80", 1, 1},
                        Utf8Case{"beyond the last code point", "\xF4\x90\x80\x80", 0, 1},
                        Utf8Case{"cut short at the end", "\n\n\xCE", 2, 3},
                        Utf8Case{"lone continuation", "\x80", 0, 1}),
        [](const auto &info) { return nameOf(info.param.name); });

class BadFile : public testing::Test
{
protected:
    // Returns the full path, which the messages are expected to quote. The file is closed, and so
    // flushed, when `file` goes out of scope, before the caller reads it.
    QString write(const QString &name, const QByteArray &contents)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a QString.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    // The file is refused with a message naming it and saying `what`.
    void expectRefused(const QString &path, const QString &what)
    {
        const PassageFile file = readPassageFile(path);
        EXPECT_FALSE(file.usable());
        EXPECT_TRUE(file.passages.empty());
        // The path is looked for between curly quotes, so a message with the bare file name would
        // fail.
        EXPECT_TRUE(file.error.contains(QStringLiteral("\u201C%1\u201D").arg(path)))
                << file.error.toStdString();
        EXPECT_TRUE(file.error.contains(what)) << file.error.toStdString();
    }

    // GoogleTest makes a new fixture for each test, so every test has an empty folder of its own,
    // removed when the test ends.
    QTemporaryDir dir;
};

TEST_F(BadFile, EachFaultIsNamedWithTheFile)
{
    expectRefused(dir.filePath("missing.txt"), "does not exist");
    expectRefused(dir.path(), "is not a plain file");
    // A hex escape runs on as long as hex digits follow. "\xEFve" works because "v" is not one; a
    // letter from a to f there would become part of the number.
    expectRefused(write("latin1.txt", "\xCE\xB1\xCE\xB2\n\nna\xEFve\n"),
                  "line 3 holds the byte 0xEF, which is not valid UTF-8");
    expectRefused(write("empty.txt", ""), "holds no passage");
    // White space alone gives the same message as no bytes at all, for there is no piece that
    // could be counted as skipped.
    expectRefused(write("blank.txt", "\n \n\t\n"), "holds no passage");
    expectRefused(write("english.txt", "Just English.\n\nAnd more.\n"),
                  "holds no passage to play: each of its 2 passages");
    // With a single skipped piece the message has to use the singular, unlike the two of the case
    // before.
    expectRefused(write("short.txt", "λόγος\n"), "1 passage has no Greek letters or fewer than 20");
}

TEST_F(BadFile, ATooLargeFileIsNotRead)
{
    QFile big(dir.filePath("big.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit. The zero bytes such a file reads as are valid UTF-8, so it is the
    // size that has to bring the refusal.
    ASSERT_TRUE(big.resize(kMaxPassageFileBytes + 1)); // sparse: nothing written
    big.close();
    expectRefused(big.fileName(), "too large");
}

// Runs the test `filter` in a copy of this program without the superuser's
// privileges (as nobody, through setpriv); false with its output when it
// fails or does not run.
bool runUnprivileged(const std::string &filter, std::string *output)
{
    // Static, so that the program is copied once and later calls use the same copy; the folder
    // goes when the program ends.
    static QTemporaryDir copies;
    const QString copy = copies.filePath(QStringLiteral("passages_tests"));
    if (!QFileInfo::exists(copy)) {
        // /proc/self/exe links to the running program. The copy lies in a folder this function can
        // open to other users, whereas the build folder may be closed to them.
        QFile::copy(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")), copy);
        // A temporary folder is open to its owner alone. Others need the right to enter it, or
        // nobody could not start the copy.
        QFile::setPermissions(copies.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ReadOther | QFile::ExeOther);
    }
    // TMPDIR and HOME point to a place nobody can write to, which the fixture's temporary folder
    // needs. setpriv changes the effective user as well, so geteuid() is not 0 in the copy and the
    // test does not start itself again.
    const std::string command = "TMPDIR=/tmp HOME=/tmp setpriv --reuid=nobody --regid=nogroup "
                                "--clear-groups '"
                                + copy.toStdString() + "' --gtest_filter=" + filter + " 2>&1";
    std::FILE *child = popen(command.c_str(), "r");
    if (!child) {
        *output = "setpriv could not be started";
        return false;
    }
    char buffer[4096];
    // Read to the end before pclose(): closing the pipe early could end the child with a broken
    // pipe while it still prints.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;)
        output->append(buffer, n);
    const int status = pclose(child);
    // Exit status 0 is not enough. GoogleTest also returns 0 when the filter matches no test or
    // the test is skipped, so the output must report one passed test and no skipped one.
    return status == 0 && output->find("[  PASSED  ] 1 test") != std::string::npos
           && output->find("SKIPPED") == std::string::npos;
}

TEST_F(BadFile, AnUnreadableFileIsNamed)
{
    // Permissions do not bind the superuser: the case runs again in a copy
    // of this test without its privileges.
    if (geteuid() == 0) {
        std::string output;
        EXPECT_TRUE(runUnprivileged("BadFile.AnUnreadableFileIsNamed", &output)) << output;
        return;
    }
    const QString path = write("locked.txt", "αβγ");
    // Takes away the right to read, even from the owner. Removing the file later needs rights on
    // the folder only, so the cleanup still works.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    expectRefused(path, "cannot be read");
}

TEST_F(BadFile, ReadingLeavesTheFileAsItWas)
{
    // 0xFF never occurs in UTF-8, so this is a file that gets refused; the point is that a refusal
    // does not change it either.
    const QByteArray contents = "\xCE\xB1\xFF\n";
    const QString path = write("kept.txt", contents);
    (void)readPassageFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), contents);
}

// --- What --check-passages prints and the note on skipped passages --------

TEST(CheckListing, ShowsEachPassageAsTheGameCutsItAndEachSkippedOne)
{
    const PassageFile file = parsePassageFile(
            QByteArray::fromStdString(kJohn + "\n\nOnly English.\n\nλόγος\n"), "p.txt");
    // The 47 symbols leave out the closing full stop, though the text below shows it: 33 symbols
    // in the first string and 15 in the second make 48. The space at the cut opens the second
    // string, and strings with nothing left for them are listed as empty. A short piece is quoted
    // with its letters; one without Greek has none to quote.
    EXPECT_EQ(checkListing(file).toStdString(),
              "Passage 1, line 1, 47 symbols:\n"
              "    \"ΕΝ ΑΡΧΗ ΗΝ Ο ΛΟΓΟΣ ΚΑΙ Ο ΛΟΓΟΣ ΗΝ\"\n"
              "    \" ΠΡΟΣ ΤΟΝ ΘΕΟΝ.\"\n"
              "    \"\"\n"
              "    \"\"\n"
              "Skipped, line 3: nothing Greek in it\n"
              "Skipped, line 5: 5 letters, fewer than 20: \"ΛΟΓΟΣ\"\n"
              "1 passage to play, 2 skipped.\n");
    // The two reasons are counted apart and add up to the total, 1 + 1 = 2.
    EXPECT_EQ(skippedNote(file).toStdString(),
              "note: passage file “p.txt”: 2 passages skipped (1 with nothing Greek in it, 1 "
              "with fewer than 20 letters); --check-passages lists them");
    // With nothing skipped there is no note, not one that says 0.
    EXPECT_TRUE(skippedNote(parsePassageFile(QByteArray::fromStdString(kJohn), "q.txt")).isEmpty());
}

// --- The deck ---------------------------------------------------------------

TEST(Deck, TakesThePassagePlayedLeastOften)
{
    const PassageFile file = parsePassageFile(
            QByteArray::fromStdString(kJohn + "\n\n" + kHomer + "\n\n" + lines(1)), "p.txt");
    // ASSERT, because the lines below index passages 1 and 2.
    ASSERT_EQ(file.passages.size(), 3u);
    // Played 2, 0 and 1 times: the second comes next; with no record the
    // random pick decides among all three.
    const PlayCounts counts = [](const std::vector<Passage> &passages) {
        // Counts are given only for the full list of three, so the test also fails if the deck
        // asks about fewer passages.
        return passages.size() == 3 ? std::vector<std::int64_t>{2, 0, 1}
                                    : std::vector<std::int64_t>{};
    };
    // Stays 0 for as long as the pick is not called.
    std::size_t askedFor = 0;
    const RandomPick last = [&](std::size_t n) {
        askedFor = n;
        // The last index in place of a random one makes the result predictable; it needs `n` to be
        // at least 1.
        return n - 1;
    };
    PassageDeck deck(file.passages, last, counts);
    EXPECT_EQ(deck.next().text, file.passages[1].text);
    // One passage alone has the lowest count, so there is nothing to draw.
    EXPECT_EQ(askedFor, 0u);
    // An empty function means no record. All three passages are then equal, the pick is asked for
    // one of 3 and answers 2. The passage just dealt is still among them.
    deck.setPlayCounts({});
    EXPECT_EQ(deck.next().text, file.passages[2].text);
    EXPECT_EQ(askedFor, 3u);
    // A record that gives no counts is no record.
    deck.setPlayCounts([](const std::vector<Passage> &) { return std::vector<std::int64_t>{}; });
    // Reset, or the 3 from the draw before would satisfy the check below without a new call.
    askedFor = 0;
    EXPECT_EQ(deck.next().text, file.passages[2].text);
    EXPECT_EQ(askedFor, 3u);
    // A deck without passages could not deal any, so the constructor refuses an empty list.
    EXPECT_THROW(PassageDeck({}), std::invalid_argument);
}

} // namespace
