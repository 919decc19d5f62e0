// The program with a shared server: the command line (--init-server,
// --report and --export from the server, --local) run as a separate
// process, and the real windows recording, uploading and showing the class
// in the statistics window, against a PostgreSQL 15 cluster that the test
// starts itself (tests/postgres).
#include "keychainloader.h"
#include "machinesection.h"
#include "options.h"
#include "postgrescluster.h"
#include "program.h"
#include "record_play.h"
#include "recorder.h"
#include "server_test_support.h"
#include "servercommands.h"
#include "serverconnection.h"
#include "serverlink.h"
#include "serverschema.h"
#include "serversection.h"
#include "signindialog.h"
#include "statisticsfactory.h"
#include "statisticswindow.h"
#include "store.h"
#include "storemaker.h"
#include "uploader.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

using namespace velmora;
using velmora::testing::createPlayers;
using velmora::testing::PostgresCluster;

namespace {

// Passed through PGPASSWORD in most calls. The tests also look for these very strings in program
// output, so each has to be distinctive enough not to turn up there by chance.
const QString kOwnerPassword = QStringLiteral("owner-pw-1");
const QString kPlayerPassword = QStringLiteral("player-pw-2");

// What one run of the program left behind, filled in by run() once the process has ended.
struct Run
{
    // Stays -1 when the process did not start or did not end in time. The tests expect 0, 1 or 2,
    // so such a run fails its first check of the code.
    int code = -1;
    QString out;
    QString err;
};

} // namespace

// Qt Test runs these slots in the order in which they are declared here, not in the order of their
// definitions, and they share one cluster and one folder. The report expects exactly the 12 + 5
// letters that windowsRecordUploadAndShowTheClass() sent, so it stands before
// conflictingGameIsNamedAndStaysUnsent(), which sends one more for bob. A new test that leaves
// rows on the server belongs after the report or has to delete them.
class ServerProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initServerFromTheCommandLine_data();
    void initServerFromTheCommandLine();
    void windowsRecordUploadAndShowTheClass();
    void refusedLoginIsShownNotBoxed();
    void teachersProgramReadsTheClassAndSendsNothing();
    void reportAndExportReadTheServer();
    void conflictingGameIsNamedAndStaysUnsent();
    void teacherCommandsManageTheClassLogins();
    void namesArePrintedSafelyAndKeptWhole();
    void signInAsksOnceAndKeepsThePasswordInA0600File();
    void unreadableRowsAreCountedInEveryView();

private:
    // Settings are given as "NAME=value" and override both the inherited environment and the
    // configuration folders that run() chooses itself.
    Run run(const QStringList &arguments, const QStringList &environment = {});
    // With an empty password the URL holds the login alone, and the caller supplies the password
    // through PGPASSWORD. A URL that does hold a password is refused on the command line but
    // accepted in VELMORA_SERVER.
    QString ownerUrl(const QString &password) const
    {
        return m_cluster.tcpUrl(QStringLiteral("velmora_owner"), password, QStringLiteral("class"));
    }
    // The default login has Greek letters, so most tests also take a name outside ASCII through
    // the URL, the server and the printed output.
    QString playerUrl(const QString &password, const QString &login = QStringLiteral("άννα")) const
    {
        return m_cluster.tcpUrl(login, password, QStringLiteral("class"));
    }
    // The windows of one program over a record at `database` and the
    // server at `url`, as the main block makes them.
    struct Session
    {
        // Members are destroyed in reverse order, so the recorder outlives the program and the
        // link, both of which were given a plain pointer to it.
        std::unique_ptr<store::Recorder> recorder;
        std::unique_ptr<ui::Program> program;
        std::unique_ptr<server::ServerLink> link;
        // Collects the recorder's errors, the program's errors and the link's notices in one list.
        // A check that it is empty, or holds one line, therefore covers all three at once.
        QStringList errors;
    };
    std::unique_ptr<Session> startSession(const QString &database, const QString &url,
                                          const QString &player);

    // One cluster serves all the tests, so roles, passwords and rows that a test changes are seen
    // by the tests after it unless it puts them back.
    PostgresCluster m_cluster;
    // Removed together with its files when the test object goes. Until then a record such as
    // anna.sqlite can be opened again by a later test.
    QTemporaryDir m_files;
};

// Runs the real program to its end and returns its exit code and both outputs. The child gets this
// process's environment, including whatever a test has set with qputenv, which is one reason why
// the tests unset PGPASSWORD when they finish.
Run ServerProgramTest::run(const QStringList &arguments, const QStringList &environment)
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // A server named in the environment of whoever runs the tests must not be picked up. A test
    // that wants one passes VELMORA_SERVER itself.
    variables.remove(QStringLiteral("VELMORA_SERVER"));
    // Both configuration folders lie in the temporary directory, so the settings of the user and
    // of the machine stay out of the result. reportAndExportReadTheServer() later writes a file
    // below "xdg" to play the lab's configuration.
    variables.insert(QStringLiteral("XDG_CONFIG_HOME"), m_files.filePath(QStringLiteral("config")));
    variables.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_files.filePath(QStringLiteral("xdg")));
    // Only the first "=" separates name from value, as section(u'=', 1) keeps everything after it.
    // A URL ending in "?sslmode=disable" thus arrives whole, and "NAME=" sets an empty value.
    for (const QString &setting : environment)
        variables.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    process.setProcessEnvironment(variables);
    process.start(QStringLiteral(VELMORA_BINARY), arguments);
    Run result;
    // False after 60 seconds and also when the program could not be started. The untouched result
    // is returned then, and the QProcess destructor kills a child that is still running.
    if (!process.waitForFinished(60000))
        return result;
    result.code = process.exitCode();
    // Decoded as UTF-8 without touching line ends, so tests can still tell "\r\n" in the CSV
    // output from "\n" in the report.
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Qt Test calls this before the other slots and runs none of them if a check here fails, so they
// may take the cluster, the tables and both logins for granted.
void ServerProgramTest::initTestCase()
{
    QVERIFY2(m_cluster.start(), qPrintable(m_cluster.error()));
    // The owner is no superuser. CREATEROLE is what lets it make the players' group and their
    // logins, as --init-server and --add-players need.
    QVERIFY(m_cluster.psql(
            QStringLiteral("postgres"),
            QStringLiteral("CREATE ROLE velmora_owner LOGIN CREATEROLE PASSWORD '%1'")
                    .arg(kOwnerPassword)));
    // Owning the database gives the role the right to create the schema and its tables in it.
    QVERIFY(m_cluster.psql(QStringLiteral("postgres"),
                           QStringLiteral("CREATE DATABASE class OWNER velmora_owner")));
    // The class's server as its teacher sets it up: the program makes the
    // tables and the players' group, then a login for each player.
    const Run init = run({QStringLiteral("--init-server"), ownerUrl({})},
                         {QStringLiteral("PGPASSWORD=") + kOwnerPassword});
    // The later tests count on the tables made by this run. The same command is repeated by
    // initServerFromTheCommandLine(), which must find them already there.
    QVERIFY2(init.code == 0, qPrintable(init.err));
    // Both players get the same password, so one PGPASSWORD in this process serves the sessions of
    // άννα and bob side by side.
    QVERIFY2(createPlayers(m_cluster, QStringLiteral("class"),
                           {QStringLiteral("άννα"), QStringLiteral("bob")}, kPlayerPassword),
             qPrintable(m_cluster.error()));
}

// Supplies the rows for the slot of the same name. The values in each row follow the order of the
// addColumn calls: password, exit code, text to expect, and whether the password goes into the
// URL.
void ServerProgramTest::initServerFromTheCommandLine_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");

    QTest::addColumn<bool>("inUrl");

    // Exit code 1 stands for a refusal by the server, while the row with the password in the URL
    // expects 2, a usage error found on the command line.
    QTest::newRow("wrong password")
            << "not-the-owner-pw" << 1 << "password authentication failed" << false;
    // initTestCase() has set up this database already, so this row shows that a second
    // --init-server succeeds and leaves the tables as they are.
    QTest::newRow("owner, tables already there") << kOwnerPassword << 0 << "is set up" << false;
    QTest::newRow("password in the URL: refused, and how to give it said")
            << kOwnerPassword << 2 << "~/.pgpass" << true;
}

// Runs once per row and checks the exit code, the message, that the password is not shown, and
// that the schema still has its single version row.
void ServerProgramTest::initServerFromTheCommandLine()
{
    QFETCH(QString, password);
    QFETCH(int, code);
    QFETCH(QString, said);
    QFETCH(bool, inUrl);
    // The password travels either in the URL or in PGPASSWORD, not both, so the row that expects a
    // refusal cannot succeed through the environment.
    const Run result = inUrl ? run({QStringLiteral("--init-server"), ownerUrl(password)})
                             : run({QStringLiteral("--init-server"), ownerUrl({})},
                                   {QStringLiteral("PGPASSWORD=") + password});
    QCOMPARE(result.code, code);
    const QString text = result.out + result.err;
    QVERIFY2(text.contains(said), qPrintable(text));
    // Checked over both outputs together, so the password may not appear on standard output or on
    // standard error, whether or not the command succeeded.
    QVERIFY2(!text.contains(password), qPrintable(text));
    // The program does name the server it used. A password in the URL is replaced by "***", and
    // without one the "@" follows the login directly.
    QVERIFY(text.contains(inUrl ? QStringLiteral("velmora_owner:***@")
                                : QStringLiteral("velmora_owner@")));
    // Holds after each row: neither a failed attempt nor a repeated set-up may add a second row to
    // schema_version.
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT count(*) FROM velmora.schema_version")),
             QStringLiteral("1"));
}

// Builds the windows, the recorder and the link in the order they depend on each other: the
// recorder first, then the program that writes to it, then the link that uploads from it. The
// caller sets PGPASSWORD beforehand and calls link->stop() when it is done.
std::unique_ptr<ServerProgramTest::Session>
ServerProgramTest::startSession(const QString &database, const QString &url, const QString &player)
{
    auto session = std::make_unique<Session>();
    ui::Environment environment;
    // A fixed time and default regional settings make the windows behave alike on any machine and
    // at any hour.
    environment.clock = [] {
        return ClockTime{10, 0, 5};
    };
    environment.regionalSettings = [] {
        return RegionalSettings{};
    };
    // The callbacks keep this plain pointer. It stays valid after the return, since the unique_ptr
    // hands over ownership and the Session itself does not move.
    Session *s = session.get();
    environment.reportError = [s](const QString &message) {
        s->errors << message;
    };
    environment.createStatistics = ui::createStatisticsWindow;
    // The recorder gets the same error callback as the program, so a failure to write the record
    // shows up in session->errors too.
    session->recorder = std::make_unique<store::Recorder>(store::directStores(), database, player,
                                                          environment.reportError);
    session->program = std::make_unique<ui::Program>(environment, session->recorder.get());
    // The URL goes through the program's own option parser rather than straight to the link. The
    // empty environment keeps a VELMORA_SERVER of the machine out of the result.
    const app::Options options
            = app::parseOptions({QStringLiteral("velmora"), QStringLiteral("--database"), database,
                                 QStringLiteral("--database-server"), url},
                                QProcessEnvironment());
    session->link = app::startServerLink(options.server, options.database, session->recorder.get());
    // startServerLink() can return no link. The program is then given a null pointer below, and
    // the tests that need a link check for it.
    if (session->link)
        session->link->setNoticeReporter([s](const QString &line) { s->errors << line; });
    session->program->setServerLink(session->link.get());
    session->program->show();
    return session;
}

// Follows letters from the window through the record and the link to the server, and back into the
// class section. With one player the class figures must equal the game's own; a second player then
// makes them grow.
void ServerProgramTest::windowsRecordUploadAndShowTheClass()
{
    const QString database = m_files.filePath(QStringLiteral("anna.sqlite"));
    // The link opens its connection inside this process, so the password is set in this process's
    // environment and the URL stays without one.
    qputenv("PGPASSWORD", kPlayerPassword.toUtf8());
    auto session = startSession(database, playerUrl({}), QStringLiteral("άννα"));
    QVERIFY(session->link);
    ui::MainWindow *form = session->program->mainWindow();
    // Each solve finds one letter, so twelve of them in one window give one game with 12 letters.
    for (int i = 0; i < 12; ++i)
        test::solve(form, test::pressesFor(i));

    ui::StatisticsWindow *statistics = test::statisticsWindow(*session->program);
    statistics->showStatistics();
    ui::ServerSection *section = statistics->serverSection();
    QVERIFY(section);
    // Reads the class every 100 ms, so that the waits below end soon after an upload has reached
    // the server.
    section->setRefreshInterval(100);
    // The QTRY macros run the event loop while they wait, which lets the upload and the refresh go
    // on. A plain comparison here would look before anything had been sent.
    QTRY_COMPARE_WITH_TIMEOUT(section->figure(QStringLiteral("classLetters")), QStringLiteral("12"),
                              20000);
    QCOMPARE(section->figure(QStringLiteral("classPlayers")), QStringLiteral("1"));
    QCOMPARE(section->figure(QStringLiteral("classGames")), QStringLiteral("1"));
    // One game: the same bounds as this game's row.
    QCOMPARE(section->figure(QStringLiteral("classUpper")),
             statistics->figure(QStringLiteral("gameUpper")));
    QCOMPARE(section->figure(QStringLiteral("classLower")),
             statistics->figure(QStringLiteral("gameLower")));
    // The machine plays the class's one game as it plays this game.
    QTRY_COMPARE_WITH_TIMEOUT(section->figure(QStringLiteral("classMachineLetters")),
                              QStringLiteral("12"), 20000);
    // The window works out the machine's figures for this game separately from the class's. Both
    // have to be ready before they can be compared.
    QTRY_VERIFY_WITH_TIMEOUT(!statistics->machineSection()->pending(), 20000);
    // Each pair names a figure of the class and its counterpart for the game. They agree only
    // while the class consists of this one game, so the comparison has to come before bob joins.
    for (const auto &[classFigure, gameFigure] :
         {std::pair{"classMachineUpper", "machineGameUpper"},
          std::pair{"classMachineLower", "machineGameLower"},
          std::pair{"classMachineBits", "machineGameBits"}}) {
        QCOMPARE(section->figure(QString::fromLatin1(classFigure)),
                 statistics->figure(QString::fromLatin1(gameFigure)));
    }
    // A screen reader gets the whole context in one name: the class, the machine, which bound, and
    // then the value shown.
    QCOMPARE(section->findChild<QLabel *>(QStringLiteral("classMachineUpper"))->accessibleName(),
             QStringLiteral("Τάξη, μηχανή, Άνω όριο U: ")
                     + statistics->figure(QStringLiteral("machineGameUpper")));
    QCOMPARE(section->playersTable()->rowCount(), 1);
    QCOMPARE(section->playersTable()->item(0, 0)->text(), QStringLiteral("άννα"));
    // The status line is in Greek and says that the program is connected. It describes the
    // connection, so it is also a place where the password must not appear.
    const QString status = section->findChild<QLabel *>(QStringLiteral("serverStatus"))->text();
    QVERIFY2(status.contains(QStringLiteral("συνδεδεμένος")), qPrintable(status));
    QVERIFY(!status.contains(kPlayerPassword));

    // The class's q_k beside this game's in the chart.
    auto *bars = static_cast<QBarSeries *>(statistics->sharesChart()->chart()->series().first());
    // This game, all games, the machine's, the class's.
    QCOMPARE(bars->count(), 4);
    // Sets are numbered from 0 in the order listed above, so the class is number 3 and this game
    // number 0.
    QBarSet *classSet = bars->barSets().at(3);
    QCOMPARE(classSet->label(), QStringLiteral("Η τάξη"));
    // The set may be in the chart before its values have arrived, so the test waits for all 25
    // before it compares them one by one.
    QTRY_VERIFY(classSet->count() == 25);
    // The class has played just this game, so each of its 25 shares must equal the game's share at
    // the same index.
    for (int k = 0; k < 25; ++k)
        QCOMPARE(classSet->at(k), bars->barSets().at(0)->at(k));
    // The chart's description is what a screen reader offers in place of the bars, so it has to
    // mention the class as well.
    QVERIFY(statistics->sharesChart()->accessibleDescription().contains(QStringLiteral("η τάξη")));

    // A second player joins; the class grows while the window is open.
    const QString other = m_files.filePath(QStringLiteral("bob.sqlite"));
    // A second complete program in the same process, with a record and login of its own. It uses
    // the PGPASSWORD set above, as both players share that password.
    auto second = startSession(other, playerUrl({}, QStringLiteral("bob")), QStringLiteral("bob"));
    for (int i = 0; i < 5; ++i)
        test::solve(second->program->mainWindow(), test::pressesFor(i));
    // Players and letters are waited for separately, as bob already counts as a player after his
    // first letter. The letters end at 12 + 5 = 17.
    QTRY_COMPARE_WITH_TIMEOUT(section->figure(QStringLiteral("classPlayers")), QStringLiteral("2"),
                              20000);
    QTRY_COMPARE_WITH_TIMEOUT(section->figure(QStringLiteral("classLetters")), QStringLiteral("17"),
                              20000);
    // The machine has to play bob's game as well, so its figure may reach 17 later than the
    // class's own.
    QTRY_COMPARE_WITH_TIMEOUT(section->figure(QStringLiteral("classMachineLetters")),
                              QStringLiteral("17"), 20000);
    QCOMPARE(section->playersTable()->rowCount(), 2);
    QVERIFY(session->errors.isEmpty());
    QVERIFY(second->errors.isEmpty());
    // Both links are stopped before the password leaves the environment, so neither can try to
    // connect without it and report a refusal.
    second->link->stop();
    session->link->stop();
    qunsetenv("PGPASSWORD");
    statistics->hide();
}

// A wrong password must not disturb play: letters are still recorded here, the window explains the
// refusal in Greek, and the notice appears a single time.
void ServerProgramTest::refusedLoginIsShownNotBoxed()
{
    const QString database = m_files.filePath(QStringLiteral("refused.sqlite"));
    qputenv("PGPASSWORD", "wrong-pw-3");
    // The login in the URL is άννα, while the local record belongs to "carl". Only the login
    // matters to the server, and its password is the wrong one.
    auto session = startSession(database, playerUrl({}), QStringLiteral("carl"));
    for (int i = 0; i < 4; ++i)
        test::solve(session->program->mainWindow(), test::pressesFor(i));
    ui::StatisticsWindow *statistics = test::statisticsWindow(*session->program);
    statistics->showStatistics();
    auto *status = statistics->serverSection()->findChild<QLabel *>(QStringLiteral("serverStatus"));
    // Both parts are awaited together, since the refusal may be shown while the count of letters
    // still waiting has not yet reached 4.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("δεν δέχτηκε το όνομα"))
                                     && status->text().contains(QStringLiteral("4 γράμματα")),
                             20000);
    QVERIFY(!status->text().contains(QStringLiteral("wrong-pw-3")));
    // The window speaks Greek; the server's own words only as details, on
    // request.
    QVERIFY2(!status->text().contains(QStringLiteral("password")), qPrintable(status->text()));
    auto *details
            = statistics->serverSection()->findChild<QLabel *>(QStringLiteral("serverDetails"));
    auto *showDetails = statistics->serverSection()->findChild<QToolButton *>(
            QStringLiteral("serverShowDetails"));
    QVERIFY(details && showDetails);
    // A label counts as visible only when its window is shown too, so showStatistics() above is
    // needed for the second of these two checks to mean anything.
    QVERIFY(!details->isVisible());
    showDetails->click();
    QVERIFY(details->isVisible());
    QVERIFY2(details->text().contains(QStringLiteral("password authentication failed")),
             qPrintable(details->text()));
    // Said once, on the notice channel (standard error in the program), and
    // no error box.
    QCOMPARE(session->errors.size(), qsizetype(1));
    // The notice is the English one for standard error, unlike the Greek text in the window, and
    // it must leave the password out as well.
    QVERIFY(session->errors.first().contains(QStringLiteral("refused the login")));
    QVERIFY(!session->errors.first().contains(QStringLiteral("wrong-pw-3")));
    // The local record has all four letters although none of them could be sent.
    QCOMPARE(statistics->figure(QStringLiteral("allLetters")), QStringLiteral("4"));
    session->link->stop();
    qunsetenv("PGPASSWORD");
}

// The server refuses a letter that it already holds with other data. The game must then be named
// in the window and in one notice, and its letters must keep counting as unsent.
void ServerProgramTest::conflictingGameIsNamedAndStaysUnsent()
{
    // bob's first game reaches the server; the server then holds one of its
    // letters with other presses (as a server of the shared-login days
    // could), and the record offers the game again.
    const QString database = m_files.filePath(QStringLiteral("conflict.sqlite"));
    qputenv("PGPASSWORD", kPlayerPassword.toUtf8());
    auto session
            = startSession(database, playerUrl({}, QStringLiteral("bob")), QStringLiteral("bob"));
    // A single letter, at position 0, which is the row altered on the server further down.
    test::solve(session->program->mainWindow(), test::pressesFor(0));
    // Confirmed by the server: nothing pending alone may be read before the
    // letter has reached the record.
    QTRY_VERIFY_WITH_TIMEOUT(session->link->status().sentGuesses >= 1
                                     && session->link->status().pendingGuesses == 0,
                             20000);
    // The first session is closed completely before the test opens its SQLite file by hand. The
    // session below reads the altered record from scratch.
    session->link->stop();
    session.reset();
    QString game;
    {
        // Qt warns about a connection still in use if removeDatabase() is called while a
        // QSqlDatabase or QSqlQuery on it exists. The inner block ends both of them first.
        QSqlDatabase raw
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("conflict"));
        raw.setDatabaseName(database);
        QVERIFY(raw.open());
        QSqlQuery query(raw);
        // The file is new in this test and one window has played in it, so the first row is the
        // only game.
        QVERIFY(query.exec(QStringLiteral("SELECT uuid FROM games")) && query.next());
        game = query.value(0).toString();
        // Positions start at 0, so -1 means that nothing has been uploaded, and the next session
        // offers the letter at position 0 again.
        QVERIFY(query.exec(QStringLiteral("UPDATE games SET uploaded_through = -1")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("conflict"));
    // Mirrors the count within 1 to 25, so the row stays in range but differs from the record: 3
    // becomes 23 and 25 becomes 1. Only 13 would map to itself.
    QVERIFY(m_cluster.psql(QStringLiteral("class"),
                           QStringLiteral("UPDATE velmora.guesses SET attempts = 25 - attempts + 1"
                                          " WHERE game = '%1' AND position = 0")
                                   .arg(game)));

    session = startSession(database, playerUrl({}, QStringLiteral("bob")), QStringLiteral("bob"));
    ui::StatisticsWindow *statistics = test::statisticsWindow(*session->program);
    statistics->showStatistics();
    auto *status = statistics->serverSection()->findChild<QLabel *>(QStringLiteral("serverStatus"));
    // The status must give the id of the game, so that a teacher can find the row in question on
    // the server.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(game), 20000);
    QVERIFY2(status->text().contains(QStringLiteral("άλλα δεδομένα")), qPrintable(status->text()));
    // filter() keeps the lines that name this game. Exactly one is allowed, however often the link
    // comes back to the letter.
    QCOMPARE(session->errors.filter(game).size(), qsizetype(1));
    QVERIFY(session->errors.filter(game).first().contains(QStringLiteral("conflict")));
    // A letter in conflict is not counted as sent, so the window cannot claim that everything has
    // arrived.
    QVERIFY(session->link->status().pendingGuesses > 0);
    session->link->stop();
    statistics->hide();
    qunsetenv("PGPASSWORD");
}

// Connects as the owner, who may read the class but is not in the players' group. Reading must
// work while the three letters played here stay in the local record.
void ServerProgramTest::teachersProgramReadsTheClassAndSendsNothing()
{
    // The owner's login, which is no player of the class: the window reads
    // the class, the owner's letters stay on this machine, said once.
    const QString database = m_files.filePath(QStringLiteral("owner.sqlite"));
    qputenv("PGPASSWORD", kOwnerPassword.toUtf8());
    auto session = startSession(database, ownerUrl({}), QStringLiteral("velmora_owner"));
    QVERIFY(session->link);
    for (int i = 0; i < 3; ++i)
        test::solve(session->program->mainWindow(), test::pressesFor(i));
    ui::StatisticsWindow *statistics = test::statisticsWindow(*session->program);
    statistics->showStatistics();
    // The link learns from the server that this login is no player. That is a state of its own,
    // different from a refused login.
    QTRY_VERIFY_WITH_TIMEOUT(session->link->status().state == server::ServerState::NotAPlayer,
                             20000);
    ui::ServerSection *section = statistics->serverSection();
    // The games counted here are those that άννα and bob sent in the earlier test, as the owner's
    // own are not uploaded.
    QTRY_VERIFY_WITH_TIMEOUT(section->figure(QStringLiteral("classGames")).toInt() > 0, 20000);
    // Makes the link look at its counts once more, after which the notice about the login must
    // still be there exactly once.
    session->link->refreshCounts();
    QTRY_COMPARE_WITH_TIMEOUT(session->errors
                                      .filter(QStringLiteral("not one of the class's "
                                                             "players"))
                                      .size(),
                              qsizetype(1), 20000);
    const QString status = section->findChild<QLabel *>(QStringLiteral("serverStatus"))->text();
    QVERIFY2(status.contains(QStringLiteral("δεν είναι παίκτης")), qPrintable(status));
    // Asks the cluster directly instead of trusting the link's status, so a row sent by mistake
    // would be found.
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT count(*) FROM velmora.games"
                                            " WHERE player = 'velmora_owner'")),
             QStringLiteral("0"));
    session->link->stop();
    statistics->hide();
    qunsetenv("PGPASSWORD");
}

// Compares what --report and --export read from the server with what they read from a local
// record, then goes through the ways of naming a server and the ways in which that is refused.
void ServerProgramTest::reportAndExportReadTheServer()
{
    // The record written by windowsRecordUploadAndShowTheClass(), with the 12 letters of άννα.
    // Bob's 5 are in another file and on the server.
    const QString anna = m_files.filePath(QStringLiteral("anna.sqlite"));
    // A password inside the URL is accepted from the environment, whereas the same URL after
    // --database-server ends with code 2 further down.
    const QString server = QStringLiteral("VELMORA_SERVER=") + playerUrl(kPlayerPassword);

    const Run report = run({QStringLiteral("--report")}, {server});
    QCOMPARE(report.code, 0);
    QVERIFY2(report.out.contains(QStringLiteral("Class server")), qPrintable(report.out));
    QVERIFY(report.out.contains(QStringLiteral("2 players")));
    QVERIFY(report.out.contains(QStringLiteral("player άννα")));
    QVERIFY(report.out.contains(QStringLiteral("player bob")));
    QVERIFY(!report.out.contains(kPlayerPassword));
    // The machine plays the class's letters as read by a player's login:
    // every one of the 12 + 5 guesses on the server, in its row and in the
    // table by letters known.
    const QStringList lines = report.out.split(u'\n');
    const QStringList machineAll = lines.filter(QStringLiteral("machine, all texts"));
    QCOMPARE(machineAll.size(), qsizetype(1));
    // After simplified() the words are "machine,", "all", "texts", one more column, and then the
    // number of letters, which therefore has index 4.
    QCOMPARE(machineAll.first().simplified().split(u' ').value(4), QStringLiteral("17"));
    const qsizetype byKnown = report.out.indexOf(QStringLiteral("By letters known"));
    QVERIFY2(byKnown > 0, qPrintable(report.out));
    qint64 known = 0;
    // Skips the title and the two lines under it, then adds up the second column until the blank
    // line that ends the table. Each guess falls into one row, so the sum must be 17 again.
    for (const QString &line : report.out.mid(byKnown).split(u'\n').mid(3)) {
        if (line.isEmpty())
            break;
        known += line.simplified().split(u' ').value(1).toLongLong();
    }
    QCOMPARE(known, qint64(17));

    const Run local = run({QStringLiteral("--report"), QStringLiteral("--local"),
                           QStringLiteral("--database"), anna},
                          {server});
    // VELMORA_SERVER is set for this run too. The heading "Record of play" shows that --local
    // takes precedence over it.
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
    // The export ends its lines with "\r\n". Skipping empty parts drops the piece after the last
    // one, which would otherwise count as a line.
    const QStringList serverLines
            = fromServer.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList fileLines = fromFile.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(serverLines.first(), fileLines.first()); // the header
    // One header, 12 letters of άννα and 5 of bob make 18 lines. Letters sent by an earlier test
    // would break this count.
    QCOMPARE(serverLines.size(), qsizetype(1 + 12 + 5));
    // Each line of the local export must occur unchanged in the server's. Their order is left
    // open, as bob's lines may stand in between.
    for (const QString &line : fileLines)
        QVERIFY2(serverLines.contains(line), qPrintable(line));

    // The lab's configuration file names the server too.
    QDir().mkpath(m_files.filePath(QStringLiteral("xdg/Velmora")));
    {
        // The inner block closes the file, and so writes it out, before the next run reads it.
        QFile lab(m_files.filePath(QStringLiteral("xdg/Velmora/Velmora.conf")));
        QVERIFY(lab.open(QIODevice::WriteOnly));
        lab.write(QStringLiteral("[server]\nurl=%1\n").arg(playerUrl(kPlayerPassword)).toUtf8());
    }
    // No VELMORA_SERVER is passed and run() removes an inherited one, so the address can only come
    // from the configuration file. That file stays for the later tests, whose runs find this
    // server unless they say otherwise.
    const Run fromLab = run({QStringLiteral("--report")});
    QCOMPARE(fromLab.code, 0);
    QVERIFY2(fromLab.out.contains(QStringLiteral("2 players")),
             qPrintable(fromLab.out + fromLab.err));

    // Refused: a clear message, exit 1.
    const Run refused
            = run({QStringLiteral("--report"), QStringLiteral("--database-server"), playerUrl({})},
                  {QStringLiteral("PGPASSWORD=bad-pw-4")});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("refused the login")), qPrintable(refused.err));
    QVERIFY2(!refused.err.contains(QStringLiteral("is login refused")), qPrintable(refused.err));
    // The message must name the way to go on without the server.
    QVERIFY(refused.err.contains(QStringLiteral("--local")));
    QVERIFY(!refused.err.contains(QStringLiteral("bad-pw-4")));

    // A password inside a URL on the command line, however it is spelt, is
    // refused and never shown.
    for (const QString &url : {playerUrl(QStringLiteral("S3cret-5")),
                               m_cluster.tcpUrl(QStringLiteral("bob"), {}, QStringLiteral("class"))
                                       + QStringLiteral("?pass%77ord=S3cret-5&sslmode=disable")}) {
        // The second URL spells the parameter with %77, the percent code for "w", so it is
        // "password" only after decoding. A search of the raw text for that word would miss it.
        const Run inUrl
                = run({QStringLiteral("--report"), QStringLiteral("--database-server"), url});
        // Refused as a usage error before it comes to a login, and the message names PGPASSWORD as
        // the way to give the password instead.
        QCOMPARE(inUrl.code, 2);
        QVERIFY2(inUrl.err.contains(QStringLiteral("PGPASSWORD")), qPrintable(inUrl.err));
        QVERIFY2(!inUrl.err.contains(QStringLiteral("S3cret")), qPrintable(inUrl.err));
        // The refusal alone, not the whole help after it.
        QVERIFY2(!inUrl.err.contains(QStringLiteral("Usage:")), qPrintable(inUrl.err));
    }

    // A URL on the command line that is not one: usage error.
    const Run usage = run({QStringLiteral("--report"), QStringLiteral("--database-server"),
                           QStringLiteral("mysql://u:pw5@h/db")});
    // The message names the scheme that is accepted but does not repeat the URL, which may hold a
    // password even when its scheme is wrong.
    QCOMPARE(usage.code, 2);
    QVERIFY(usage.err.contains(QStringLiteral("postgresql://")));
    QVERIFY(!usage.err.contains(QStringLiteral("pw5")));
}

// Takes a class list through the teacher's commands: adding, adding again, a bad list, a new
// password, removal, and a roster written to a file. Each claimed effect on a login is tested by
// logging in with it.
void ServerProgramTest::teacherCommandsManageTheClassLogins()
{
    const QString owner = QStringLiteral("PGPASSWORD=") + kOwnerPassword;
    const QString names = m_files.filePath(QStringLiteral("names.txt"));
    {
        QFile file(names);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three players in an untidy list: a byte order mark and "\r\n" as some editors write
        // them, a blank line, Eve twice, and spaces around the last name. The file is opened
        // without text mode, so these bytes are written as they stand.
        file.write("\xEF\xBB\xBF\u0394\u03AE\u03BC\u03B7\u03C4\u03C1\u03B1 \u039A.\r\nEve\n\nEve\n "
                   "  Zoe Li  \n");
    }
    // Tells whether the server accepts a login and password by opening a connection of its own,
    // apart from the program under test.
    const auto works = [&](const QString &login, const QString &password) {
        server::ServerConnection connection(velmora::testing::urlOf(
                m_cluster.tcpUrl(login, password, QStringLiteral("class"))));
        return connection.open() == server::ServerState::Reachable;
    };
    const Run added = run({QStringLiteral("--add-players"), ownerUrl({}), names}, {owner});
    QVERIFY2(added.code == 0, qPrintable(added.err));
    QStringList lines = added.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The header and three players: the second Eve and the blank line add nothing.
    QCOMPARE(lines.size(), qsizetype(4));
    QCOMPARE(lines.takeFirst(), QStringLiteral("player,login,password"));
    QMap<QString, QString> passwords;
    // Name and login of each row, in the order of the list. Logins are in lower case, Greek
    // letters are written in Latin ones and spaces become "_", so "Zoe Li" gives "zoe_li".
    const QStringList expected = {QStringLiteral("Δήμητρα Κ.,dimitra_k.,"),
                                  QStringLiteral("Eve,eve,"), QStringLiteral("Zoe Li,zoe_li,")};
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i]));
        // Everything after the second comma is taken as the password, so a comma inside it would
        // not cut it short.
        const QString password = lines[i].section(u',', 2);
        QVERIFY2(password.size() >= 16, qPrintable(password));
        passwords[lines[i].section(u',', 1, 1)] = password;
    }
    // A printed password is of use only if it is the one set on the server, so each of them is
    // tried.
    for (auto it = passwords.cbegin(); it != passwords.cend(); ++it)
        QVERIFY2(works(it.key(), it.value()), qPrintable(it.key()));

    // Again: nothing new, the passwords handed out still work.
    const Run again = run({QStringLiteral("--add-players"), ownerUrl({}), names}, {owner});
    QCOMPARE(again.code, 0);
    // The header comes even when no login was made, so whatever reads the output finds the same
    // first line.
    QCOMPARE(again.out, QStringLiteral("player,login,password\r\n"));
    QVERIFY2(again.err.contains(QStringLiteral("had a login already")), qPrintable(again.err));
    QVERIFY(works(QStringLiteral("eve"), passwords[QStringLiteral("eve")]));

    // A name that cannot be a player's: nothing is made.
    const QString bad = m_files.filePath(QStringLiteral("bad-names.txt"));
    {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first name is good and the second carries an escape sequence for terminals. The
        // check for "max" below shows that the whole list is examined before any login is made.
        file.write("Max\nEvil\x1b[2J\n");
    }
    const Run refused = run({QStringLiteral("--add-players"), ownerUrl({}), bad}, {owner});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("line 2")), qPrintable(refused.err));
    QCOMPARE(m_cluster.value(QStringLiteral("class"),
                             QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = 'max'")),
             QStringLiteral("0"));

    // A player's login cannot manage the class.
    const Run player
            = run({QStringLiteral("--add-players"), playerUrl({}, QStringLiteral("eve")), bad},
                  {QStringLiteral("PGPASSWORD=") + passwords[QStringLiteral("eve")]});
    QCOMPARE(player.code, 1);

    const Run reset = run({QStringLiteral("--reset-password"), ownerUrl({}), QStringLiteral("Eve")},
                          {owner});
    QVERIFY2(reset.code == 0, qPrintable(reset.err));
    const QString newPassword = reset.out.split(QStringLiteral("\r\n")).value(1).section(u',', 2);
    QVERIFY(newPassword.size() >= 16);
    QVERIFY(works(QStringLiteral("eve"), newPassword));
    // Resetting replaces the password, so the one handed out first must stop working.
    QVERIFY(!works(QStringLiteral("eve"), passwords[QStringLiteral("eve")]));

    // The second round finds no such login and still exits with 0, so repeating the command does
    // no harm. Only the message tells the two rounds apart.
    for (int round = 0; round < 2; ++round) {
        const Run removed
                = run({QStringLiteral("--remove-player"), ownerUrl({}), QStringLiteral("Zoe Li")},
                      {owner});
        QVERIFY2(removed.code == 0, qPrintable(removed.err));
        QVERIFY(removed.err.contains(round == 0 ? QStringLiteral("was removed")
                                                : QStringLiteral("nothing to remove")));
    }
    QVERIFY(!works(QStringLiteral("zoe_li"), passwords[QStringLiteral("zoe_li")]));
    // The owner's own login is not a player's: left alone.
    const Run notPlayer = run(
            {QStringLiteral("--remove-player"), ownerUrl({}), QStringLiteral("velmora_owner")},
            {owner});
    QCOMPARE(notPlayer.code, 1);

    // The roster to a file of its own: made 0600, never replaced; the
    // names that had a login are told on standard error.
    const QString more = m_files.filePath(QStringLiteral("more-names.txt"));
    {
        QFile file(more);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Eve has a login and Niko has none, so the roster should hold Niko alone while Eve is
        // mentioned on standard error.
        file.write("Eve\nNiko\n");
    }
    const QString rosterFile = m_files.filePath(QStringLiteral("roster.csv"));
    const Run toFile = run({QStringLiteral("--add-players"), ownerUrl({}), more,
                            QStringLiteral("--roster"), rosterFile},
                           {owner});
    QVERIFY2(toFile.code == 0, qPrintable(toFile.err));
    // With --roster nothing goes to standard output, so the passwords do not appear on the screen
    // as well.
    QCOMPARE(toFile.out, QString());
    QVERIFY2(toFile.err.contains(QStringLiteral("Eve (eve)"))
                     && toFile.err.contains(QStringLiteral("--reset-password")),
             qPrintable(toFile.err));
    QFile written(rosterFile);
    // Qt reports the rights of the current user as ReadUser and WriteUser beside those of the
    // owner. Without these two flags, what remains must be exactly 0600.
    QCOMPARE(written.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray roster = written.readAll();
    written.close();
    QVERIFY2(roster.startsWith("player,login,password\r\nNiko,niko,"), roster.constData());
    // Two line ends: the header and Niko's row. A row for Eve would make a third.
    QCOMPARE(roster.count('\n'), 2);
    // The file exists by now, so the command must fail and leave its contents as they were. They
    // hold passwords that have no other copy in the file's place.
    const Run replace = run({QStringLiteral("--add-players"), ownerUrl({}), names,
                             QStringLiteral("--roster"), rosterFile},
                            {owner});
    QCOMPARE(replace.code, 1);
    QVERIFY2(replace.err.contains(QStringLiteral("exists already")), qPrintable(replace.err));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), roster);
}

// The report escapes control characters in names, the export keeps names as they are stored, and
// --player refuses such a name at the start. The rows inserted here are deleted at the end.
void ServerProgramTest::namesArePrintedSafelyAndKeptWhole()
{
    // Rows from an older server: names that a terminal would act upon, and
    // one that starts with a byte order mark.
    QVERIFY2(m_cluster.psql(
                     QStringLiteral("class"),
                     QStringLiteral(
                             "INSERT INTO velmora.games (game, player, started, text_index) VALUES"
                             " ('00000000-0000-0000-0000-0000000000e1',"
                             "  E'evil\\x1b[2J\\r\\nteacher', now(), 1),"
                             " ('00000000-0000-0000-0000-0000000000e2', E'\\ufeffbom', now(), 2);"
                             " INSERT INTO velmora.guesses VALUES"
                             " ('00000000-0000-0000-0000-0000000000e1', 0, 'Α', 3),"
                             " ('00000000-0000-0000-0000-0000000000e2', 0, 'Β', 4)")),
             qPrintable(m_cluster.error()));
    const QString server = QStringLiteral("VELMORA_SERVER=") + playerUrl(kPlayerPassword);
    const Run report = run({QStringLiteral("--report")}, {server});
    QCOMPARE(report.code, 0);
    // Each control character becomes four visible ones: escape is printed as \x1B, carriage return
    // as \x0D and line feed as \x0A. The name thus stays on one line and can still be recognised.
    QVERIFY2(report.out.contains(QStringLiteral("player evil\\x1B[2J\\x0D\\x0Ateacher")),
             qPrintable(report.out));
    QVERIFY(!report.out.contains(QChar(0x1b)));
    QVERIFY(!report.out.contains(u'\r'));
    // The passages column counts the texts played: all texts and per player.
    const QString all = report.out.split(u'\n').filter(QStringLiteral("all texts")).value(0);
    // (The earlier tests' games may be there too: texts 1 and 2 at least.)
    QVERIFY2(all.simplified().section(u' ', 3, 3).toInt() >= 2, qPrintable(all));
    const QString evil = report.out.split(u'\n').filter(QStringLiteral("player evil")).value(0);
    // One game, one text and one guess were inserted for this name, hence the three ones after its
    // last word.
    QVERIFY2(evil.simplified().contains(QStringLiteral("teacher 1 1 1 ")), qPrintable(evil));

    const Run exported = run({QStringLiteral("--export"), QStringLiteral("-")}, {server});
    QCOMPARE(exported.code, 0);
    // The mark belongs to the stored name and must come out unchanged. It stands in the middle of
    // the output, so decoding in run() does not drop it as it would at the very beginning.
    QVERIFY2(exported.out.contains(QChar(0xfeff) + QStringLiteral("bom,")),
             qPrintable(exported.out));

    // A name that would do the same to a terminal is refused where it enters.
    const Run player
            = run({QStringLiteral("--report"), QStringLiteral("--local"),
                   QStringLiteral("--player"), QStringLiteral("evil\x1b[2J"),
                   QStringLiteral("--database"), m_files.filePath(QStringLiteral("never.sqlite"))});
    QCOMPARE(player.code, 2);
    // The error message repeats the refused name, so it has to escape it just as the report does.
    QVERIFY2(player.err.contains(QStringLiteral("evil\\x1B[2J")), qPrintable(player.err));
    QVERIFY(!player.err.contains(QChar(0x1b)));
    // One letter over the limit of 64. The limit is in characters: 65 of these letters take 130
    // bytes in UTF-8.
    const Run tooLong
            = run({QStringLiteral("--report"), QStringLiteral("--local"),
                   QStringLiteral("--player"), QString(65, u'α'), QStringLiteral("--database"),
                   m_files.filePath(QStringLiteral("never.sqlite"))});
    QCOMPARE(tooLong.code, 2);
    QVERIFY2(tooLong.err.contains(QStringLiteral("64 characters")), qPrintable(tooLong.err));
    // A guessing game and a betting game that the server refused as
    // malformed are both listed by the report, each once.
    const QString damaged = m_files.filePath(QStringLiteral("damaged.sqlite"));
    store::GameStart game, bets;
    // Written straight to the store, which takes a name that the command line would refuse, so the
    // report has to escape it when it lists the game.
    game.player = QStringLiteral("dan\x1b");
    bets.player = QStringLiteral("bea");
    {
        // The block closes the record before the program, as another process, opens the same file.
        store::Store record(damaged);
        QVERIFY(record.recordGuess(game, 0, QStringLiteral("Α"), 1));
        QVERIFY(record.setAsideUpload(game.id, QStringLiteral("malformed")));
        // All chips start at zero and ten go on the first place, which makes this a bet with
        // something staked.
        Chips chips{};
        chips[0] = 10;
        QVERIFY(record.recordBet(bets, 0, QStringLiteral("Α"), chips));
        QVERIFY(record.setAsideUpload(bets.id, QStringLiteral("malformed")));
    }
    const Run listed = run({QStringLiteral("--report"), QStringLiteral("--local"),
                            QStringLiteral("--database"), damaged});
    QCOMPARE(listed.code, 0);
    QVERIFY2(listed.out.contains(QStringLiteral("refused as malformed")), qPrintable(listed.out));
    // Exactly one mention of the id, so the game is not listed once as a guessing game and again
    // as a betting game.
    QCOMPARE(listed.out.count(game.id.toString(QUuid::WithoutBraces)), 1);
    QVERIFY(listed.out.contains(QStringLiteral("dan\\x1B")));
    const QString betLine
            = listed.out.split(u'\n').filter(bets.id.toString(QUuid::WithoutBraces)).value(0);
    QVERIFY2(betLine.contains(QStringLiteral("bea  betting game  (malformed)")),
             qPrintable(listed.out));

    // The made-up ids all begin with eight zeros, which marks them for deletion. Guesses go first,
    // so that none is left without its game.
    m_cluster.psql(QStringLiteral("class"),
                   QStringLiteral("DELETE FROM velmora.guesses WHERE game::text LIKE '00000000%';"
                                  " DELETE FROM velmora.games WHERE game::text LIKE '00000000%'"));
}

// Takes one player through signing in, being remembered, having the password changed and signing
// out, first with the password file and then with a secret store. The variable asked counts the
// questions over the whole test, so each step compares it with the running total.
void ServerProgramTest::signInAsksOnceAndKeepsThePasswordInA0600File()
{
    const QString passwordFile = m_files.filePath(QStringLiteral("signin/pgpass"));
    QDir().mkpath(QFileInfo(passwordFile).path());
    // A line for another server, with a colon escaped as the format demands. It must survive each
    // change to the file byte for byte.
    const QByteArray otherLine = "other.example:5432:*:someone:kept\\:as it is\n";
    {
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(otherLine);
        // PostgreSQL's client library ignores a password file that the group or others can access,
        // so the file starts out with 0600.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // Reads the file afresh on each call, as the program rewrites it in between. A file that
    // cannot be opened gives an empty text.
    const auto fileText = [&] {
        QFile file(passwordFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PGPASSFILE"), passwordFile);
    environment.insert(QStringLiteral("USER"), QStringLiteral("bob"));
    // Set twice on purpose: the sign-in code reads the environment object, while the PostgreSQL
    // client library inside this process reads the real environment.
    qputenv("PGPASSFILE", passwordFile.toUtf8());
    // PGPASSWORD takes precedence over the password file in the client library, so a value left
    // over would hide what the file contains.
    qunsetenv("PGPASSWORD");

    // The lab's URL names no login; the player signs in through the real
    // window, mistypes the password once, is told so in Greek with the
    // server's words as details, and signs in.
    app::ServerOptions server;
    const QString labUrl = QStringLiteral("postgresql://127.0.0.1:%1/class").arg(m_cluster.port());
    server.url = labUrl;
    server.origin = QStringLiteral("test");
    // One entry is taken for each dialog, so the first attempt fails and the second succeeds.
    QStringList typed{QStringLiteral("wrong-pw-6"), kPlayerPassword};
    QStringList refusals;
    int asked = 0;
    // Stands in for the person at the keyboard. It shows the real dialog, checks and fills it from
    // a timer while exec() is running, and returns login and password, or nothing if the dialog
    // was not accepted.
    const auto ask
            = [&](const app::SignInRequest &request) -> std::optional<std::pair<QString, QString>> {
        ++asked;
        ui::SignInDialog dialog(request.host, request.database, request.login);
        if (!request.refusal.isEmpty())
            dialog.showRefusal(request.refusal, request.details);
        // exec() does not return until the dialog closes, so the work is queued beforehand and
        // starts once its event loop runs. A failed check in here leaves only this function, not
        // the test.
        QTimer::singleShot(0, &dialog, [&] {
            auto *login = dialog.findChild<QLineEdit *>(QStringLiteral("signInLogin"));
            // The login is suggested from USER in the environment object, as the URL names none.
            QCOMPARE(login->text(), QStringLiteral("bob"));
            // The server as host and database, never the URL.
            const QString shown
                    = dialog.findChild<QLabel *>(QStringLiteral("signInServer"))->text();
            QVERIFY2(shown.contains(QStringLiteral("127.0.0.1"))
                             && shown.contains(QStringLiteral("class"))
                             && !shown.contains(QStringLiteral("postgresql:")),
                     qPrintable(shown));
            // A long name is shown whole.
            const QString longName = QString(QStringLiteral("μαρία_παπαδοπούλου_"))
                                             .repeated(4)
                                             .left(ui::SignInDialog::kLongestName);
            // Nineteen characters four times make 76, cut to the longest name allowed. The field
            // has to be wider than that text in its own font.
            QVERIFY(login->width() > login->fontMetrics().horizontalAdvance(longName));
            auto *refusal = dialog.findChild<QLabel *>(QStringLiteral("signInRefusal"));
            auto *details = dialog.findChild<QLabel *>(QStringLiteral("signInDetails"));
            // Taken on the second question only. The refusal is shown at once, in Greek, and the
            // server's English words appear after the click.
            if (!request.refusal.isEmpty()) {
                QVERIFY(refusal->isVisible());
                refusals << refusal->text();
                QVERIFY(!refusal->text().contains(QStringLiteral("password")));
                QVERIFY(!details->isVisible());
                dialog.findChild<QToolButton *>(QStringLiteral("signInShowDetails"))->click();
                QVERIFY(details->isVisible());
                QVERIFY2(details->text().contains(QStringLiteral("password authentication")),
                         qPrintable(details->text()));
                QVERIFY(!details->text().contains(QStringLiteral("wrong-pw-6")));
            } else {
                QVERIFY(!refusal->isVisible());
            }
            // With an empty password field the button is disabled, so the click below has an
            // effect only because the keys were typed first.
            QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("signInAccept"))->isEnabled());
            QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("signInPassword")),
                             typed.takeFirst());
            dialog.findChild<QPushButton *>(QStringLiteral("signInAccept"))->click();
        });
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return std::pair{dialog.login(), dialog.password()};
    };
    // Without the secret-store module the password goes to the file.
    QStringList moduleReports;
    // There is no file at this path, so the store has nothing to offer. Each message about that is
    // collected, and one is expected.
    const app::SecretStore noModule
            = app::secretsFromModule(m_files.filePath(QStringLiteral("signin/missing.so")),
                                     [&](const QString &message) { moduleReports << message; });
    const app::Result<QString> player
            = app::signInToServer(server, environment, ask, stderr, noModule);
    QVERIFY(player.ok());
    QCOMPARE(moduleReports.size(), qsizetype(1));
    // Two questions, one of them after a refusal: the wrong password led straight to the second
    // dialog.
    QCOMPARE(asked, 2);
    QCOMPARE(refusals.size(), qsizetype(1));
    QCOMPARE(*player, QStringLiteral("bob"));
    // Signing in writes the login into the URL but not the password, since the URL may be shown in
    // messages.
    QVERIFY2(server.url.contains(QStringLiteral("bob@")), qPrintable(server.url));
    QVERIFY(!server.url.contains(kPlayerPassword));
    // The variable is cleared first. The word "struct" is needed because a function has the same
    // name as the type.
    struct stat status
    {
    };
    QCOMPARE(::stat(QFile::encodeName(passwordFile).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 0777), 0600);
    const QString text = fileText();
    QVERIFY2(text.startsWith(QString::fromUtf8(otherLine)), qPrintable(text));
    // Host, port, database, login and password, separated by colons, as the client library expects
    // them.
    const QString bobLine = QStringLiteral("127.0.0.1:%1:class:bob:%2\n")
                                    .arg(m_cluster.port())
                                    .arg(kPlayerPassword);
    QVERIFY2(text.contains(bobLine), qPrintable(text));
    // The refused password was never kept.
    QVERIFY(!text.contains(QStringLiteral("wrong-pw-6")));
    {
        // The URL holds no password, so a successful connection shows that the kept one is found
        // and accepted.
        server::ServerConnection connection(velmora::testing::urlOf(server.url));
        QCOMPARE(connection.open(), server::ServerState::Reachable);
    }

    // Next time (the lab's URL again) the login and password are at hand:
    // nobody is asked.
    server.url = labUrl;
    // The total is still 2 afterwards, so this start used the kept login and password without
    // opening a dialog.
    const app::Result<QString> again = app::signInToServer(server, environment, ask, stderr);
    QVERIFY(again.ok());
    QCOMPARE(asked, 2);
    QCOMPARE(*again, QStringLiteral("bob"));

    // The teacher gives bob a new password: the link is refused, the kept
    // line goes (the other line stays), and the next start asks again.
    QVERIFY(m_cluster.psql(QStringLiteral("postgres"),
                           QStringLiteral("ALTER ROLE bob PASSWORD 'changed-pw-7'")));
    {
        // The link is declared after the recorder and so destroyed before it, which matters
        // because it holds a pointer to the recorder.
        const QString database = m_files.filePath(QStringLiteral("signin/bob.sqlite"));
        store::Recorder recorder(store::directStores(), database, QStringLiteral("bob"),
                                 [](const QString &) {});
        std::unique_ptr<server::ServerLink> link
                = app::startServerLink(server, database, &recorder);
        QVERIFY(link);
        QTRY_VERIFY_WITH_TIMEOUT(link->status().state == server::ServerState::LoginRefused, 20000);
        // The line may be removed a little after the state has changed, so this gets a wait of its
        // own.
        QTRY_VERIFY_WITH_TIMEOUT(!fileText().contains(QStringLiteral(":bob:")), 5000);
        link->stop();
    }
    QCOMPARE(fileText(), QString::fromUtf8(otherLine));
    // The earlier sign-in wrote bob's login into the URL. Setting it back gives the next call the
    // same start as a fresh program.
    server.url = labUrl;
    server.forgetKeptPassword = nullptr;
    typed = QStringList{QStringLiteral("changed-pw-7")};
    QVERIFY(app::signInToServer(server, environment, ask, stderr).ok());
    // One more question and no refusal after it: the forgotten password was not tried again, and
    // the new one was right the first time.
    QCOMPARE(asked, 3);
    // Gives bob back the password that the other tests and the cases below use for him.
    QVERIFY(m_cluster.psql(QStringLiteral("postgres"),
                           QStringLiteral("ALTER ROLE bob PASSWORD '%1'").arg(kPlayerPassword)));

    // --sign-out forgets bob's line alone; a second one has nothing left.
    const QStringList signOutEnvironment{QStringLiteral("PGPASSFILE=") + passwordFile,
                                         QStringLiteral("VELMORA_SERVER=") + labUrl,
                                         QStringLiteral("DBUS_SESSION_BUS_ADDRESS=")};
    const Run signedOut = run({QStringLiteral("--sign-out")}, signOutEnvironment);
    QCOMPARE(signedOut.code, 0);
    QVERIFY2(signedOut.out.contains(QStringLiteral("bob")),
             qPrintable(signedOut.out + signedOut.err));
    QCOMPARE(fileText(), QString::fromUtf8(otherLine));
    const Run nothingLeft = run({QStringLiteral("--sign-out")}, signOutEnvironment);
    // Having nothing to forget is no error, so signing out twice ends with 0 both times and leaves
    // the other line alone.
    QCOMPARE(nothingLeft.code, 0);
    QVERIFY2(nothingLeft.out.contains(QStringLiteral("nothing to forget")),
             qPrintable(nothingLeft.out));
    QCOMPARE(fileText(), QString::fromUtf8(otherLine));
    // (Configuration folders of its own: the lab's file of an earlier case
    // names a server.)
    const QString noConfig = m_files.filePath(QStringLiteral("signin/no-config"));
    const Run noServer
            = run({QStringLiteral("--sign-out")}, {QStringLiteral("PGPASSFILE=") + passwordFile,
                                                   QStringLiteral("XDG_CONFIG_HOME=") + noConfig,
                                                   QStringLiteral("XDG_CONFIG_DIRS=") + noConfig});
    // Without a server there is nothing to sign out of, which ends with 1, unlike a known server
    // with nothing kept.
    QCOMPARE(noServer.code, 1);
    QVERIFY2(noServer.err.contains(QStringLiteral("no class server")), qPrintable(noServer.err));

    // Where a secret store takes the password, the file is left alone and
    // the store answers next time; signing out empties the store.
    std::map<QString, QString> kept;
    // A secret store held in memory: look up, keep and forget, in that order. Absence is reported
    // as nullopt, and forgetting tells whether there was anything to remove.
    const app::SecretStore store{[&](const QString &key) -> std::optional<QString> {
                                     const auto found = kept.find(key);
                                     return found == kept.end() ? std::nullopt
                                                                : std::optional(found->second);
                                 },
                                 [&](const QString &key, const QString &secret) {
                                     kept[key] = secret;
                                     return true;
                                 },
                                 [&](const QString &key) {
                                     return kept.erase(key) > 0;
                                 }};
    app::ServerOptions stored = server;
    stored.url = labUrl;
    environment.insert(QStringLiteral("USER"), QStringLiteral("άννα"));
    // No file exists at this path. If one appears, the password was written there although the
    // store had accepted it.
    const QString emptyFile = m_files.filePath(QStringLiteral("signin/empty-pgpass"));
    environment.insert(QStringLiteral("PGPASSFILE"), emptyFile);
    qputenv("PGPASSFILE", emptyFile.toUtf8());
    const app::Result<QString> signedIn = app::signInToServer(
            stored, environment,
            [&](const app::SignInRequest &request) -> std::optional<std::pair<QString, QString>> {
                ++asked;
                return std::pair{request.login, kPlayerPassword};
            },
            stderr, store);
    QVERIFY(signedIn.ok());
    // One question more than before, answered directly here without a dialog and with the
    // suggested login.
    QCOMPARE(asked, 4);
    QCOMPARE(*signedIn, QStringLiteral("άννα"));
    QCOMPARE(kept.size(), std::size_t(2)); // the password, and the login signed in
    // The key contains login, host, port and database, so passwords for different servers or
    // players do not replace each other.
    QCOMPARE(kept[QStringLiteral("άννα@127.0.0.1:%1/class").arg(m_cluster.port())],
             kPlayerPassword);
    QVERIFY(!QFile::exists(emptyFile));
    // Cleared so that the next sign-in and the connection after it have to get the password from
    // the store.
    qunsetenv("PGPASSWORD");
    stored.url = labUrl;
    QVERIFY(app::signInToServer(stored, environment, ask, stderr, store).ok());
    // Still 4: the store knew both the login and its password. The list of typed passwords is
    // empty by now, so a dialog could not have been answered.
    QCOMPARE(asked, 4);
    {
        server::ServerConnection connection(velmora::testing::urlOf(stored.url));
        QCOMPARE(connection.open(), server::ServerState::Reachable);
    }
    qunsetenv("PGPASSWORD");
    stored.url = labUrl;
    QCOMPARE(app::signOutOfServer(stored, environment, store, stdout, stderr), 0);
    QVERIFY(kept.empty());

    // Declined: play goes on without the server, nothing kept.
    app::ServerOptions other = server;
    // Another database on the same server, for which nothing has been kept, so the question has to
    // be asked.
    other.url = QStringLiteral("postgresql://127.0.0.1:%1/spare").arg(m_cluster.port());
    const auto decline
            = [](const app::SignInRequest &) -> std::optional<std::pair<QString, QString>> {
        return std::nullopt;
    };
    QVERIFY(!app::signInToServer(other, environment, decline, stderr).ok());
    // The URL is emptied when the player declines, so the code that starts a link afterwards sees
    // no server at all.
    QVERIFY(other.url.isEmpty());
    QVERIFY(!QFile::exists(emptyFile));
    // Later tests and the programs they run should not look for passwords in this file.
    qunsetenv("PGPASSFILE");
}

// Puts four guesses on the server that the program cannot use, and expects the report, the export
// and the window to say how many rows were left out instead of failing. It then watches how many
// connections the open window uses and that they are given back.
void ServerProgramTest::unreadableRowsAreCountedInEveryView()
{
    // Rows that the server's owner (or an older server) could hold and
    // that no player could send: a text that is not built in, none at all,
    // a position past any text, a letter outside the alphabet.
    QVERIFY2(m_cluster.psql(
                     QStringLiteral("class"),
                     QStringLiteral(
                             "INSERT INTO velmora.games (game, player, started, text_index) VALUES"
                             " ('00000000-0000-0000-0000-0000000000b1', 'x', now(), 7),"
                             " ('00000000-0000-0000-0000-0000000000b2', 'x', now(), NULL),"
                             " ('00000000-0000-0000-0000-0000000000b3', 'x', now(), 0);"
                             " INSERT INTO velmora.guesses VALUES"
                             " ('00000000-0000-0000-0000-0000000000b1', 0, 'Α', 1),"
                             " ('00000000-0000-0000-0000-0000000000b2', 0, 'Α', 1),"
                             " ('00000000-0000-0000-0000-0000000000b3', 2147483647, 'Α', 1),"
                             " ('00000000-0000-0000-0000-0000000000b3', 1, 'Z', 1)")),
             qPrintable(m_cluster.error()));
    // A failed check returns from the function at once. The guard deletes the rows even then, by
    // the eight zeros at the start of their ids.
    const auto cleanUp = qScopeGuard([&] {
        m_cluster.psql(QStringLiteral("class"),
                       QStringLiteral("DELETE FROM velmora.guesses WHERE game::text LIKE "
                                      "'00000000%'; DELETE FROM velmora.games WHERE game::text "
                                      "LIKE '00000000%'"));
    });
    // Matches "1 row" as well as "4 rows", up to the full stop, so the captured text is the
    // complete sentence that the window's label must equal.
    const QRegularExpression unreadable(
            QStringLiteral("\\d+ rows? on the server could not be read\\."));
    const QString server = QStringLiteral("VELMORA_SERVER=") + playerUrl(kPlayerPassword);
    const Run report = run({QStringLiteral("--report")}, {server});
    QCOMPARE(report.code, 0);
    const QString line = unreadable.match(report.out).captured();
    QVERIFY2(!line.isEmpty(), qPrintable(report.out));
    const Run exported = run({QStringLiteral("--export"), QStringLiteral("-")}, {server});
    QCOMPARE(exported.code, 0);
    // In the export this sentence goes to standard error, as standard output carries the CSV and
    // must stay readable for other programs.
    QVERIFY2(unreadable.match(exported.err).hasMatch(), qPrintable(exported.err));

    // The statistics window's class section says the same as the report,
    // while the program holds no more connections than its login may.
    const QString login = QStringLiteral("άννα");
    // Counts the connections that the server itself sees for this login, whichever part of the
    // program opened them.
    const auto connections = [&] {
        return m_cluster
                .value(QStringLiteral("postgres"),
                       QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'")
                               .arg(login))
                .toInt();
    };
    qputenv("PGPASSWORD", kPlayerPassword.toUtf8());
    auto session
            = startSession(m_files.filePath(QStringLiteral("anna.sqlite")), playerUrl({}), login);
    QVERIFY(session->link);
    ui::StatisticsWindow *statistics = test::statisticsWindow(*session->program);
    statistics->showStatistics();
    ui::ServerSection *section = statistics->serverSection();
    QVERIFY(section);
    // The short interval makes the window read over and over, which would show up below if each
    // reading opened another connection.
    section->setRefreshInterval(100);
    auto *label = section->findChild<QLabel *>(QStringLiteral("serverUnreadableRows"));
    QVERIFY(label);
    // The label must repeat the report's sentence word for word, number included, so both count
    // the unreadable rows alike.
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), line, 20000);
    QVERIFY(label->isVisible());
    int shown = 0;
    connect(section, &ui::ServerSection::figuresShown, this, [&] { ++shown; });
    // Waits for three more refreshes after the signal was connected, so the connections are
    // counted after repeated reading and not just after the first.
    QTRY_VERIFY_WITH_TIMEOUT(shown >= 3, 20000);
    QVERIFY2(connections() <= server::schema::kPlayerConnections,
             qPrintable(QString::number(connections())));
    // Closed, the window reads nothing more; the program gives its
    // connection back once it has had nothing to do for a while.
    statistics->hide();
    // The link gives up its connection only after the idle time has passed, so that time is added
    // to the usual 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!session->link->status().connected,
                             20000 + int(server::kIdleConnectionTime.count()));
    // The server may need a moment to end its side after the program has closed the connection, so
    // the count is polled until it is 0.
    QTRY_COMPARE_WITH_TIMEOUT(connections(), 0, 20000);
    QVERIFY(session->errors.isEmpty());
    session->link->stop();
    qunsetenv("PGPASSWORD");
}

// Supplies main() with the application object that the windows need, and runs the slots of the
// class above.
QTEST_MAIN(ServerProgramTest)
#include "server_program_test.moc"
