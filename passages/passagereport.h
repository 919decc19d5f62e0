#pragma once

#include "passagefile.h"

#include <QString>

namespace velmora::passages {

// The listing of a checked passage file: every passage to play with its
// number, its source line and its four lines as the game shows them, then
// every skipped passage with its line and the reason, then a summary line.
// The file's error, if any, is not part of it.
QString checkListing(const PassageFile &file);

// A one-line note on the passages that were skipped, for standard error;
// empty when none was.
QString skippedNote(const PassageFile &file);

// Why a passage was skipped, in words.
QString skipReason(const SkippedPassage &skipped);

} // namespace velmora::passages
