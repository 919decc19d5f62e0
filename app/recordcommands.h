#pragma once

#include <cstdio>

namespace velmora::app {

struct Options;

// Runs a command that needs no window, those on a database (the record or
// the class server) included, and gives the exit code: 0 done, 1 failed
// (message on `err`), 2 usage error.
int runRecordCommand(const Options &options, std::FILE *out, std::FILE *err);

} // namespace velmora::app
