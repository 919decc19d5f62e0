// The program with a shared server: the command line (--init-server,
// --report and --export from the server, --local) run as a separate
// process, and the real windows recording, uploading and showing the class
// in the statistics window, against a PostgreSQL 15 cluster that the test
// starts itself (tests/postgres).
#include "options.h"
#include "postgrescluster.h"
#include "program.h"
#include "record_play.h"
#include "recorder.h"
#include "server_test_support.h"
#include "serverlink.h"
#include "serversection.h"
#include "statisticsfactory.h"
#include "statisticswindow.h"
#include "store.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using velmora::testing::createPlayers;
using velmora::testing::PostgresCluster;

namespace {

const QString kOwnerPassword = QStringLiteral("owner-pw-1");
const QString kPlayerPassword = QStringLiteral("player-pw-2");

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

} // namespace

class ServerProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initServerFromTheCommandLine_data();
    void initServerFromTheCommandLine();
    void windowsRecordUploadAndShowTheClass();
    void refusedLoginIsShownNotBoxed();
    void reportAndExportReadTheServer();

private:
    Run run(const QStringList &arguments, const QStringList &environment = {});
    QString ownerUrl(const QString &password) const
    {
        return m_cluster.tcpUrl(QStringLiteral("velmora_owner"), password, QStringLiteral("class"));
    }
    QString playerUrl(const QString &password, const QString &login = QStringLiteral("άννα")) const
    {
        return m_cluster.tcpUrl(login, password, QStringLiteral("class"));
    }
    // The windows of one program over a record at `database` and the
    // server at `url`, as the main block makes them.
    struct Session
    {
        std::unique_ptr<store::Recorder> recorder;
        std::unique_ptr<ui::Program> program;
        std::unique_ptr<server::ServerLink> link;
        QStringList errors;
    };
    std::unique_ptr<Session> startSession(const QString &database, const QString &url,
                                          const QString &player);

    PostgresCluster m_cluster;
    QTemporaryDir m_files;
};

Run ServerProgramTest::run(const QStringList &arguments, const QStringList &environment)
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.remove(QStringLiteral("VELMORA_SERVER"));
    variables.insert(QStringLiteral("XDG_CONFIG_HOME"), m_files.filePath(QStringLiteral("config")));
    variables.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_files.filePath(QStringLiteral("xdg")));
    for (const QString &setting : environment)
        variables.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    process.setProcessEnvironment(variables);
    process.start(QStringLiteral(VELMORA_BINARY), arguments);
    Run result;
    if (!process.waitForFinished(60000))
        return result;
    result.code = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void ServerProgramTest::initTestCase()
{
    QVERIFY2(m_cluster.start(), qPrintable(m_cluster.error()));
    QVERIFY(m_cluster.psql(
            QStringLiteral("postgres"),
            QStringLiteral("CREATE ROLE velmora_owner LOGIN CREATEROLE PASSWORD '%1'")
                    .arg(kOwnerPassword)));
    QVERIFY(m_cluster.psql(QStringLiteral("postgres"),
                           QStringLiteral("CREATE DATABASE class OWNER velmora_owner")));
    // The class's server as its teacher sets it up: the program makes the
    // tables and the players' group, then a login for each player.
    const Run init = run({QStringLiteral("--init-server"), ownerUrl(kOwnerPassword)});
    QVERIFY2(init.code == 0, qPrintable(init.err));
    QVERIFY2(createPlayers(m_cluster, QStringLiteral("class"),
                           {QStringLiteral("άννα"), QStringLiteral("bob")}, kPlayerPassword),
             qPrintable(m_cluster.error()));
}

void ServerProgramTest::initServerFromTheCommandLine_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");

    QTest::newRow("wrong password") << "not-the-owner-pw" << 1 << "password authentication failed";
    QTest::newRow("owner, tables already there") << kOwnerPassword << 0 << "is set up";
}

void ServerProgramTest::initServerFromTheCommandLine()
{
    QFETCH(QString, password);
    QFETCH(int, code);
    QFETCH(QString, said);
    const Run result = run({QStringLiteral("--init-server"), ownerUrl(password)});
    QCOMPARE(result.code, code);
    const QString text = result.out + result.err;
    QVERIFY2(text.contains(said), qPrintable(text));
    QVERIFY2(!text.contains(password), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("velmora_owner:***@")));
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT count(*) FROM velmora.schema_version")),
             QStringLiteral("1"));
}

std::unique_ptr<ServerProgramTest::Session>
ServerProgramTest::startSession(const QString &database, const QString &url, const QString &player)
{
    auto session = std::make_unique<Session>();
    ui::Environment environment;
    environment.clock = [] {
        return ClockTime{10, 0, 5};
    };
    environment.regionalSettings = [] {
        return RegionalSettings{};
    };
    Session *s = session.get();
    environment.reportError = [s](const QString &message) {
        s->errors << message;
    };
    environment.createStatistics = ui::createStatisticsWindow;
    session->recorder = std::make_unique<store::Recorder>(std::make_unique<store::Store>(database),
                                                          player, environment.reportError);
    session->program = std::make_unique<ui::Program>(environment, session->recorder.get());
    const app::Options options
            = app::parseOptions({QStringLiteral("velmora"), QStringLiteral("--database"), database,
                                 QStringLiteral("--database-server"), url},
                                QProcessEnvironment());
    session->link = app::startServerLink(options, session->recorder.get());
    if (session->link)
        session->link->setNoticeReporter([s](const QString &line) { s->errors << line; });
    session->program->setServerLink(session->link.get());
    session->program->show();
    return session;
}

void ServerProgramTest::windowsRecordUploadAndShowTheClass()
{
    const QString database = m_files.filePath(QStringLiteral("anna.sqlite"));
    auto session = startSession(database, playerUrl(kPlayerPassword), QStringLiteral("άννα"));
    QVERIFY(session->link);
    ui::TForm1 *form = session->program->form1();
    for (int i = 0; i < 12; ++i)
        test::solve(form, test::pressesFor(i));

    ui::StatisticsWindow *statistics = session->program->statistics();
    statistics->showStatistics();
    ui::ServerSection *section = statistics->serverSection();
    QVERIFY(section);
    section->setRefreshInterval(100);
    QTRY_COMPARE_WITH_TIMEOUT(section->figure(QStringLiteral("classLetters")), QStringLiteral("12"),
                              20000);
    QCOMPARE(section->figure(QStringLiteral("classPlayers")), QStringLiteral("1"));
    QCOMPARE(section->figure(QStringLiteral("classGames")), QStringLiteral("1"));
    // One game: the same bounds as this game's row.
    QCOMPARE(section->figure(QStringLiteral("classUpper")),
             statistics->figure(QStringLiteral("gameUpper")));
    QCOMPARE(section->figure(QStringLiteral("classLower")),
             statistics->figure(QStringLiteral("gameLower")));
    QCOMPARE(section->playersTable()->rowCount(), 1);
    QCOMPARE(section->playersTable()->item(0, 0)->text(), QStringLiteral("άννα"));
    const QString status = section->findChild<QLabel *>(QStringLiteral("serverStatus"))->text();
    QVERIFY2(status.contains(QStringLiteral("συνδεδεμένος")), qPrintable(status));
    QVERIFY(!status.contains(kPlayerPassword));

    // The class's q_k beside this game's in the chart.
    auto *bars = static_cast<QBarSeries *>(statistics->sharesChart()->chart()->series().first());
    QCOMPARE(bars->count(), 3);
    QBarSet *classSet = bars->barSets().at(2);
    QTRY_VERIFY(classSet->count() == 25);
    for (int k = 0; k < 25; ++k)
        QCOMPARE(classSet->at(k), bars->barSets().at(0)->at(k));
    QVERIFY(statistics->sharesChart()->accessibleDescription().contains(QStringLiteral("η τάξη")));

    // A second player joins; the class grows while the window is open.
    const QString other = m_files.filePath(QStringLiteral("bob.sqlite"));
    auto second = startSession(other, playerUrl(kPlayerPassword, QStringLiteral("bob")),
                               QStringLiteral("bob"));
    for (int i = 0; i < 5; ++i)
        test::solve(second->program->form1(), test::pressesFor(i));
    QTRY_COMPARE_WITH_TIMEOUT(section->figure(QStringLiteral("classPlayers")), QStringLiteral("2"),
                              20000);
    QTRY_COMPARE_WITH_TIMEOUT(section->figure(QStringLiteral("classLetters")), QStringLiteral("17"),
                              20000);
    QCOMPARE(section->playersTable()->rowCount(), 2);
    QVERIFY(session->errors.isEmpty());
    QVERIFY(second->errors.isEmpty());
    second->link->stop();
    session->link->stop();
    statistics->hide();
}

void ServerProgramTest::refusedLoginIsShownNotBoxed()
{
    const QString database = m_files.filePath(QStringLiteral("refused.sqlite"));
    auto session = startSession(database, playerUrl(QStringLiteral("wrong-pw-3")),
                                QStringLiteral("carl"));
    for (int i = 0; i < 4; ++i)
        test::solve(session->program->form1(), test::pressesFor(i));
    ui::StatisticsWindow *statistics = session->program->statistics();
    statistics->showStatistics();
    auto *status = statistics->serverSection()->findChild<QLabel *>(QStringLiteral("serverStatus"));
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("αρνήθηκε"))
                                     && status->text().contains(QStringLiteral("4 γράμματα")),
                             20000);
    QVERIFY(!status->text().contains(QStringLiteral("wrong-pw-3")));
    // Said once, on the notice channel (standard error in the program), and
    // no error box.
    QCOMPARE(session->errors.size(), qsizetype(1));
    QVERIFY(session->errors.first().contains(QStringLiteral("refused the login")));
    QVERIFY(!session->errors.first().contains(QStringLiteral("wrong-pw-3")));
    QCOMPARE(statistics->figure(QStringLiteral("allLetters")), QStringLiteral("4"));
    session->link->stop();
}

void ServerProgramTest::reportAndExportReadTheServer()
{
    const QString anna = m_files.filePath(QStringLiteral("anna.sqlite"));
    const QString server = QStringLiteral("VELMORA_SERVER=") + playerUrl(kPlayerPassword);

    const Run report = run({QStringLiteral("--report")}, {server});
    QCOMPARE(report.code, 0);
    QVERIFY2(report.out.contains(QStringLiteral("Class server")), qPrintable(report.out));
    QVERIFY(report.out.contains(QStringLiteral("2 players")));
    QVERIFY(report.out.contains(QStringLiteral("player άννα")));
    QVERIFY(report.out.contains(QStringLiteral("player bob")));
    QVERIFY(!report.out.contains(kPlayerPassword));

    const Run local = run({QStringLiteral("--report"), QStringLiteral("--local"),
                           QStringLiteral("--database"), anna},
                          {server});
    QCOMPARE(local.code, 0);
    QVERIFY2(local.out.contains(QStringLiteral("Record of play")), qPrintable(local.out));

    // The server's export holds this machine's guesses and the other
    // player's, in the same format.
    const Run fromServer = run({QStringLiteral("--export"), QStringLiteral("-")}, {server});
    QCOMPARE(fromServer.code, 0);
    const Run fromFile = run({QStringLiteral("--export"), QStringLiteral("-"),
                              QStringLiteral("--local"), QStringLiteral("--database"), anna},
                             {server});
    QCOMPARE(fromFile.code, 0);
    const QStringList serverLines
            = fromServer.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList fileLines = fromFile.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(serverLines.first(), fileLines.first()); // the header
    QCOMPARE(serverLines.size(), qsizetype(1 + 12 + 5));
    for (const QString &line : fileLines)
        QVERIFY2(serverLines.contains(line), qPrintable(line));

    // The lab's configuration file names the server too.
    QDir().mkpath(m_files.filePath(QStringLiteral("xdg/Velmora")));
    {
        QFile lab(m_files.filePath(QStringLiteral("xdg/Velmora/Velmora.conf")));
        QVERIFY(lab.open(QIODevice::WriteOnly));
        lab.write(QStringLiteral("[server]\nurl=%1\n").arg(playerUrl(kPlayerPassword)).toUtf8());
    }
    const Run fromLab = run({QStringLiteral("--report")});
    QCOMPARE(fromLab.code, 0);
    QVERIFY2(fromLab.out.contains(QStringLiteral("2 players")),
             qPrintable(fromLab.out + fromLab.err));

    // Refused: a clear message, exit 1, the password hidden.
    const Run refused = run({QStringLiteral("--report"), QStringLiteral("--database-server"),
                             playerUrl(QStringLiteral("bad-pw-4"))});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("login refused")), qPrintable(refused.err));
    QVERIFY(refused.err.contains(QStringLiteral("--local")));
    QVERIFY(!refused.err.contains(QStringLiteral("bad-pw-4")));

    // A URL on the command line that is not one: usage error.
    const Run usage = run({QStringLiteral("--report"), QStringLiteral("--database-server"),
                           QStringLiteral("mysql://u:pw5@h/db")});
    QCOMPARE(usage.code, 2);
    QVERIFY(usage.err.contains(QStringLiteral("postgresql://")));
    QVERIFY(!usage.err.contains(QStringLiteral("pw5")));
}

QTEST_MAIN(ServerProgramTest)
#include "server_program_test.moc"
