#pragma once

#include <cstdio>

namespace velmora::app {

struct Options;

// Runs a command that needs no window (all but Play) and gives the exit
// code: 0 done, 1 failed (message on `err`), 2 usage error.
int runCommand(const Options &options, std::FILE *out, std::FILE *err);

} // namespace velmora::app
