/*
 * Puts the result of reading a passage file into words, as a full listing or as a short note. The
 * functions only build and return strings; showing them is left to the caller. checkListing()
 * words each skip through skipReason(), while skippedNote() counts the skips by reason.
 */
#include "passagereport.h"
#include "velmora/passage.h"

#include <QStringList>

namespace velmora::passages {

namespace {

QString fromUcs4(std::u32string_view text)
{
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// Only exactly 1 takes the singular, so 0 gives "0 letters".
QString plural(qsizetype n, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

} // namespace

QString skipReason(const SkippedPassage &skipped)
{
    // There is no default case, so a compiler that checks switches over enums can point out a new
    // reason that is not handled here.
    switch (skipped.reason) {
    case SkippedPassage::Reason::NothingGreek:
        return QStringLiteral("nothing Greek in it");
    case SkippedPassage::Reason::TooShort:
        break;
    }
    return QStringLiteral("%1, fewer than %2")
            .arg(plural(skipped.letters, QStringLiteral("letter"), QStringLiteral("letters")))
            .arg(kMinPassageLetters);
}

QString checkListing(const PassageFile &file)
{
    QString out;
    int number = 0;
    for (const Passage &passage : file.passages) {
        out += QStringLiteral("Passage %1, line %2, %3:\n")
                       .arg(++number)
                       .arg(passage.sourceLine)
                       .arg(plural(passage.text.letters(), QStringLiteral("symbol"),
                                   QStringLiteral("symbols")));
        // Quoted, so that the spaces at either end of a line show.
        for (int line = 0; line < kLinesPerText; ++line)
            out += QStringLiteral("    \"%1\"\n").arg(fromUcs4(passage.text.line(line)));
    }
    for (const SkippedPassage &skipped : file.skipped) {
        out += QStringLiteral("Skipped, line %1: %2")
                       .arg(skipped.sourceLine)
                       .arg(skipReason(skipped));
        // The symbols are empty when nothing Greek was found, and the line then ends after the
        // reason.
        if (!skipped.symbols.empty())
            out += QStringLiteral(": \"%1\"").arg(fromUcs4(skipped.symbols));
        out += u'\n';
    }
    out += QStringLiteral("%1 to play, %2 skipped.\n")
                   .arg(plural(static_cast<qsizetype>(file.passages.size()),
                               QStringLiteral("passage"), QStringLiteral("passages")))
                   .arg(file.skipped.size());
    return out;
}

QString skippedNote(const PassageFile &file)
{
    if (file.skipped.empty())
        return {};
    qsizetype nothingGreek = 0;
    for (const SkippedPassage &skipped : file.skipped)
        nothingGreek += skipped.reason == SkippedPassage::Reason::NothingGreek;
    // Relies on there being just two reasons: 5 skipped with 2 of them not Greek leaves 3 too
    // short. A third reason would be counted as too short here.
    const qsizetype tooShort = static_cast<qsizetype>(file.skipped.size()) - nothingGreek;
    QStringList reasons;
    if (nothingGreek > 0)
        reasons << QStringLiteral("%1 with nothing Greek in it").arg(nothingGreek);
    if (tooShort > 0)
        reasons << QStringLiteral("%1 with fewer than %2 letters")
                           .arg(tooShort)
                           .arg(kMinPassageLetters);
    // The three texts go in with one call of arg(), which replaces the markers in a single pass,
    // so a file name that holds "%2" stays as it is.
    return QStringLiteral("note: passage file \u201C%1\u201D: %2 skipped (%3); --check-passages "
                          "lists them")
            .arg(file.fileName,
                 plural(static_cast<qsizetype>(file.skipped.size()), QStringLiteral("passage"),
                        QStringLiteral("passages")),
                 reasons.join(QStringLiteral(", ")));
}

} // namespace velmora::passages
