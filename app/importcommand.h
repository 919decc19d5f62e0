#pragma once

#include <cstdio>

namespace velmora::app {

struct Options;

// --import: adds to the record every game of each file named, and of every
// record and CSV in each folder named (in name order, not below it). Says
// per file what it added, found there already and refused on `out`, each
// refusal with its file and line on `err`, and how far a large import has
// gone on `err` at most once a second. Returns 0 when every file went in
// whole, 1 when any was refused in part or whole (the others are taken).
int runImport(const Options &options, std::FILE *out, std::FILE *err);

} // namespace velmora::app
