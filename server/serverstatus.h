#pragma once

#include "serverconnection.h"
#include "uploadbatch.h"

#include <QMetaType>
#include <QString>

#include <vector>

namespace velmora::server {

// What the uploader tells the rest of the program after each try.
struct ServerStatus
{
    ServerState state = ServerState::NotConfigured;
    // Why the server cannot be used (password hidden); empty when it can.
    QString message;
    // Guesses recorded here and not yet confirmed by the server; -1 if
    // unknown.
    qint64 pendingGuesses = -1;
    // Guesses confirmed by the server during this run.
    qint64 sentGuesses = 0;
    // Whether the uploader holds a connection to the server now: it gives
    // it back when it has had nothing to do for a while.
    bool connected = false;
    // The games that the server did not take during this run, each once;
    // they stay unsent on this machine.
    std::vector<RefusedGame> refused;
};

} // namespace velmora::server

Q_DECLARE_METATYPE(velmora::server::ServerStatus)
