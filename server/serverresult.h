#pragma once

#include "result.h"

namespace velmora::server {

// What went wrong in the shared server's part, so that callers can tell
// the conditions apart; the Error has the sentence for the user.
enum class Failure {
    None,
    Invalid, // an address or a class list that cannot be used
    Server, // the server refused or failed a request
    Lost, // the connection to the server was lost during a request
    Record, // the local record could not be read or written
    File, // another local file (the password file) could not be read or written
};

using Error = velmora::Error<Failure>;
template<typename T = void>
using Result = velmora::Result<T, Failure>;

} // namespace velmora::server
