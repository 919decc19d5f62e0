#pragma once

// How the record driver and the record test play a text: for each letter
// some wrong keys, then the right one, through the window driver's solve().
#include "ui_test_support.h"

namespace velmora::test {

// How many presses the letter at `position` takes.
inline int pressesFor(int position)
{
    return 1 + (position * 7) % 4;
}

} // namespace velmora::test

namespace velmora::test {

// How the betting driver and its tests bet on the letter at `position`:
// this many chips on the true letter, and one on Omega at odd positions.
inline int chipsFor(int position)
{
    return position % 4;
}

} // namespace velmora::test
