#pragma once

#include "options.h"

#include <cstdio>
#include <optional>

namespace velmora::app {

// Runs a command that needs neither a window nor a database (the usage, the
// version, a usage error, --check-passages) and gives the exit code: 0
// done, 1 failed (message on `err`), 2 usage error. Gives nothing for a
// command on a database (the record or the class server): those are run by
// the record module (recordcommands.h), which is loaded for them alone.
std::optional<int> runCommand(const Options &options, std::FILE *out, std::FILE *err);

} // namespace velmora::app
