/*
 * Turns the bytes of a passage file into folded passages to play and a list of those skipped.
 * readPassageFile() checks the path and the size and reads the bytes; parsePassageFile() then
 * checks that they are UTF-8, splits the text into blocks at blank lines and hands each one to
 * addBlock(), which folds and cuts it. A file that cannot be read or decoded comes back with its
 * error set and no passages.
 */
#include "passagefile.h"
#include "velmora/passage.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace velmora::passages {

namespace {

QString quoted(const QString &fileName)
{
    return QStringLiteral("\u201C%1\u201D").arg(fileName);
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence starting at `at`, or 0 when the bytes
// there are not one: overlong forms, surrogates and code points above
// U+10FFFF are refused, as is a sequence cut short by the end.
qsizetype validSequenceAt(const QByteArray &bytes, qsizetype at)
{
    // Plain char may be signed: without the cast a byte such as 0xC3 could be negative and pass
    // for ASCII in the test below.
    const auto byte = [&](qsizetype i) {
        return static_cast<unsigned char>(bytes[i]);
    };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    // The bounds for the second byte, which some lead bytes narrow. After 0xE0 a 0x9F is refused
    // because low is 0xA0; after 0xED a 0xA0 is refused because high is 0x9F.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Leads 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to the
    // refusal, as do stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong below
        if (lead == 0xED)
            high = 0x9F; // surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong below
        if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF above
    } else {
        return 0;
    }
    // Must come before the later bytes are read. A three-byte lead at offset 9 of 10 bytes gives
    // 12 > 10 and is refused without reading past the end.
    if (at + length > bytes.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (!isContinuation(byte(at + i)))
            return 0;
    }
    return length;
}

// A block of consecutive lines that are not blank.
struct Block
{
    // Counted from 1 in the whole file, blank lines included.
    int firstLine = 0;
    QStringList lines;
};

bool isBlank(const QString &line)
{
    for (QChar c : line) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

std::vector<Block> blocksOf(const QString &text)
{
    std::vector<Block> blocks;
    const QStringList lines = text.split(u'\n');
    bool inBlock = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Takes off the rest of a CR LF line end, so that it does not end up in the block's text.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (isBlank(line)) {
            inBlock = false;
            continue;
        }
        if (!inBlock)
            blocks.push_back(Block{static_cast<int>(i) + 1, {}});
        inBlock = true;
        blocks.back().lines << line;
    }
    return blocks;
}

// Folds one block to the alphabet and sorts its pieces into the file's
// passages and skipped ones.
void addBlock(const Block &block, PassageFile &file)
{
    // The block's lines joined by spaces, with the line each code point
    // stands on, so that every piece knows where it starts.
    std::u32string text;
    // Holds one entry for each code point of text. Whatever is appended to text must be matched
    // here, or the pieces report wrong lines.
    std::vector<int> lineOf;
    for (qsizetype i = 0; i < block.lines.size(); ++i) {
        const int line = block.firstLine + static_cast<int>(i);
        if (i > 0) {
            text += U' ';
            lineOf.push_back(line);
        }
        // Removing marks can change the length, so the line entries are counted from the bare text
        // and not from the original line.
        const std::u32string bare = withoutMarks(block.lines[i]);
        text += bare;
        lineOf.insert(lineOf.end(), bare.size(), line);
    }

    const FoldedText folded = foldToAlphabet(text);
    if (folded.symbols.empty()) {
        file.skipped.push_back(
                SkippedPassage{SkippedPassage::Reason::NothingGreek, block.firstLine, 0, {}});
        return;
    }
    for (PassagePiece &piece : cutIntoPieces(folded.symbols)) {
        const int line = lineOf.at(folded.origins.at(piece.start));
        if (piece.playable()) {
            file.passages.push_back(Passage{PlayText::passage(piece.symbols), line});
        } else {
            file.skipped.push_back(SkippedPassage{SkippedPassage::Reason::TooShort, line,
                                                  piece.letters, std::move(piece.symbols)});
        }
    }
}

} // namespace

std::u32string withoutMarks(const QString &text)
{
    // Decomposing first splits an accented letter into the letter and its marks: ά becomes α and
    // U+0301, and the loop then drops the mark.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    std::u32string bare;
    bare.reserve(static_cast<std::size_t>(decomposed.size()));
    for (char32_t c : decomposed.toUcs4()) {
        if (!QChar::isMark(c))
            bare += c;
    }
    return bare;
}

Utf8Fault firstInvalidUtf8(const QByteArray &bytes)
{
    int line = 1;
    // Each valid sequence is at least one byte long, so the loop always moves on. Stepping by
    // whole sequences also means that a line end is only looked for at the start of a character.
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = validSequenceAt(bytes, at);
        if (length == 0)
            return Utf8Fault{at, line};
        if (bytes[at] == '\n')
            ++line;
        at += length;
    }
    return {};
}

PassageFile parsePassageFile(const QByteArray &contents, const QString &fileName)
{
    PassageFile file;
    file.fileName = fileName;

    const Utf8Fault fault = firstInvalidUtf8(contents);
    if (fault.offset >= 0) {
        const auto offending = static_cast<unsigned char>(contents[fault.offset]);
        file.error = QStringLiteral("The passage file %1 is not UTF-8 text: line %2 holds the "
                                    "byte 0x%3, which is not valid UTF-8")
                             .arg(quoted(fileName))
                             .arg(fault.line)
                             .arg(QString::number(offending, 16).toUpper().rightJustified(2, u'0'));
        return file;
    }

    QByteArrayView bytes(contents);
    // The mark is itself valid UTF-8 and passes the check above. It holds no line end, so dropping
    // it leaves the line numbers as they are.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    for (const Block &block : blocksOf(QString::fromUtf8(bytes)))
        addBlock(block, file);

    // Skipped passages alone are no error: one playable passage is enough to make the file usable.
    if (file.passages.empty()) {
        file.error
                = file.skipped.empty()
                          ? QStringLiteral("The passage file %1 holds no passage")
                                    .arg(quoted(fileName))
                          : QStringLiteral(
                                    "The passage file %1 holds no passage to play: each of its %2 "
                                    "has no Greek letters or fewer than %3")
                                    .arg(quoted(fileName))
                                    .arg(file.skipped.size() == 1
                                                 ? QStringLiteral("1 passage")
                                                 : QStringLiteral("%1 passages")
                                                           .arg(file.skipped.size()))
                                    .arg(kMinPassageLetters);
    }
    return file;
}

PassageFile readPassageFile(const QString &path)
{
    PassageFile file;
    file.fileName = path;
    const QFileInfo info(path);
    // Tested before isFile(), which is also false for a missing path, so that each case gets its
    // own message.
    if (!info.exists()) {
        file.error = QStringLiteral("The passage file %1 does not exist").arg(quoted(path));
        return file;
    }
    if (!info.isFile()) {
        file.error = QStringLiteral("The passage file %1 is not a plain file").arg(quoted(path));
        return file;
    }
    // The limit itself is allowed: 16777216 bytes pass, one more is refused.
    if (info.size() > kMaxPassageFileBytes) {
        file.error = QStringLiteral("The passage file %1 is too large (more than %2 MiB)")
                             .arg(quoted(path))
                             .arg(kMaxPassageFileBytes / (1024 * 1024));
        return file;
    }
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        file.error = QStringLiteral("The passage file %1 cannot be read: %2")
                             .arg(quoted(path), input.errorString());
        return file;
    }
    // Read one byte more than allowed, in case the file grew meanwhile.
    const QByteArray contents = input.read(kMaxPassageFileBytes + 1);
    // A failed read can still return some bytes, so the error is checked before they are parsed as
    // if they were the whole file.
    if (input.error() != QFileDevice::NoError) {
        file.error = QStringLiteral("The passage file %1 cannot be read: %2")
                             .arg(quoted(path), input.errorString());
        return file;
    }
    if (contents.size() > kMaxPassageFileBytes) {
        file.error = QStringLiteral("The passage file %1 is too large (more than %2 MiB)")
                             .arg(quoted(path))
                             .arg(kMaxPassageFileBytes / (1024 * 1024));
        return file;
    }
    return parsePassageFile(contents, path);
}

} // namespace velmora::passages
