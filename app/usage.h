#pragma once

#include <QString>

class QCommandLineParser;

namespace velmora::app {

// Gives the parser every option of the table (optiontable.h).
void addTableOptions(QCommandLineParser &parser);

// The help text, from the same table: the synopsis, the summary and the
// options by group, each with its value and the arguments that follow it.
QString usageText();

// An option as it is written on the command line with its arguments,
// e.g. "--add-players <url> <file>" or "-h, --help".
QString optionSynopsis(int row);

} // namespace velmora::app
