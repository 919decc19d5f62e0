// The parts of the record that need no database: where the
// record lives, the keys of its texts, the names of outcomes and how
// failures are told. They are in the program itself; the database's own
// work is in the record module.
#include "record.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include "velmora/texts.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace velmora::store {

QString Record::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(QStringLiteral("velmora.sqlite"));
}

QString systemErrorText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk is full");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    case EROFS:
        return QStringLiteral("the file system is read-only");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool mayPass(Failure failure)
{
    switch (failure) {
    case Failure::Locked:
    case Failure::DiskFull:
    case Failure::InputOutput:
    case Failure::ReadOnly:
    case Failure::Unreadable:
    case Failure::FolderUnusable:
        return true;
    case Failure::None:
    case Failure::NotADatabase:
    case Failure::Damaged:
    case Failure::NewerSchema:
    case Failure::WriteFailed:
    case Failure::Missing:
        return false;
    }
    return false;
}

QString outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Playing:
        return QStringLiteral("playing");
    case Outcome::Finished:
        return QStringLiteral("finished");
    case Outcome::Reset:
        return QStringLiteral("reset");
    case Outcome::Closed:
        return QStringLiteral("closed");
    }
    return QStringLiteral("playing");
}

QString textKey(std::u32string_view wholeText)
{
    const QByteArray utf8
            = QString::fromUcs4(wholeText.data(), static_cast<qsizetype>(wholeText.size()))
                      .toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex());
}

QString builtInTextKey(int index)
{
    // Worked out once: the games and guesses of a record from before the
    // passage columns are read with it row by row.
    static const std::array<QString, kTextCount> keys = [] {
        std::array<QString, kTextCount> k;
        for (int i = 0; i < kTextCount; ++i)
            k[static_cast<std::size_t>(i)] = textKey(fullText(i));
        return k;
    }();
    return keys.at(static_cast<std::size_t>(index));
}

} // namespace velmora::store
