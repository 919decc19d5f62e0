#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace velmora::testing {

// A throw-away PostgreSQL 15 cluster in a temporary folder, for tests and
// benchmarks: made with initdb, run with pg_ctl, removed with its folder.
// It listens on a unix socket in that folder (no password: the fixture's
// own door) and on a free TCP port of 127.0.0.1 (SCRAM passwords, so that
// a wrong password is really refused). PostgreSQL will not run as root:
// when the tests do, the cluster runs as the user "nobody".
class PostgresCluster
{
public:
    static inline const QString kAdmin = QStringLiteral("velmora_admin");
    static inline const QString kAdminPassword = QStringLiteral("admin-secret");

    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster &) = delete;
    PostgresCluster &operator=(const PostgresCluster &) = delete;

    // Makes the cluster on first use and starts the server; false with
    // error() set when that fails.
    bool start();
    // Stops the server: "fast" ends sessions cleanly, "immediate" as a
    // crash would.
    bool stop(bool immediate = false);
    bool isRunning() const { return m_running; }

    const QString &error() const { return m_error; }
    QString socketFolder() const;
    int port() const { return m_port; }
    QString binFolder() const { return m_bin; }

    // A URL for a login through the unix socket (no password asked).
    QString socketUrl(const QString &user, const QString &database) const;
    // A URL for a login over TCP, with the password in it when given.
    QString tcpUrl(const QString &user, const QString &password, const QString &database) const;

    // Runs SQL through psql as the administrator over the socket: true on
    // success; the output (unaligned, tuples only) in *output.
    bool psql(const QString &database, const QString &sql, QString *output = nullptr,
              const QStringList &extraArguments = {});
    // The first field of the first row of a query, or an empty string.
    QString value(const QString &database, const QString &sql);

    // The command line that runs a program of PostgreSQL's as the server's
    // user.
    QStringList asServerUser(const QString &program, const QStringList &arguments) const;

private:
    bool run(const QStringList &command, QString *output = nullptr, int timeoutMs = 120000);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_bin;
    QString m_error;
    int m_port = 0;
    bool m_initialized = false;
    bool m_running = false;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
    bool m_dropPrivileges = false;
};

} // namespace velmora::testing
