#pragma once

#include "uploadbatch.h"

#include <QSqlError>

namespace velmora::server {

class ServerConnection;

// Sends batches of records over one open connection: each batch in one call
// of the server's upload function (the rows as arrays, unnested on the
// server), every row keyed so that a batch sent twice adds nothing.
class BatchSender
{
public:
    explicit BatchSender(ServerConnection &connection);

    // True when the server has answered for the whole batch: it holds
    // every game of it but those in refused(). Otherwise nothing of it is
    // kept and error() says why.
    bool send(const UploadBatch &batch);
    const QSqlError &error() const { return m_error; }
    const std::vector<RefusedGame> &refused() const { return m_refused; }

private:
    QString literal(const QString &text) const;

    ServerConnection &m_connection;
    QSqlError m_error;
    std::vector<RefusedGame> m_refused;
};

} // namespace velmora::server
