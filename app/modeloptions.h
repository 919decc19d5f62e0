#pragma once

#include <QCommandLineParser>
#include <QSettings>
#include <QString>

namespace velmora::app {

// The settings key that names a corpus for the machine's model.
inline const QString kCorpusKey = QStringLiteral("model/corpus");

// What --corpus <file> and --export-model <file> were given.
struct ModelOptions
{
    QString corpus; // --corpus
    QString exportFile; // --export-model; "-" for standard output
    bool exportModel = false;
};
ModelOptions modelOptions(const QCommandLineParser &parser);

// The corpus to train on: the command line's, else the settings'; empty
// for none.
QString corpusToUse(const QString &fromCommandLine, const QSettings &settings);

} // namespace velmora::app
