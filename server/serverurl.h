#pragma once

#include "serverresult.h"

#include <QString>
#include <QStringList>

#include <optional>

class QSqlDatabase;

namespace velmora::server {

// Where the shared PostgreSQL server is and how to log in to it, read from a
// URL of the form postgresql://user[:password]@host[:port]/dbname?options.
// A password may be given in the URL; it is used to log in but never shown:
// every text meant for people goes through redacted() or scrub().
class ServerUrl
{
public:
    // The parsed URL, or why not in a message that names the URL with its
    // password hidden.
    static Result<ServerUrl> parse(const QString &text);

    // Empty host: libpq's default (the local socket); a host beginning with
    // a slash is the folder of a unix socket.
    const QString &host() const { return m_host; }
    // -1: libpq's default port.
    int port() const { return m_port; }
    const QString &user() const { return m_user; }
    const QString &password() const { return m_password; }
    const QString &databaseName() const { return m_databaseName; }

    // The options given to libpq beside host, port, user, password and
    // database, in the driver's "key=value;key=value" form: those of the URL
    // plus a connection timeout and TCP keepalives unless the URL sets them.
    QString connectOptions() const;

    // The URL as it may be shown: any password replaced by ***.
    QString redacted() const;
    // The message with every occurrence of the password replaced by ***.
    QString scrub(QString message) const;

    // The same server and login, in another of its databases.
    ServerUrl withDatabase(const QString &name) const;

    // Sets the connection's host, port, user, password, name and options.
    void applyTo(QSqlDatabase &database) const;

private:
    QString m_host;
    int m_port = -1;
    QString m_user;
    QString m_password;
    QString m_databaseName;
    // key=value pairs, values already quoted for libpq.
    QStringList m_options;
    QString m_redacted;
};

// A URL text as it may be shown when it could not be parsed: whatever
// stands between "scheme://user:" and "@", and any password= value, as ***.
QString redactUrlText(const QString &text);

} // namespace velmora::server
