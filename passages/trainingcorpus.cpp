#include "trainingcorpus.h"

#include "velmora/passage.h"
#include "velmora/playtext.h"
#include "velmora/texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::passages {

namespace {

// The record's key of a text: the SHA-256 of its UTF-8, in hex.
QString keyOf(const std::u32string &whole)
{
    const QString text = QString::fromUcs4(whole.data(), static_cast<qsizetype>(whole.size()));
    return QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The corpus is folded a piece at a time, each ending at a line end, so
// that only one piece is held as UTF-16 at once.
constexpr qsizetype kPieceBytes = 1 << 20;

} // namespace

QString addCorpusFile(const QString &path, TrainingText &training, QString *sha256)
{
    const QString name = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The corpus %1 does not exist.").arg(name);
    if (info.isDir())
        return QStringLiteral("The corpus %1 is a folder, not a text file.").arg(name);
    if (info.size() > kMaxCorpusBytes)
        return QStringLiteral("The corpus %1 has %2 MiB; at most %3 MiB can be used.")
                .arg(name)
                .arg(static_cast<double>(info.size()) / (1024 * 1024), 0, 'f', 1)
                .arg(kMaxCorpusBytes / (1024 * 1024));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The corpus %1 cannot be read: %2.").arg(name, file.errorString());
    // Read to one more byte than allowed, in case it grew meanwhile.
    const QByteArray bytes = file.read(kMaxCorpusBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("The corpus %1 cannot be read: %2.").arg(name, file.errorString());
    if (bytes.size() > kMaxCorpusBytes)
        return QStringLiteral("The corpus %1 is larger than %2 MiB.")
                .arg(name)
                .arg(kMaxCorpusBytes / (1024 * 1024));
    if (const Utf8Fault fault = firstInvalidUtf8(bytes); fault.offset >= 0)
        return QStringLiteral("The corpus %1 is not UTF-8 text (line %2).")
                .arg(name)
                .arg(fault.line);
    if (sha256)
        *sha256 = QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', std::min(start + kPieceBytes, bytes.size() - 1));
        end = end < 0 ? bytes.size() : end + 1;
        const QString piece = QString::fromUtf8(bytes.constData() + start, end - start);
        // The pieces join as one text, so that nothing (such as a copy of
        // a passage) is split at their seams.
        const std::u32string symbols = foldToAlphabet(withoutMarks(piece)).symbols;
        if (start == 0)
            training.addCorpus(symbols);
        else
            training.continueCorpus(symbols);
        start = end;
    }
    return {};
}

TrainingText builtInTraining(const std::vector<Passage> &passages)
{
    TrainingText training;
    for (int t = 0; t < kTextCount; ++t)
        training.addScorable(fullText(t));
    for (const Passage &p : passages)
        training.addScorable(p.text.whole());
    return training;
}

std::map<QString, std::u32string> trainedTexts(const std::vector<Passage> &passages)
{
    std::map<QString, std::u32string> texts;
    for (int t = 0; t < kTextCount; ++t)
        texts.emplace(keyOf(fullText(t)), fullText(t));
    for (const Passage &p : passages)
        texts.emplace(keyOf(p.text.whole()), p.text.whole());
    return texts;
}

} // namespace velmora::passages

namespace velmora::passages {

MachineTraining machineTraining(const QString &corpusFile)
{
    MachineTraining training{builtInTraining({}), trainedTexts({}), {}, {}, {}};
    if (!corpusFile.isEmpty()) {
        training.error = addCorpusFile(corpusFile, training.text, &training.corpusSha256);
        if (training.error.isEmpty())
            training.corpus = corpusFile;
    }
    return training;
}

} // namespace velmora::passages
