/*
 * Runs a private PostgreSQL server by calling initdb, pg_ctl and psql as child processes. The
 * constructor settles which programs and which user to use; start() creates the data folder once
 * and then tries ports until the server is up. The commands pass through run(), which waits for
 * them and keeps the text of a failure in m_error. start() has to succeed before the URLs, psql()
 * and value() are of use, since they rely on the folder and the port it sets. The folder holds the
 * data, the log and the socket, and outlives a stop(), so the same cluster can be started again.
 */
#include "postgrescluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::testing {

namespace {

// A TCP port of 127.0.0.1 that nothing listens on right now.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel to choose a free port; getsockname() then tells which one it took.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // Still 0 if a call failed. The socket is closed by now, so the server can bind the port, but
    // so can another process.
    return port;
}

} // namespace

PostgresCluster::PostgresCluster()
{
    m_bin = qEnvironmentVariable("VELMORA_PG_BINDIR", QStringLiteral("/usr/lib/postgresql/15/bin"));
    if (::geteuid() == 0) {
        // getpwnam() returns a pointer to storage that later calls may overwrite, so the two
        // numbers are copied. Without such a user the commands run as the caller.
        const passwd *user = ::getpwnam("nobody");
        if (user) {
            m_dropPrivileges = true;
            m_uid = user->pw_uid;
            m_gid = user->pw_gid;
        }
    }
}

PostgresCluster::~PostgresCluster()
{
    // The data is about to be deleted, so a clean shutdown would only cost time. The server has to
    // stop here, before the member m_folder is destroyed and removes the files under it.
    if (m_running)
        stop(true);
}

QStringList PostgresCluster::asServerUser(const QString &program,
                                          const QStringList &arguments) const
{
    // With user and group 65534, initdb becomes setpriv --reuid=65534 --regid=65534
    // --clear-groups, then the full path of initdb and its arguments. It stays a list, so no shell
    // splits or quotes it.
    QStringList command;
    if (m_dropPrivileges) {
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(m_uid)
                << QStringLiteral("--regid=%1").arg(m_gid) << QStringLiteral("--clear-groups");
    }
    command << QDir(m_bin).filePath(program) << arguments;
    return command;
}

bool PostgresCluster::run(const QStringList &command, QString *output, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Settings the caller has for another server must not reach these programs.
    environment.remove(QStringLiteral("PGPASSWORD"));
    environment.remove(QStringLiteral("PGHOST"));
    environment.remove(QStringLiteral("PGPORT"));
    // There is no folder before the first start().
    if (m_folder)
        environment.insert(QStringLiteral("HOME"), m_folder->path());
    process.setProcessEnvironment(environment);
    // Error messages land in the same text as the output, which is how they get into m_error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForStarted()) {
        m_error = QStringLiteral("%1 did not start: %2")
                          .arg(command.first(), process.errorString());
        return false;
    }
    // A program that reads its input meets the end of it at once and does not wait until the
    // timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        m_error = QStringLiteral("%1 took too long").arg(command.join(u' '));
        return false;
    }
    const QString text = QString::fromUtf8(process.readAll());
    // Filled in before the exit code is checked, so the caller sees the output of a failed command
    // too.
    if (output)
        *output = text;
    // The exit code means something only after a normal exit, so a crash is checked first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("%1 failed: %2").arg(command.join(u' '), text);
        return false;
    }
    return true;
}

QString PostgresCluster::socketFolder() const
{
    return m_folder ? m_folder->path() : QString();
}

bool PostgresCluster::start()
{
    if (m_running)
        return true;
    if (!QFileInfo(QDir(m_bin).filePath(QStringLiteral("initdb"))).isExecutable()) {
        m_error = QStringLiteral("PostgreSQL 15 is not installed (no %1/initdb); ./build.sh test "
                                 "installs it")
                          .arg(m_bin);
        return false;
    }
    if (!m_initialized) {
        // The folder also holds the unix socket, whose path may be only about 100 bytes long, so
        // the name is kept short. After a failed attempt the new folder replaces the old one,
        // which is removed.
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                                   + QStringLiteral("/velmora-pg-XXXXXX"));
        if (!m_folder->isValid()) {
            m_error = QStringLiteral("no temporary folder: %1").arg(m_folder->errorString());
            return false;
        }
        const QString passwordFile = m_folder->filePath(QStringLiteral("admin-password"));
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(kAdminPassword.toUtf8() + '\n') < 0) {
            m_error = QStringLiteral("cannot write %1").arg(passwordFile);
            return false;
        }
        // Closing writes out the buffer; initdb would otherwise find the file empty.
        file.close();
        if (m_dropPrivileges) {
            // Root owns both so far and the folder is closed to others, so the server's user could
            // neither read the password nor create the data folder.
            for (const QString &path : {m_folder->path(), passwordFile}) {
                if (::chown(QFile::encodeName(path).constData(), m_uid, m_gid) != 0) {
                    m_error = QStringLiteral("cannot hand %1 to the server's user").arg(path);
                    return false;
                }
            }
        }
        if (!run(asServerUser(QStringLiteral("initdb"),
                              {QStringLiteral("-D"), m_folder->filePath(QStringLiteral("data")),
                               QStringLiteral("-U"), kAdmin,
                               QStringLiteral("--pwfile=") + passwordFile,
                               QStringLiteral("--auth-local=trust"),
                               QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"),
                               QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                               QStringLiteral("--no-sync")})))
            return false;
        // Set only after initdb succeeded, so that a failure before this point makes the next
        // start() begin again with a new folder.
        m_initialized = true;
    }

    // A port that another test took between the look and the start makes
    // the start fail: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The first attempt keeps the port of an earlier run, so URLs handed out before a stop()
        // hold after a restart.
        if (m_port == 0 || attempt > 0)
            m_port = freePort();
        // pg_ctl passes this string through a shell, so the folder's path must not contain spaces.
        // Without fsync a crash of the server alone loses nothing, as the kernel still has the
        // writes.
        const QString options
                = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -c unix_socket_directories=%2"
                                 " -c fsync=off -c full_page_writes=off -c max_connections=120"
                                 " -c log_min_messages=warning")
                          .arg(m_port)
                          .arg(m_folder->path());
        // -w waits until the server accepts connections, for at most 60 seconds. That is less than
        // the 120 of run(), so pg_ctl reports the failure itself.
        if (run(asServerUser(QStringLiteral("pg_ctl"),
                             {QStringLiteral("-D"), m_folder->filePath(QStringLiteral("data")),
                              QStringLiteral("-l"),
                              m_folder->filePath(QStringLiteral("server.log")),
                              QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                              QStringLiteral("-o"), options, QStringLiteral("start")}))) {
            m_running = true;
            return true;
        }
    }
    QFile log(m_folder->filePath(QStringLiteral("server.log")));
    if (log.open(QIODevice::ReadOnly))
        m_error += QStringLiteral("\nserver log:\n") + QString::fromUtf8(log.readAll().right(4000));
    return false;
}

bool PostgresCluster::stop(bool immediate)
{
    if (!m_running)
        return true;
    const bool stopped = run(asServerUser(
            QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_folder->filePath(QStringLiteral("data")), QStringLiteral("-m"),
             immediate ? QStringLiteral("immediate") : QStringLiteral("fast"), QStringLiteral("-w"),
             QStringLiteral("stop")}));
    // After a failed stop the server still counts as running, so the destructor tries again.
    if (stopped)
        m_running = false;
    return stopped;
}

QString PostgresCluster::socketUrl(const QString &user, const QString &database) const
{
    // A folder cannot stand where a URL has its host, so it goes into the host parameter. The port
    // is needed all the same, as it is part of the socket file's name.
    return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4")
            .arg(user, database, socketFolder())
            .arg(m_port);
}

QString PostgresCluster::tcpUrl(const QString &user, const QString &password,
                                const QString &database) const
{
    const QString login = password.isEmpty() ? user : user + u':' + password;
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(login).arg(m_port).arg(database);
}

bool PostgresCluster::psql(const QString &database, const QString &sql, QString *output,
                           const QStringList &extraArguments)
{
    // psql is a client and may run as root, so it is not started through asServerUser().
    // ON_ERROR_STOP makes a script end with an error code at the first failed statement.
    QStringList command{QDir(m_bin).filePath(QStringLiteral("psql")),
                        QStringLiteral("-X"),
                        QStringLiteral("-q"),
                        QStringLiteral("-A"),
                        QStringLiteral("-t"),
                        QStringLiteral("-v"),
                        QStringLiteral("ON_ERROR_STOP=1"),
                        QStringLiteral("-h"),
                        socketFolder(),
                        QStringLiteral("-p"),
                        QString::number(m_port),
                        QStringLiteral("-U"),
                        kAdmin,
                        QStringLiteral("-d"),
                        database};
    command << extraArguments;
    // Without SQL there is no -c, so the extra arguments can name a script instead.
    if (!sql.isEmpty())
        command << QStringLiteral("-c") << sql;
    return run(command, output);
}

QString PostgresCluster::value(const QString &database, const QString &sql)
{
    QString output;
    // A failed command and a query without rows both give an empty string; only the failure sets
    // m_error.
    if (!psql(database, sql, &output))
        return {};
    return output.section(u'\n', 0, 0).trimmed();
}

} // namespace velmora::testing
