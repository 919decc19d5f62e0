#pragma once

#include "serverresult.h"
#include "uploadbatch.h"

#include <QString>

#include <functional>
#include <memory>

namespace velmora::server {

// The records on this machine that the server has not confirmed yet. The
// uploader makes its own instance in its own thread, so an implementation
// may hold a connection of that thread.
class PendingRecords
{
public:
    virtual ~PendingRecords() = default;

    // The oldest records not yet confirmed, at most about `maxGuesses`
    // guesses; empty when everything has been sent.
    virtual Result<UploadBatch> next(int maxGuesses) = 0;
    // The server holds everything in the batch but the refused games,
    // which stay unsent; `login` is the server's login that sent it.
    virtual Result<> markUploaded(const UploadBatch &batch, const std::vector<RefusedGame> &refused,
                                  const QString &login)
            = 0;
    // Leaves the game out of later batches of this instance: the server
    // refused it, and it must not hold back the rest. It stays unsent. A
    // game refused as malformed is set aside for good where the records
    // allow it; any other is offered again by the next instance (the
    // program's next run).
    virtual void setAside(const RefusedGame &game) = 0;
    // How many guesses wait, or -1 if that cannot be told.
    virtual qint64 pendingGuesses() = 0;
};

using PendingRecordsFactory = std::function<std::unique_ptr<PendingRecords>()>;

} // namespace velmora::server
