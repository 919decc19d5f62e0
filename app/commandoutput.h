#pragma once

#include "commandresult.h"

#include <QStringList>

#include <vector>

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace velmora::app {

struct Options;

// What the commands without a window write, and how they fail.

// Writes all of `bytes` to `file`; false when it could not.
// A figure with three decimals, as the reports print them.
QString fixed3(long double value);
// L as the reports print it: marked with "*" where it exceeds U, so that no
// row shows L above U without the note below its table.
QString lowerFixed3(long double lower, long double upper);
// The note under a table with a marked L, line ended; empty when `marked`
// is false.
QString lowerAboveUpperNote(bool marked);
// Rows as a table: names to the left, figures to the right, two spaces
// between columns.
QString aligned(const std::vector<QStringList> &table);
bool writeAll(std::FILE *file, const QByteArray &bytes);
// Says "velmora: `message`" on `err` and gives the exit status 1.
int fail(std::FILE *err, const QString &message);
// The exit status of a command: 0 done; else the reason on `err`, and 2
// when the command line named something that cannot be used, 1 otherwise.
int exitStatus(const Result<> &done, std::FILE *err);
// The standard output's own failure, with the system's reason (an errno
// value).
Error outputFailure(int error);
// Nothing has been recorded in a record that is not there yet: the
// commands say so with what they print, and only a file named on the
// command line also gets a line of its own, in case the name is wrong.
void noteMissing(const Options &options, std::FILE *err);

} // namespace velmora::app
