#pragma once

#include "environment.h"

#include <QCommandLineParser>
#include <QSettings>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora::passages {
class PassageDeck;
}

namespace velmora::app {

// The settings key that names a passage file for every start.
inline const QString kPassageFileKey = QStringLiteral("passages/file");

// --passages FILE and --check-passages FILE.
void addPassageOptions(QCommandLineParser &parser);

// The command line's arguments, before any application object exists.
QStringList argumentsOf(int argc, char **argv);

// Runs --check-passages when it was given: prints the file's passages to
// standard output and any error to standard error, and returns the exit
// status (0, or 1 when nothing in the file can be played). Needs no
// application object and no display. Nothing when the option was not given.
std::optional<int> runPassageCheck(const QCommandLineParser &parser);

// The passage file to play: the one the command line names, else the one
// the settings name; empty for the built-in texts.
QString passageFileToPlay(const QCommandLineParser &parser, const QSettings &settings);

// Loads the passage file `path` and lets the environment's resets play its
// passages. A file that cannot be played is reported through the
// environment's error reporter and leaves the built-in texts; skipped
// passages are noted on standard error. Returns the deck, which the
// environment shares; null when the built-in texts stay.
std::shared_ptr<passages::PassageDeck> usePassageFile(const QString &path,
                                                      ui::Environment &environment);

} // namespace velmora::app
