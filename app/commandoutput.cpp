#include "commandoutput.h"
#include "options.h"
#include "store.h"

#include <QDir>

namespace velmora::app {

bool writeAll(std::FILE *file, const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file)
           == static_cast<std::size_t>(bytes.size());
}

int fail(std::FILE *err, const QString &message)
{
    writeAll(err, (QStringLiteral("velmora: ") + message + u'\n').toUtf8());
    return 1;
}

int outputFailed(std::FILE *err, int error)
{
    return fail(err, QStringLiteral("the output could not be written: %1")
                             .arg(store::systemErrorText(error)));
}

void noteMissing(const Options &options, std::FILE *err)
{
    if (options.databaseGiven)
        writeAll(err,
                 QStringLiteral("velmora: %1 does not exist; nothing has been recorded there\n")
                         .arg(QDir::toNativeSeparators(options.database))
                         .toUtf8());
}

} // namespace velmora::app
