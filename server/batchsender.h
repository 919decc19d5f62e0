#pragma once

#include "serverresult.h"
#include "uploadbatch.h"

namespace velmora::server {

class ServerConnection;

// Sends batches of records over one open connection: each batch in one call
// of the server's upload function (the rows as arrays, unnested on the
// server), every row keyed so that a batch sent twice adds nothing.
class BatchSender
{
public:
    explicit BatchSender(ServerConnection &connection);

    // The games the server refused, once it has answered for the whole
    // batch: it holds every game of it but those. Otherwise nothing of it
    // is kept, and the failure says why as ServerConnection::failureOf does.
    Result<std::vector<RefusedGame>> send(const UploadBatch &batch);

private:
    QString literal(const QString &text) const;

    ServerConnection &m_connection;
};

} // namespace velmora::server
