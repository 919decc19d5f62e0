#pragma once

#include "store.h"

#include <QString>

#include <set>
#include <vector>

namespace velmora::store {

// The recorded games of one passage set: the built-in texts, or the
// passages of one passage file.
struct PassageSet
{
    QString name; // the passage file's name; empty for the built-in texts
    std::vector<PressCounts> games; // each game's counts, to pool or resample
    std::set<QString> passages; // the keys of the texts its games played
};

// The recorded games with at least one solved letter, grouped by passage
// set: the built-in texts first (when any was played), then the passage
// files by name. Also how many distinct texts were played in all.
struct PassageSets
{
    std::size_t distinctPassages = 0;
    std::vector<PassageSet> sets;
};
PassageSets groupByPassageSet(const std::vector<GameCounts> &games);

} // namespace velmora::store
