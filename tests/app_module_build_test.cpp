// Modules of another build: the program refuses them with one message,
// naming the file, before it runs anything of theirs.
#include "reportdocument.h"
#include "statisticsloader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

class ModuleBuildTest : public QObject
{
    Q_OBJECT
private slots:
    void recordModuleOfAnotherBuildIsRefused_data();
    void recordModuleOfAnotherBuildIsRefused();
    void statisticsModuleOfAnotherBuildIsRefused_data();
    void statisticsModuleOfAnotherBuildIsRefused();
};

namespace {

void addModules()
{
    QTest::addColumn<QString>("module");
    QTest::newRow("another stamp") << QStringLiteral(OTHER_BUILD_MODULE);
    QTest::newRow("no stamp") << QStringLiteral(NO_STAMP_MODULE);
}

} // namespace

void ModuleBuildTest::recordModuleOfAnotherBuildIsRefused_data()
{
    addModules();
}

// The program as installed, with the record module of another build beside
// it: a command on the record says so and fails; the module's entry, which
// would end the process, never runs.
void ModuleBuildTest::recordModuleOfAnotherBuildIsRefused()
{
    QFETCH(QString, module);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("lib/velmora")));
    const QString program = dir.filePath(QStringLiteral("bin/velmora"));
    QVERIFY(QFile::copy(QStringLiteral(VELMORA_BINARY), program));
    QVERIFY(QFile::copy(module, dir.filePath(QStringLiteral("lib/velmora/record.so"))));
    const QString csv = dir.filePath(QStringLiteral("out.csv"));

    QProcess velmora;
    velmora.start(program, {QStringLiteral("--database"), dir.filePath(QStringLiteral("r.sqlite")),
                            QStringLiteral("--export"), csv});
    QVERIFY(velmora.waitForFinished(60000));
    const QString err = QString::fromUtf8(velmora.readAllStandardError());
    QCOMPARE(velmora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(velmora.exitCode(), 1);
    QVERIFY2(err.count(u'\n') == 1
                     && err.contains(QStringLiteral(
                             "record.so is the record module of another build of Velmora")),
             qPrintable(err));
    QVERIFY(!QFile::exists(csv));
}

void ModuleBuildTest::statisticsModuleOfAnotherBuildIsRefused_data()
{
    addModules();
}

// The statistics module's writer of the PDF, asked of a module of another
// build: refused, naming it; its entry, which would end the process, never
// runs, and no file is written.
void ModuleBuildTest::statisticsModuleOfAnotherBuildIsRefused()
{
    QFETCH(QString, module);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const QString error = ui::saveReportPdfWithModule(module, store::ReportDocument{}, {}, pdf);
    QVERIFY2(error.contains(module
                            + QStringLiteral(" is the statistics module of another build "
                                             "of Velmora")),
             qPrintable(error));
    QVERIFY(!QFile::exists(pdf));
}

QTEST_GUILESS_MAIN(ModuleBuildTest)
#include "app_module_build_test.moc"
