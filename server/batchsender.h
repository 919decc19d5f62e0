#pragma once

#include "uploadbatch.h"

#include <QSqlError>

namespace velmora::server {

class ServerConnection;

// Sends batches of records over one open connection: each batch in one
// transaction, each table in one statement (the rows as arrays, unnested on
// the server), every row keyed so that a batch sent twice adds nothing.
class BatchSender
{
public:
    explicit BatchSender(ServerConnection &connection);

    // True when the server has committed the whole batch; otherwise
    // nothing of it is kept and error() says why.
    bool send(const UploadBatch &batch);
    const QSqlError &error() const { return m_error; }

private:
    QString literal(const QString &text) const;
    bool run(const QString &statement);

    ServerConnection &m_connection;
    QSqlError m_error;
};

} // namespace velmora::server
