/*
 * Opens a PostgreSQL connection through Qt SQL and turns what goes wrong into a state and a
 * scrubbed message. open() logs in through openWithoutCheck(), runs the hook and then checks the
 * tables; only tables that are ready leave the connection open. Failed logins are told apart by
 * the words of libpq's message, which is why the constructor sets the thread's message language
 * before a connection is opened. Failed statements are told apart by their error type and SQL
 * state instead.
 */
#include "serverconnection.h"
#include "postgresclient.h"
#include "serverschema.h"

#include <QAtomicInteger>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <fcntl.h>

#include <clocale>
#include <locale.h>

namespace velmora::server {

namespace {

QString nextConnectionName()
{
    // Qt SQL keeps its connections in one registry for the whole process, and adding a name again
    // replaces the earlier connection. The counter is atomic because connections are made in
    // several threads; relaxed order is enough, as the numbers need only differ.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("velmora-server-%1").arg(counter.fetchAndAddRelaxed(1));
}

// libpq writes its own messages in the language of the thread's locale;
// they are read here to tell a refusal from silence, so the thread that
// logs in reads them in English.
void useUntranslatedMessagesInThisThread()
{
    // Set for the thread's lifetime, and given back when it ends.
    struct ThreadLocale
    {
        locale_t locale = locale_t(0);
        ThreadLocale()
        {
            const locale_t base = duplocale(LC_GLOBAL_LOCALE);
            if (base == locale_t(0))
                return;
            // Only the message category becomes "C"; the rest of the copy stays as in the global
            // locale, so character handling in this thread does not change.
            locale = newlocale(LC_MESSAGES_MASK, "C", base);
            if (locale == locale_t(0)) {
                // newlocale() takes over the copy when it succeeds, so it is freed here only after
                // a failure. The thread then keeps the locale it had.
                freelocale(base);
                return;
            }
            uselocale(locale);
        }
        ~ThreadLocale()
        {
            if (locale != locale_t(0)) {
                // A locale must not be freed while a thread uses it, so the thread goes back to
                // the global one first.
                uselocale(LC_GLOBAL_LOCALE);
                freelocale(locale);
            }
        }
    };
    // Made on the first call in each thread; later calls in that thread find it there and change
    // nothing.
    thread_local ThreadLocale messages;
}

} // namespace

QString describe(ServerState state)
{
    switch (state) {
    case ServerState::NotConfigured:
        return QStringLiteral("no server configured");
    case ServerState::Connecting:
        return QStringLiteral("connecting");
    case ServerState::Reachable:
        return QStringLiteral("reachable");
    case ServerState::Unreachable:
        return QStringLiteral("not reachable");
    case ServerState::LoginRefused:
        return QStringLiteral("login refused");
    case ServerState::SchemaMissing:
        return QStringLiteral("not set up (no tables)");
    case ServerState::SchemaNewer:
        return QStringLiteral("set up by a newer program");
    case ServerState::Rejected:
        return QStringLiteral("data refused");
    case ServerState::NotAPlayer:
        return QStringLiteral("not a player's login");
    }
    return {};
}

bool isServerFull(const QString &driverMessage)
{
    // PostgreSQL's words for a server or a login at its connection limit:
    // the login is fine, a later try gets in.
    static const QStringList full = {
            QStringLiteral("too many clients"),
            QStringLiteral("too many connections"),
            QStringLiteral("connection slots are reserved"),
    };
    for (const QString &text : full) {
        if (driverMessage.contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isLoginRefusal(const QString &driverMessage)
{
    // Tested first, so that a full server is not taken for a refusal even if its message also
    // holds one of the words below.
    if (isServerFull(driverMessage))
        return false;
    static const QStringList refusals = {
            QStringLiteral("authentication failed"),
            QStringLiteral("no password supplied"),
            QStringLiteral("password authentication"),
            QStringLiteral("pg_hba.conf"),
            QStringLiteral("does not exist"),
            QStringLiteral("permission denied"),
            QStringLiteral("server does not support ssl"),
            QStringLiteral("certificate"),
    };
    // One match is enough: a message ending in "does not exist" (an unknown database, say) is a
    // refusal, while "Connection refused" matches none of them and leaves open() at Unreachable.
    for (const QString &refusal : refusals) {
        if (driverMessage.contains(refusal, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Narrower than isLoginRefusal(): an unknown database or a login without any password is a refusal
// there but not here.
bool isPasswordRefusal(const QString &driverMessage)
{
    return driverMessage.contains(QLatin1String("password authentication failed"),
                                  Qt::CaseInsensitive);
}

ServerConnection::ServerConnection(const ServerUrl &url) : m_url(url), m_name(nextConnectionName())
{
    useUntranslatedMessagesInThisThread();
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    m_url.applyTo(m_database);
}

ServerConnection::~ServerConnection()
{
    m_database.close();
    // The member has to let go of its handle before removeDatabase(), or Qt still counts the
    // connection as in use and warns about it.
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QString ServerConnection::errorText(const QSqlError &error) const
{
    // The database's own text comes first; Qt's combined text stands in when the database gave
    // none.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return m_url.scrub(text);
}

Result<> ServerConnection::openWithoutCheck()
{
    if (!m_database.isValid())
        return Error{Failure::Invalid,
                     QStringLiteral("The PostgreSQL driver of Qt SQL (QPSQL) is not installed.")};
    // Closing first makes each call a fresh login with a new socket, also when the connection was
    // still open.
    m_database.close();
    if (m_database.open())
        return {};
    return Error{Failure::Server, errorText(m_database.lastError())};
}

ServerState ServerConnection::open()
{
    m_message.clear();
    if (const Result<> loggedIn = openWithoutCheck(); !loggedIn) {
        m_message = loggedIn.message();
        return isLoginRefusal(m_message) ? ServerState::LoginRefused : ServerState::Unreachable;
    }
    // A hook that calls duplicateSocket() at this point lets another thread break off the table
    // check below as well, should the server fall silent.
    if (m_loggedIn)
        m_loggedIn();
    const SchemaCheck check = checkServerSchema(m_database);
    switch (check.state) {
    case SchemaState::Ready: {
        QSqlQuery query(m_database);
        // A failure of this query does not change the state; login() then keeps the value it had.
        if (query.exec(QStringLiteral("SELECT session_user")) && query.next())
            m_login = query.value(0).toString();
        return ServerState::Reachable;
    }
    case SchemaState::Missing:
        m_message = QStringLiteral("The server %1 has no Velmora tables; its owner sets it up "
                                   "with velmora --init-server.")
                            .arg(m_url.redacted());
        m_database.close();
        return ServerState::SchemaMissing;
    // Older tables share a state with missing ones because the remedy is the same, --init-server;
    // only the message tells them apart.
    case SchemaState::Older:
        m_message = QStringLiteral("The server %1 was set up by an older program (tables of "
                                   "version %2, this program needs %3); its owner updates it "
                                   "with velmora --init-server.")
                            .arg(m_url.redacted(), QString::number(check.version),
                                 QString::number(schema::kVersion));
        m_database.close();
        return ServerState::SchemaMissing;
    case SchemaState::Newer:
        m_message = QStringLiteral("The server %1 was set up by a newer program (tables of "
                                   "version %2, this program knows %3).")
                            .arg(m_url.redacted(), QString::number(check.version),
                                 QString::number(schema::kVersion));
        m_database.close();
        return ServerState::SchemaNewer;
    case SchemaState::Denied:
        m_message = m_url.scrub(check.error);
        m_database.close();
        return ServerState::LoginRefused;
    case SchemaState::Failed:
        break;
    }
    // Reached when the check failed for some other reason: this counts as no answer, although the
    // login itself went through.
    m_message = m_url.scrub(check.error);
    m_database.close();
    return ServerState::Unreachable;
}

void ServerConnection::close()
{
    m_database.close();
}

bool ServerConnection::isOpen() const
{
    return m_database.isOpen();
}

int ServerConnection::duplicateSocket()
{
    if (!m_database.isOpen() || !m_database.driver())
        return -1;
    const QVariant handle = m_database.driver()->handle();
    // Qt names the type after libpq's struct: "PGconn*" or "pg_conn*".
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0
            && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return -1;
    const Result<const PostgresClient *> client = PostgresClient::get();
    // The variant holds the pointer itself, so constData() points to a PGconn pointer and has to
    // be dereferenced once. The type names compared above are what makes this cast valid.
    PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
    if (!client || !connection)
        return -1;
    const int socket = (*client)->socket(connection);
    // A copy, so that the number stays this socket's even after libpq
    // closes its own descriptor.
    return socket < 0 ? -1 : ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
}

Error ServerConnection::failureOf(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    // Being static, this has no URL to scrub with, so a caller that shows the text must scrub it
    // first.
    return Error{isConnectionLost(error) ? Failure::Lost : Failure::Server, text};
}

bool ServerConnection::isConnectionLost(const QSqlError &error)
{
    if (error.type() == QSqlError::ConnectionError)
        return true;
    // Class 08 holds the connection errors and 57P the server's shutdowns: 57P01, an
    // administrator's stop, counts as lost, while 23505, a duplicate key, is an answer over a
    // working connection.
    const QString code = error.nativeErrorCode();
    // No SQL state: libpq lost the connection before the server answered.
    return code.isEmpty() || code.startsWith(QLatin1String("08"))
           || code.startsWith(QLatin1String("57P"));
}

// Qt SQL uses these values when the connection opens, so they have to be set before open(); a
// connection already open is not changed by them.
void ServerUrl::applyTo(QSqlDatabase &database) const
{
    database.setHostName(m_host);
    database.setPort(m_port);
    database.setUserName(m_user);
    database.setPassword(m_password);
    database.setDatabaseName(m_databaseName);
    database.setConnectOptions(connectOptions());
}

} // namespace velmora::server
