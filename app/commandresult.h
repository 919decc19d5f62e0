#pragma once

#include "result.h"

namespace velmora::app {

// What went wrong in a command without a window, so that callers and tests
// can tell the conditions apart; the Error has the sentence for the user.
// Only the commands themselves turn a failure into an exit status.
enum class Failure {
    None,
    Invalid, // a server address that cannot be used
    Record, // the local record could not be read
    Server, // the shared server cannot be reached, or failed a request
};

using Error = velmora::Error<Failure>;
template<typename T = void>
using Result = velmora::Result<T, Failure>;

} // namespace velmora::app
