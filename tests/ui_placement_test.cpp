// Where the windows open: at their designed places where the screen has room
// for them, moved and made smaller where it has not. The window checks read
// the screen the test runs on; CTest runs them on an offscreen screen of
// 1280 x 1024 and on one of 800 x 600.
#include "aboutwindow.h"
#include "mainwindow.h"
#include "placement.h"
#include "program.h"
#include "resultwindow.h"
#include "ui_test_support.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using namespace velmora;
using namespace velmora::ui;
using velmora::test::FakeEnvironment;

// Tests the placing rule at two levels: on plain rectangles, where the outcome does not depend on
// the screen, and on the real windows, where the expected result is worked out from the screen
// found. Qt Test runs a slot once for each row that its _data slot adds.
class PlacementTest : public QObject
{
    Q_OBJECT
private slots:
    void fitToArea_data();
    void fitToArea();
    void windowsFitTheScreen_data();
    void windowsFitTheScreen();
};

void PlacementTest::fitToArea_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("placed");

    // The main window's outer frame: its 737 x 641 client area plus 10 x 35. It ends at x 1041 and
    // y 767, the sums to hold against each area below.
    const QRect mainWindow(294, 91, 747, 676);
    QTest::newRow("fits") << mainWindow << QRect(0, 0, 1280, 1024) << mainWindow;
    QTest::newRow("fits exactly") << mainWindow << QRect(294, 91, 747, 676) << mainWindow;
    // 767 passes the bottom at 728, so y becomes 728 - 676 = 52; x and the size stay.
    QTest::newRow("bottom panel over the lowest keys")
            << mainWindow << QRect(0, 0, 1366, 728) << QRect(294, 52, 747, 676);
    QTest::newRow("too far right")
            << mainWindow << QRect(0, 0, 1000, 800) << QRect(253, 91, 747, 676);
    // A height of 676 cannot fit in 666, so y goes to 0 and the height is cut; 1041 is within
    // 1066, so x and the width stay.
    QTest::newRow("taller than the area")
            << mainWindow << QRect(0, 0, 1066, 666) << QRect(294, 0, 747, 666);
    QTest::newRow("larger both ways")
            << mainWindow << QRect(0, 0, 640, 480) << QRect(0, 0, 640, 480);
    // An area need not start at 0,0: the frame is pushed down to the area's own top, 32, not to 0.
    QTest::newRow("top panel") << QRect(10, 5, 300, 200) << QRect(0, 32, 800, 568)
                               << QRect(10, 32, 300, 200);
    QTest::newRow("left panel, second screen")
            << QRect(1300, 91, 413, 488) << QRect(1344, 0, 1024, 768) << QRect(1344, 91, 413, 488);
    // A default QRect is empty; the frame must come back unchanged instead of being shrunk to
    // nothing.
    QTest::newRow("no free area known") << mainWindow << QRect() << mainWindow;
}

void PlacementTest::fitToArea()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    QCOMPARE(ui::fitToArea(frame, available), placed);
}

void PlacementTest::windowsFitTheScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<QString>("lowestControl");

    // In a free area of 800 x 600 the rows take different paths: main (747 x 676) is shrunk,
    // result (431 x 441, ending at 900,615) is only moved, and About (413 x 488, ending at
    // 707,579) keeps its place.
    QTest::newRow("main") << "Form1" << QPoint(294, 91) << QSize(737, 641) << "Button1";
    QTest::newRow("result") << "Form2" << QPoint(469, 174) << QSize(421, 406) << "Button2";
    QTest::newRow("About") << "Form3" << QPoint(294, 91) << QSize(403, 453) << "Button1";
}

void PlacementTest::windowsFitTheScreen()
{
    QFETCH(QString, window);
    QFETCH(QPoint, place);
    QFETCH(QSize, clientSize);
    QFETCH(QString, lowestControl);

    FakeEnvironment env;
    Program program(env.environment());
    program.show();
    DesignedWindow *shown = program.mainWindow();
    if (window == u"Form2") {
        program.resultWindow()->showResult();
        shown = program.resultWindow();
    } else if (window == u"Form3") {
        program.aboutWindow()->showAbout();
        shown = program.aboutWindow();
    }
    // The frame's size and position can be relied on only once the window system has put the
    // window up.
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    const QRect available = shown->screen()->availableGeometry();
    const QRect frame = shown->frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())));
    // The designed frame is 10 x 35 around the client area.
    const QSize outerSize = clientSize + QSize(10, 35);
    auto *scrollArea = shown->findChild<QScrollArea *>();
    QVERIFY(scrollArea);
    // pos() includes the frame, so it is compared with the designed place; size() below leaves the
    // frame out and is compared with the client size.
    if (available.contains(QRect(place, outerSize)))
        QCOMPARE(shown->pos(), place);
    // Wider than the check above: a window that fits by size but not at its place may move, yet
    // must keep its full size and show no scroll bars.
    if (outerSize.width() <= available.width() && outerSize.height() <= available.height()) {
        QCOMPARE(shown->size(), clientSize);
        QVERIFY(!scrollArea->verticalScrollBar()->isVisible());
        QVERIFY(!scrollArea->horizontalScrollBar()->isVisible());
        return;
    }
    // Made smaller: the scroll bars reach the lowest control.
    QVERIFY(shown->height() < clientSize.height() || shown->width() < clientSize.width());
    QWidget *lowest = shown->content()->findChild<QWidget *>(lowestControl);
    QVERIFY(lowest);
    // Margins of 0 ask for the control alone, without the extra border Qt would otherwise try to
    // show.
    scrollArea->ensureWidgetVisible(lowest, 0, 0);
    // Mapped after scrolling into the viewport's coordinates, so that the whole control, not just
    // a corner, must lie in the visible part.
    const QRect inViewport(lowest->mapTo(scrollArea->viewport(), QPoint(0, 0)), lowest->size());
    QVERIFY(scrollArea->viewport()->rect().contains(inViewport));
}

QTEST_MAIN(PlacementTest)
#include "ui_placement_test.moc"
