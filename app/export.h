#pragma once

#include "commandresult.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>

namespace velmora::app {

struct Options;

// Writes the CSV to `out`, or to a new file; an existing file is never
// replaced, a link is never followed to make one, and a failed export
// leaves no partial file behind. The rows come from the local record, or
// from the shared server when one is configured and --local is not given.
// A record that is not there yet is noted on `err`.
Result<> runExport(const Options &options, std::FILE *out, std::FILE *err);

// Writes every bet of the local record's betting games as CSV
// (store::betCsvColumns()) to `out` or a new file, as runExport.
Result<> runBetsExport(const Options &options, std::FILE *out, std::FILE *err);

// Writes every text of the local record as CSV, passage,source,text: its
// key, the passage file its games named (a line for each; empty for the
// built-in texts) and the text whole, to `out` or a new file as runExport.
Result<> runPassagesExport(const Options &options, std::FILE *out, std::FILE *err);

// Writes what `produce` hands to its writer to `path` (- for `out`): a new
// file, never one that exists, and none at all when `produce` or a write
// fails.
using CsvWrite = std::function<void(const QByteArray &)>;
Result<> writeCsvOutput(const QString &path, std::FILE *out,
                        const std::function<Result<>(const CsvWrite &)> &produce);

} // namespace velmora::app
