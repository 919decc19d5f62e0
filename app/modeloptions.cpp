/*
 * Reads the model options off a parsed command line and lets its corpus override the stored
 * setting.
 */
#include "modeloptions.h"

namespace velmora::app {

ModelOptions modelOptions(const QCommandLineParser &parser)
{
    ModelOptions options;
    options.corpus = parser.value(QStringLiteral("corpus"));
    // Tells an absent option from an empty file name.
    options.exportModel = parser.isSet(QStringLiteral("export-model"));
    options.exportFile = parser.value(QStringLiteral("export-model"));
    return options;
}

QString corpusToUse(const QString &fromCommandLine, const QSettings &settings)
{
    if (!fromCommandLine.isEmpty())
        return fromCommandLine;
    return settings.value(kCorpusKey).toString();
}

} // namespace velmora::app
