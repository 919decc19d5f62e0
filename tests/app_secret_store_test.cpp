// The desktop's secret store, loaded from its module when a secret is first
// needed: the module the program finds beside it, modules that cannot be
// loaded, and a sign-in that goes on without one.
#include "appinfo.h"
#include "keychainloader.h"
#include "servercommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace velmora;

namespace {

// Whether a file whose name starts with `name` is mapped into this process.
bool mapped(const QString &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QString lines = QString::fromLocal8Bit(maps.readAll());
    return lines.contains(u'/' + name + u'\n') || lines.contains(u'/' + name + u'.');
}

// QtKeychain, mapped under the full name of its version.
const QString kKeychainLibrary = QStringLiteral("libqt6keychain.so");

} // namespace

class SecretStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void theModuleBesideTheProgramLoadsWhenASecretIsFirstNeeded();
    void aModuleThatCannotBeLoadedIsReportedOnceAndKeepsNothing_data();
    void aModuleThatCannotBeLoadedIsReportedOnceAndKeepsNothing();
    void aServerOutOfReachKeepsNoPassword();
};

void SecretStoreTest::theModuleBesideTheProgramLoadsWhenASecretIsFirstNeeded()
{
    // Where the program looks for it, in the build tree as once installed.
    const QString path = QFileInfo(QStringLiteral(VELMORA_BINARY)).absolutePath() + u'/'
                         + QString::fromLatin1(app::kKeychainModule);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    const QString moduleName = QFileInfo(path).fileName();

    QStringList reports;
    const app::SecretStore secrets
            = app::secretsFromModule(path, [&](const QString &message) { reports << message; });
    QVERIFY(!mapped(moduleName));
    QVERIFY(!mapped(kKeychainLibrary));

    // No session bus: no secret service to ask, and nothing to report.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QCOMPARE(secrets.read(QStringLiteral("bob@server:5432/class")), std::nullopt);
    QVERIFY(mapped(moduleName));
    QVERIFY(mapped(kKeychainLibrary));
    QVERIFY(!secrets.write(QStringLiteral("bob@server:5432/class"), QStringLiteral("secret")));
    QCOMPARE(reports, QStringList());
}

void SecretStoreTest::aModuleThatCannotBeLoadedIsReportedOnceAndKeepsNothing_data()
{
    QTest::addColumn<QString>("module");
    QTest::newRow("missing") << QStringLiteral("missing/keychain.so");
    QTest::newRow("not a library") << QStringLiteral("keychain.so");
    // A library that loads, but is not the secret-store module.
    QTest::newRow("no entry points")
            << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
}

void SecretStoreTest::aModuleThatCannotBeLoadedIsReportedOnceAndKeepsNothing()
{
    QFETCH(QString, module);
    QTemporaryDir dir;
    {
        QFile garbage(dir.filePath(QStringLiteral("keychain.so")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a shared object\n");
    }
    const QString path = QDir::isAbsolutePath(module) ? module : dir.filePath(module);
    QStringList reports;
    const app::SecretStore secrets
            = app::secretsFromModule(path, [&](const QString &message) { reports << message; });

    for (int i = 0; i < 2; ++i) {
        QCOMPARE(secrets.read(QStringLiteral("login@server:5432/class")), std::nullopt);
        QVERIFY(!secrets.write(QStringLiteral("bob@server:5432/class"), QStringLiteral("secret")));
    }
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].startsWith(
                     QStringLiteral("velmora: the desktop's secret store cannot be used: ")),
             qPrintable(reports[0]));
    QVERIFY2(reports[0].contains(path), qPrintable(reports[0]));
}

void SecretStoreTest::aServerOutOfReachKeepsNoPassword()
{
    QTemporaryDir dir;
    const QString passwordFile = dir.filePath(QStringLiteral("pgpass"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PGPASSFILE"), passwordFile);
    qunsetenv("PGPASSWORD");
    QStringList reports;
    const app::SecretStore secrets
            = app::secretsFromModule(dir.filePath(QStringLiteral("missing.so")),
                                     [&](const QString &message) { reports << message; });

    app::ServerOptions server;
    // Nothing listens on port 1: the login cannot be tried, so the
    // password is not known to be right and is not kept.
    server.url = QStringLiteral("postgresql://127.0.0.1:1/class");
    server.origin = QStringLiteral("test");
    std::FILE *err = std::tmpfile();
    QVERIFY(err);
    const app::Result<QString> player = app::signInToServer(
            server, environment,
            [](const app::SignInRequest &) -> std::optional<std::pair<QString, QString>> {
                return std::pair{QStringLiteral("bob"), QStringLiteral("s3cret")};
            },
            err, secrets);
    std::rewind(err);
    QByteArray said(4096, '\0');
    said.resize(qsizetype(std::fread(said.data(), 1, std::size_t(said.size()), err)));
    std::fclose(err);

    // Played with this run's password; nothing kept, so the next start asks.
    QVERIFY(player);
    QCOMPARE(*player, QStringLiteral("bob"));
    QVERIFY2(said.contains("cannot be reached") && said.contains("not kept"), said.constData());
    QVERIFY(!said.contains("s3cret"));
    QVERIFY(!QFile::exists(passwordFile));
    QCOMPARE(reports.size(), 1); // the missing module, once
    QCOMPARE(qgetenv("PGPASSWORD"), QByteArray("s3cret"));
    qunsetenv("PGPASSWORD");
}

QTEST_GUILESS_MAIN(SecretStoreTest)
#include "app_secret_store_test.moc"
