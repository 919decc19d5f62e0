#pragma once

#include "serverresult.h"
#include "serverurl.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace velmora::server {

// How things stand between this program and the shared server.
enum class ServerState {
    NotConfigured, // no server given: the program works on its own
    Connecting, // not tried yet
    Reachable, // logged in, tables ready
    Unreachable, // no answer: down, wrong address, network gone
    LoginRefused, // the server answered and refused this login
    SchemaMissing, // logged in, but the server has not been set up
    SchemaNewer, // set up by a newer program; left alone
    Rejected, // the server refused the data sent
    NotAPlayer, // logged in with a login that is not one of the class's players
};

// A short English description of the state, for standard error and logs.
QString describe(ServerState state);

// One connection to the server, for use in the thread that made it (Qt SQL
// connections belong to their thread). Removes its connection when
// destroyed. Every message it gives has the password hidden.
class ServerConnection
{
public:
    explicit ServerConnection(const ServerUrl &url);
    ~ServerConnection();
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    const ServerUrl &url() const { return m_url; }

    // Logs in and checks the tables: Reachable, or what stands in the way
    // with message() saying why.
    ServerState open();
    // Logs in only (for setting the server up); a failure says why, with
    // the password hidden.
    Result<> openWithoutCheck();
    void close();
    bool isOpen() const;

    // Called by open() once the server has let the login in, before the
    // tables are checked: the first moment the connection's socket exists.
    void setLoggedInHook(std::function<void()> hook) { m_loggedIn = std::move(hook); }
    // A descriptor of its own for the open connection's socket (closed by
    // the caller), or -1. Shutting it down from another thread breaks off
    // whatever the connection waits for: the statement fails at once as a
    // lost connection.
    int duplicateSocket();

    QSqlDatabase &database() { return m_database; }
    // The login the server knows this connection by (session_user), read
    // when open() succeeds; empty before.
    const QString &login() const { return m_login; }
    // Why open() did not reach Reachable.
    const QString &message() const { return m_message; }

    // Whether a failed statement means that the connection is gone (so
    // that the next try must log in again) rather than that the server
    // refused the statement.
    static bool isConnectionLost(const class QSqlError &error);
    // A failed statement as a failure: Failure::Lost when the connection
    // is gone, else Failure::Server, with the driver's message (not yet
    // scrubbed of the address's secrets).
    static Error failureOf(const QSqlError &error);

    // The driver's message for the error, password hidden.
    QString errorText(const QSqlError &error) const;

private:
    ServerUrl m_url;
    QString m_name;
    QSqlDatabase m_database;
    QString m_message;
    QString m_login;
    std::function<void()> m_loggedIn;
};

// Whether a failed login met a server (or a login) at its limit of
// connections: not a refusal, tried again later.
bool isServerFull(const QString &driverMessage);

// Whether a failed login was refused by the server (wrong password, unknown
// user or database, not allowed by its rules) rather than not answered.
bool isLoginRefusal(const QString &driverMessage);
// Whether it refused the password (or the login it belongs to) itself, as
// when the teacher has given the player a new one.
bool isPasswordRefusal(const QString &driverMessage);

} // namespace velmora::server
