#include "errorbox.h"
#include "regionalsettings.h"
#include "velmora/textchoice.h"

#include <QMessageBox>
#include <QtTest>

using namespace velmora;
using namespace velmora::ui;

class PlatformTest : public QObject
{
    Q_OBJECT
private slots:
    void placeholder() { QVERIFY(true); }
};

QTEST_MAIN(PlatformTest)
#include "ui_platform_test.moc"
