#pragma once

#include "commandresult.h"

#include <cstdio>

namespace velmora::app {

struct Options;

// Writes the CSV to `out`, or to a new file; an existing file is never
// replaced, a link is never followed to make one, and a failed export
// leaves no partial file behind. The rows come from the local record, or
// from the shared server when one is configured and --local is not given.
// A record that is not there yet is noted on `err`.
Result<> runExport(const Options &options, std::FILE *out, std::FILE *err);

} // namespace velmora::app
