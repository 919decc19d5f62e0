#pragma once

#include "velmora/playtext.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace velmora::passages {

// One passage of a passage file, folded to the alphabet and short enough
// for one game.
struct Passage
{
    PlayText text;
    int sourceLine = 0; // line of the file (from 1) of its first letter
};

// A passage, or a piece of a long one, that is not played.
struct SkippedPassage
{
    enum class Reason {
        NothingGreek, // no Greek letter in it at all
        TooShort, // fewer than kMinPassageLetters letters
    };
    Reason reason = Reason::NothingGreek;
    int sourceLine = 0;
    int letters = 0;
    std::u32string symbols; // as folded; empty when nothing Greek
};

// What a passage file holds, or why it cannot be played.
struct PassageFile
{
    QString fileName;
    std::vector<Passage> passages;
    std::vector<SkippedPassage> skipped;
    // Set when the file cannot be used: it could not be read, is not
    // UTF-8, or holds no passage to play. Names the file and, where it
    // applies, the line.
    QString error;

    bool usable() const { return error.isEmpty(); }
};

// Files above this size are refused before they are read.
inline constexpr qint64 kMaxPassageFileBytes = 16 * 1024 * 1024;

// Reads a passage file: UTF-8 plain text, passages separated by one or more
// blank lines, a line break inside a passage read as a space. Each passage
// is folded to the alphabet and, when it is longer than one game, cut into
// consecutive pieces. The file is only read as text.
PassageFile readPassageFile(const QString &path);

// The same for the file's contents; `fileName` only names it in messages.
PassageFile parsePassageFile(const QByteArray &contents, const QString &fileName);

// Where the first byte of `bytes` that is not part of valid UTF-8 stands:
// its offset and its line (from 1); offset -1 when all of it is valid.
struct Utf8Fault
{
    qsizetype offset = -1;
    int line = 0;
};
Utf8Fault firstInvalidUtf8(const QByteArray &bytes);

// The code points of `text` after compatibility decomposition, with every
// combining mark removed: an accented or breathing letter becomes its bare
// letter, a symbol form of a letter (ϐ, ϑ, ϲ ...) the letter itself.
std::u32string withoutMarks(const QString &text);

} // namespace velmora::passages
