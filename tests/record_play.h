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
