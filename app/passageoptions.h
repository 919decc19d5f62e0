#pragma once

#include "commandresult.h"

#include <QCommandLineParser>
#include <QSettings>
#include <QString>

#include <cstdio>

namespace velmora::app {

// The settings key that names a passage file for every start.
inline const QString kPassageFileKey = QStringLiteral("passages/file");

// What --passages <file> and --check-passages <file> were given; empty
// when not set.
struct PassageOptions
{
    QString file; // --passages
    QString checkFile; // --check-passages
    bool check = false;
};
PassageOptions passageOptions(const QCommandLineParser &parser);

// --check-passages: prints the file's passages as the game will play them
// on `out`; fails, with the reason, when nothing in the file can be
// played. Needs no display.
Result<> runPassageCheck(const QString &path, std::FILE *out);

// The user's settings of the program (~/.config/Velmora/Velmora.conf on
// Linux), named outright so that they do not depend on the application's
// organisation name, which also decides where the record lives.
QSettings userSettings();

// The passage file to play: the one the command line names, else the one
// the settings name; empty for the built-in texts.
QString passageFileToPlay(const QString &fromCommandLine, const QSettings &settings);

} // namespace velmora::app
