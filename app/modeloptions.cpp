#include "modeloptions.h"

namespace velmora::app {

void addModelOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
            QStringLiteral("corpus"),
            QStringLiteral("Train the machine's model on <file> too: UTF-8 Greek text of up to "
                           "64 MiB (default: the setting model/corpus)."),
            QStringLiteral("file")));
    parser.addOption(QCommandLineOption(
            QStringLiteral("export-model"),
            QStringLiteral("Write, per recorded game and position, the machine's rank of the "
                           "letter and -log2 of its probability as CSV to <file> (- for "
                           "standard output) and exit. An existing file is not replaced."),
            QStringLiteral("file")));
}

ModelOptions modelOptions(const QCommandLineParser &parser)
{
    ModelOptions options;
    options.corpus = parser.value(QStringLiteral("corpus"));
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
