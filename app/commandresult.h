#pragma once

#include "result.h"

namespace velmora::app {

// What went wrong in a command without a window, so that callers and tests
// can tell the conditions apart; the Error has the sentence for the user.
// Only runCommand turns a failure into an exit status: 2 for Usage, else 1.
enum class Failure {
    None,
    Usage, // what the command line names for a command cannot be used
    Invalid, // an input that cannot be used: a server address, a passage file
    Record, // the local record could not be read
    Server, // the shared server cannot be reached, or failed a request
    Output, // the output, or the file to write, could not be written
};

using Error = velmora::Error<Failure>;
template<typename T = void>
using Result = velmora::Result<T, Failure>;

} // namespace velmora::app
