/*
 * Reads the passage options, prints the check of a passage file, and settles which passage file to
 * play: the command line's, or the stored setting when that is empty.
 */
#include "passageoptions.h"
#include "passagefile.h"
#include "passagereport.h"

namespace velmora::app {

namespace {

const QString kPassagesOption = QStringLiteral("passages");
const QString kCheckOption = QStringLiteral("check-passages");

void write(std::FILE *stream, const QString &text)
{
    // The length must be that of the bytes, not of the text: a Greek letter takes two or three
    // bytes in UTF-8.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

} // namespace

PassageOptions passageOptions(const QCommandLineParser &parser)
{
    return PassageOptions{parser.value(kPassagesOption), parser.value(kCheckOption),
                          parser.isSet(kCheckOption)};
}

Result<> runPassageCheck(const QString &path, std::FILE *out)
{
    const passages::PassageFile file = passages::readPassageFile(path);
    // A file that could not be read has nothing to list.
    if (!file.passages.empty() || !file.skipped.empty())
        write(out, passages::checkListing(file));
    // Flushed before the result is known, so the listing is out ahead of a message the caller may
    // print about the failure.
    std::fflush(out);
    if (!file.usable())
        return Error{Failure::Invalid, file.error};
    return {};
}

QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmora"),
                     QStringLiteral("Velmora"));
}

QString passageFileToPlay(const QString &fromCommandLine, const QSettings &settings)
{
    if (!fromCommandLine.isEmpty())
        return fromCommandLine;
    return settings.value(kPassageFileKey).toString();
}

} // namespace velmora::app
