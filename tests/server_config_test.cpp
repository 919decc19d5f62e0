// The shared server's address: URL parsing, hiding the password, where the
// address is read from, and how a failed login is told from silence. No
// server is needed; the unknown-host case runs in a network namespace of
// its own (see CMakeLists.txt), so no name is ever looked up outside.
#include "serverconnection.h"
#include "serverlink.h"
#include "serversetting.h"
#include "serverurl.h"
#include "store.h"
#include "storerecords.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora::server;

namespace {

// A server on 127.0.0.1 that takes a connection and never answers: a login
// to it waits until the server hangs up.
class SilentServer
{
public:
    SilentServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            hangUp();
        else
            m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { hangUp(); }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    int port() const { return m_port; }

    // Waits up to `ms` for a connection and takes it.
    bool take(int ms)
    {
        pollfd waiting{m_listener, POLLIN, 0};
        if (m_listener < 0 || ::poll(&waiting, 1, ms) != 1)
            return false;
        m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        return m_client >= 0;
    }

    // Closes the connection taken, and refuses any more.
    void hangUp()
    {
        for (int *fd : {&m_client, &m_listener}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

private:
    int m_listener = -1;
    int m_client = -1;
    int m_port = 0;
};

// The threads of this process.
qsizetype threadCount()
{
    return QDir(QStringLiteral("/proc/self/task"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .size();
}

} // namespace

class ServerConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void invalid_data();
    void invalid();
    void redactText_data();
    void redactText();
    void scrubHidesEveryForm();
    void appliedToConnection();
    void settingOrder_data();
    void settingOrder();
    void labConfigurationFile();
    void loginRefusal_data();
    void loginRefusal();
    void noticesHidePassword();
    void unknownHost();
    void stopWaitsForAHeldUpLoginAtMostItsTimeout();
};

void ServerConfigTest::parse_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("shown");

    QTest::newRow("full")
            << "postgresql://teacher:s3cret@db.school.example:5433/velmora?sslmode=require"
            << "db.school.example" << 5433 << "teacher"
            << "s3cret"
            << "velmora" << QStringList{"sslmode=require", "connect_timeout=5"}
            << "postgresql://teacher:***@db.school.example:5433/velmora?sslmode=require";
    QTest::newRow("no password, default port")
            << "postgres://lab@server/velmora"
            << "server" << -1 << "lab"
            << ""
            << "velmora" << QStringList{"connect_timeout=5", "application_name=velmora"}
            << "postgres://lab@server/velmora";
    QTest::newRow("encoded password with @ and /")
            << "postgresql://u:p%40ss%2Fw%3Ard@h/db"
            << "h" << -1 << "u"
            << "p@ss/w:rd"
            << "db" << QStringList{} << "postgresql://u:***@h/db";
    QTest::newRow("Greek user and database")
            << "postgresql://%CE%BC%CE%B1%CE%B8%CE%B7%CF%84%CE%AE%CF%82@h/%CF%84%CE%AC%CE%BE%CE%B7"
            << "h" << -1 << "μαθητής"
            << ""
            << "τάξη" << QStringList{} << "";
    QTest::newRow("IPv6 address") << "postgresql://u@[::1]:5432/db"
                                  << "::1" << 5432 << "u"
                                  << ""
                                  << "db" << QStringList{} << "postgresql://u@[::1]:5432/db";
    QTest::newRow("socket folder and port as options")
            << "postgresql://u@/db?host=/var/run/postgresql&port=5434"
            << "/var/run/postgresql" << 5434 << "u"
            << ""
            << "db" << QStringList{} << "";
    QTest::newRow("own timeout replaces the default")
            << "postgresql://u@h/db?connect_timeout=2"
            << "h" << -1 << "u"
            << ""
            << "db" << QStringList{"connect_timeout=2"} << "";
    QTest::newRow("password as option") << "postgresql://u@h/db?password=top&sslmode=verify-full"
                                        << "h" << -1 << "u"
                                        << "top"
                                        << "db" << QStringList{"sslmode=verify-full"}
                                        << "postgresql://u@h/db?sslmode=verify-full&password=***";
    QTest::newRow("certificate path with a space is quoted")
            << "postgresql://u@h/db?sslrootcert=/etc/ssl/my%20ca.pem"
            << "h" << -1 << "u"
            << ""
            << "db" << QStringList{"sslrootcert='/etc/ssl/my ca.pem'"} << "";
    QTest::newRow("no database: libpq's default") << "postgresql://u@h"
                                                  << "h" << -1 << "u"
                                                  << ""
                                                  << "" << QStringList{} << "";
}

void ServerConfigTest::parse()
{
    QFETCH(QString, url);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, database);
    QFETCH(QStringList, options);
    QFETCH(QString, shown);
    const auto parsed = ServerUrl::parse(url);
    QVERIFY2(parsed, qPrintable(parsed.message()));
    QCOMPARE(parsed->host(), host);
    QCOMPARE(parsed->port(), port);
    QCOMPARE(parsed->user(), user);
    QCOMPARE(parsed->password(), password);
    QCOMPARE(parsed->databaseName(), database);
    const QStringList given = parsed->connectOptions().split(u';');
    for (const QString &option : options)
        QVERIFY2(given.contains(option), qPrintable(parsed->connectOptions()));
    if (!shown.isEmpty())
        QCOMPARE(parsed->redacted(), shown);
    if (!password.isEmpty()) {
        QVERIFY(!parsed->redacted().contains(password));
        QVERIFY(!parsed->connectOptions().contains(password));
    }
}

void ServerConfigTest::invalid_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty") << "  "
                           << "empty";
    QTest::newRow("other scheme") << "mysql://u:hunter2@h/db"
                                  << "postgresql://";
    QTest::newRow("not a URL") << "u:hunter2@h/db"
                               << "postgresql://";
    QTest::newRow("bad port") << "postgresql://u:hunter2@h:99999/db"
                              << "well-formed";
    QTest::newRow("unknown option") << "postgresql://u:hunter2@h/db?sslmod=require"
                                    << "sslmod is not known";
    QTest::newRow("password option spelt with escapes, then an unknown option")
            << "postgresql://u@h/db?pass%77ord=hunter2&bogus=1"
            << "bogus is not known";
    QTest::newRow("bad sslmode") << "postgresql://u:hunter2@h/db?sslmode=maybe"
                                 << "sslmode";
    QTest::newRow("bad timeout") << "postgresql://u:hunter2@h/db?connect_timeout=soon"
                                 << "connect_timeout";
    // A login that may wait forever (0) or for many minutes would hold the
    // program's close as long.
    QTest::newRow("timeout forever") << "postgresql://u:hunter2@h/db?connect_timeout=0"
                                     << "from 1 to 30";
    QTest::newRow("timeout too long") << "postgresql://u:hunter2@h/db?connect_timeout=600"
                                      << "from 1 to 30";
    QTest::newRow("option twice") << "postgresql://u:hunter2@h/db?sslmode=require&sslmode=disable"
                                  << "twice";
    QTest::newRow("two passwords") << "postgresql://u:hunter2@h/db?password=hunter2"
                                   << "twice";
    QTest::newRow("semicolon smuggles an option")
            << "postgresql://u:hunter2@h/db?application_name=x%3Bsslmode%3Ddisable"
            << "not allowed";
    QTest::newRow("host twice") << "postgresql://u:hunter2@h/db?host=/tmp"
                                << "host twice";
    QTest::newRow("socket host must be a folder") << "postgresql://u:hunter2@/db?host=h"
                                                  << "socket folder";
    QTest::newRow("slash in database") << "postgresql://u:hunter2@h/db/x"
                                       << "slash";
    QTest::newRow("fragment") << "postgresql://u:hunter2@h/db#x"
                              << "fragment";
    QTest::newRow("control character") << "postgresql://u:hunter2@h/d\tb"
                                       << "control";
}

void ServerConfigTest::invalid()
{
    QFETCH(QString, url);
    QFETCH(QString, reason);
    const auto parsed = ServerUrl::parse(url);
    QVERIFY(!parsed);
    const QString error = parsed.message();
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("hunter2")), qPrintable(error));
}

void ServerConfigTest::redactText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("password") << "postgresql://u:pw@h/db"
                              << "postgresql://u:***@h/db";
    QTest::newRow("no password") << "postgresql://u@h/db"
                                 << "postgresql://u@h/db";
    QTest::newRow("no user") << "postgresql://h:5432/db"
                             << "postgresql://h:5432/db";
    QTest::newRow("unencoded @ and / in password") << "postgresql://u:p@s/s@h:1/db"
                                                   << "postgresql://u:***@h:1/db";
    QTest::newRow("password option") << "postgres://h/db?sslmode=require&password=pw&x=1"
                                     << "postgres://h/db?sslmode=require&password=***&x=1";
    QTest::newRow("password option spelt with escapes")
            << "postgres://h/db?pass%77ord=S3cret&bogus=1"
            << "postgres://h/db?pass%77ord=***&bogus=1";
    // Decoding first would end the password at its "&".
    QTest::newRow("password option holding an escaped &")
            << "postgresql://bob@h/db?password=ab%26LEAK5&bogus=1"
            << "postgresql://bob@h/db?password=***&bogus=1";
    QTest::newRow("password holding an escaped @") << "postgresql://bob:ab%40LEAK5@h/db"
                                                   << "postgresql://bob:***@h/db";
    QTest::newRow("no scheme") << "u:pw@h/db"
                               << "u:***@h/db";
    QTest::newRow("not a URL") << "just text: here"
                               << "just text: here";
}

void ServerConfigTest::redactText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(redactUrlText(text), shown);
}

void ServerConfigTest::scrubHidesEveryForm()
{
    const auto url = ServerUrl::parse(QStringLiteral("postgresql://u:a%20b@h/db"));
    QVERIFY(url);
    QCOMPARE(url->scrub(QStringLiteral("login 'a b' failed, a%20b")),
             QStringLiteral("login '***' failed, ***"));
    const auto none = ServerUrl::parse(QStringLiteral("postgresql://u@h/db"));
    QCOMPARE(none->scrub(QStringLiteral("unchanged")), QStringLiteral("unchanged"));
}

void ServerConfigTest::appliedToConnection()
{
    const auto url
            = ServerUrl::parse(QStringLiteral("postgresql://u:pw@h:6000/db?sslmode=require"));
    QVERIFY(url);
    {
        QSqlDatabase database
                = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("applied"));
        QVERIFY2(database.isValid(), "the QPSQL driver is not installed");
        url->applyTo(database);
        QCOMPARE(database.hostName(), QStringLiteral("h"));
        QCOMPARE(database.port(), 6000);
        QCOMPARE(database.userName(), QStringLiteral("u"));
        QCOMPARE(database.password(), QStringLiteral("pw"));
        QCOMPARE(database.databaseName(), QStringLiteral("db"));
        QVERIFY(database.connectOptions().contains(QStringLiteral("sslmode=require")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("applied"));
}

void ServerConfigTest::settingOrder_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("origin");

    QTest::newRow("command line first") << "postgresql://a/x"
                                        << "postgresql://b/x"
                                        << "postgresql://c/x"
                                        << "postgresql://a/x"
                                        << "--database-server";
    QTest::newRow("then environment") << ""
                                      << "postgresql://b/x"
                                      << "postgresql://c/x"
                                      << "postgresql://b/x"
                                      << "VELMORA_SERVER";
    QTest::newRow("then file") << ""
                               << ""
                               << "postgresql://c/x"
                               << "postgresql://c/x"
                               << "the setting server/url";
    QTest::newRow("empty values count as none") << "  "
                                                << " "
                                                << "postgresql://c/x"
                                                << "postgresql://c/x"
                                                << "the setting server/url";
    QTest::newRow("none") << ""
                          << ""
                          << ""
                          << ""
                          << "";
}

void ServerConfigTest::settingOrder()
{
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(QString, file);
    QFETCH(QString, url);
    QFETCH(QString, origin);
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("v.conf")), QSettings::IniFormat);
    if (!file.isEmpty())
        settings.setValue(kServerSettingsKey, file);
    QProcessEnvironment variables;
    if (!environment.isEmpty())
        variables.insert(kServerEnvironmentVariable, environment);
    const auto found = findServerSetting(option, variables, settings);
    QCOMPARE(found.has_value(), !url.isEmpty());
    if (found) {
        QCOMPARE(found->url, url);
        QCOMPARE(found->origin, origin);
    }
}

void ServerConfigTest::labConfigurationFile()
{
    // The system's file configures the lab; a user's own file wins.
    QTemporaryDir user;
    QTemporaryDir system;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, user.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system.path());
    QDir(system.path()).mkpath(QStringLiteral("Velmora"));
    {
        QFile lab(system.filePath(QStringLiteral("Velmora/Velmora.conf")));
        QVERIFY(lab.open(QIODevice::WriteOnly));
        lab.write("[server]\nurl=postgresql://lab@classroom/velmora\n");
    }
    auto found = findServerSetting({}, {}, *openServerSettings());
    QVERIFY(found);
    QCOMPARE(found->url, QStringLiteral("postgresql://lab@classroom/velmora"));

    QDir(user.path()).mkpath(QStringLiteral("Velmora"));
    {
        QFile own(user.filePath(QStringLiteral("Velmora/Velmora.conf")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("[server]\nurl=postgresql://me@home/velmora\n");
    }
    found = findServerSetting({}, {}, *openServerSettings());
    QVERIFY(found);
    QCOMPARE(found->url, QStringLiteral("postgresql://me@home/velmora"));
}

void ServerConfigTest::loginRefusal_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("refused");

    QTest::newRow("wrong password")
            << "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password "
               "authentication failed for user \"lab\""
            << true;
    QTest::newRow("no password")
            << "connection to server at \"h\" (10.0.0.1), port 5432 failed: fe_sendauth: no "
               "password supplied"
            << true;
    QTest::newRow("unknown database") << "FATAL:  database \"velmora\" does not exist" << true;
    QTest::newRow("not in pg_hba.conf") << "FATAL:  no pg_hba.conf entry for host" << true;
    QTest::newRow("refused port")
            << "connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs "
               "the server running on that host and accepting TCP/IP connections?"
            << false;
    QTest::newRow("unknown host")
            << "could not translate host name \"nowhere.invalid\" to address: Name or service "
               "not known"
            << false;
    QTest::newRow("timeout") << "timeout expired" << false;
    QTest::newRow("socket missing")
            << "connection to server on socket \"/tmp/.s.PGSQL.5432\" failed: No such file or "
               "directory"
            << false;
}

void ServerConfigTest::loginRefusal()
{
    QFETCH(QString, message);
    QFETCH(bool, refused);
    QCOMPARE(isLoginRefusal(message), refused);
}

void ServerConfigTest::noticesHidePassword()
{
    const auto url = ServerUrl::parse(QStringLiteral("postgresql://u:hunter2@h/db"));
    QVERIFY(url);
    for (const ServerState state : {ServerState::LoginRefused, ServerState::SchemaMissing,
                                    ServerState::Unreachable, ServerState::Rejected}) {
        ServerStatus status;
        status.state = state;
        status.message = QStringLiteral("why");
        const QString notice = noticeFor(*url, status);
        QVERIFY(!notice.isEmpty());
        QVERIFY2(!notice.contains(QStringLiteral("hunter2")), qPrintable(notice));
    }
    ServerStatus fine;
    fine.state = ServerState::Reachable;
    QVERIFY(noticeFor(*url, fine).isEmpty());
}

void ServerConfigTest::unknownHost()
{
    if (qEnvironmentVariableIsEmpty("VELMORA_ISOLATED_NETWORK"))
        QSKIP("runs only in a network namespace of its own, where no name is looked up outside");
    const auto url = ServerUrl::parse(
            QStringLiteral("postgresql://lab:hunter2@velmora-test-host.invalid/velmora"));
    QVERIFY(url);
    {
        ServerConnection connection(*url);
        QCOMPARE(connection.open(), ServerState::Unreachable);
        QVERIFY2(connection.message().contains(QStringLiteral("velmora-test-host.invalid")),
                 qPrintable(connection.message()));
        QVERIFY(!connection.message().contains(QStringLiteral("hunter2")));
    }

    // Play recorded meanwhile stays, all of it waiting.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("record.sqlite"));
    {
        velmora::store::Store record(path);
        velmora::store::GameStart game;
        game.player = QStringLiteral("p");
        for (int position = 0; position < 7; ++position)
            QVERIFY(record.recordGuess(game, position, QStringLiteral("Α"), 1 + position));
    }
    UploaderTiming timing;
    timing.firstRetry = std::chrono::milliseconds(20);
    timing.longestRetry = std::chrono::milliseconds(50);
    ServerLink link(*url, StoreRecords::factory(path), timing);
    QStringList notices;
    link.setNoticeReporter([&](const QString &line) { notices << line; });
    int tries = 0;
    connect(&link, &ServerLink::statusChanged, this, [&] { ++tries; });
    link.start();
    QTRY_VERIFY_WITH_TIMEOUT(tries >= 3, 20000);
    QVERIFY(link.stop());
    QCOMPARE(link.status().state, ServerState::Unreachable);
    QCOMPARE(link.status().pendingGuesses, qint64(7));
    QCOMPARE(notices.size(), qsizetype(1));
    QVERIFY(notices.first().contains(QStringLiteral("cannot be reached")));
    QVERIFY(!notices.first().contains(QStringLiteral("hunter2")));
    velmora::store::Store record(path, {velmora::store::Store::Mode::ReadOnly, 5000});
    int rows = 0;
    QVERIFY(record.forEachGuess([&](const velmora::store::ExportRow &) { ++rows; }));
    QCOMPARE(rows, 7);
}

void ServerConfigTest::stopWaitsForAHeldUpLoginAtMostItsTimeout()
{
    SilentServer server;
    QVERIFY(server.port() > 0);
    const auto url = ServerUrl::parse(
            QStringLiteral("postgresql://lab:hunter2@127.0.0.1:%1/velmora?connect_timeout=2")
                    .arg(server.port()));
    QVERIFY(url);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("record.sqlite"));
    {
        velmora::store::Store record(path);
        velmora::store::GameStart game;
        game.player = QStringLiteral("p");
        for (int position = 0; position < 3; ++position)
            QVERIFY(record.recordGuess(game, position, QStringLiteral("Α"), 1));
    }
    const qsizetype threadsBefore = threadCount();
    UploaderTiming timing;
    timing.stopWait = std::chrono::milliseconds(100);
    QStringList notices;
    {
        ServerLink link(*url, StoreRecords::factory(path), timing);
        link.setNoticeReporter([&](const QString &line) { notices << line; });
        link.start();
        // The login is under way, and the server says nothing: stopping
        // waits for the login's own timeout (2 s), no longer, and joins
        // the thread rather than leave it running past the program.
        QVERIFY(server.take(20000));
        QElapsedTimer stopping;
        stopping.start();
        QVERIFY(!link.stop());
        QVERIFY2(stopping.elapsed() < 10000, qPrintable(QString::number(stopping.elapsed())));
        QCOMPARE(threadCount(), threadsBefore);
        QCOMPARE(notices.size(), qsizetype(1));
        QVERIFY2(notices.first().contains(QStringLiteral("did not answer in time")),
                 qPrintable(notices.first()));
        QVERIFY(!notices.first().contains(QStringLiteral("hunter2")));
    }
    QCOMPARE(notices.size(), qsizetype(1));
    // Nothing was sent: every guess still waits here.
    const auto pending = StoreRecords::factory(path)();
    QVERIFY(pending);
    QCOMPARE(pending->pendingGuesses(), qint64(3));
}

QTEST_GUILESS_MAIN(ServerConfigTest)
#include "server_config_test.moc"
