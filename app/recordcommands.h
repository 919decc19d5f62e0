#pragma once

#include "commandresult.h"
#include "reportdocument.h"

#include <cstdio>

namespace velmora::app {

struct Options;

// Runs a command that needs no window, those on a database (the record or
// the class server) included, and gives the exit code: 0 done, 1 failed
// (message on `err`), 2 usage error.
// The statistics of --report (the record's, or the class server's when one
// is used, with the machine's beside them), which --report prints as text
// and --report-pdf draws; a record that does not exist yet is noted on
// `err` when it was named.
Result<store::ReportDocument> reportDocument(const Options &options, std::FILE *err);

int runRecordCommand(const Options &options, std::FILE *out, std::FILE *err);

} // namespace velmora::app
