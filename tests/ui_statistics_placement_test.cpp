// Where the statistics window opens: on the screen, no larger than its free
// area, with scroll bars that reach every part of every control. CTest runs
// it on offscreen screens of 1280 x 1024, of 1024 x 768, and of 1280 x 1024
// at a scale factor of 2 (640 x 512 device-independent pixels).
#include "program.h"
#include "statisticswindow.h"
#include "ui_test_support.h"

#include <QChartView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace velmora;
using namespace velmora::ui;
using velmora::test::FakeEnvironment;

class StatisticsPlacementTest : public QObject
{
    Q_OBJECT
private slots:
    void windowFitsAndScrollsToEveryControl();
};

void StatisticsPlacementTest::windowFitsAndScrollsToEveryControl()
{
    FakeEnvironment env;
    Program program(env.environment());
    program.show();
    StatisticsPanel *panel = program.statistics();
    QVERIFY(panel);
    auto *window = qobject_cast<StatisticsWindow *>(panel->widget());
    QVERIFY(window);
    panel->showStatistics();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const QRect available = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())
                                                           .arg(available.width())
                                                           .arg(available.height())));

    auto *scrollArea = window->findChild<QScrollArea *>(QStringLiteral("statisticsScrollArea"));
    QVERIFY(scrollArea);
    QWidget *content = scrollArea->widget();
    // Too small for the content: a scroll bar that is shown for the
    // direction cut off.
    const QSize needed = content->minimumSizeHint();
    if (needed.height() > scrollArea->viewport()->height())
        QVERIFY(scrollArea->verticalScrollBar()->isVisible());
    if (needed.width() > scrollArea->viewport()->width())
        QVERIFY(scrollArea->horizontalScrollBar()->isVisible());

    // Each corner of each control can be scrolled into view: the export
    // button, the lowest charts and the rightmost column of figures.
    for (const char *name : {"exportButton", "boundsChart", "sharesChart", "allInterval",
                             "text2Interval", "text2Lower"}) {
        auto *control = content->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(control, name);
        QVERIFY2(control->isVisibleTo(window), name);
        const QRect inContent(control->mapTo(content, QPoint(0, 0)), control->size());
        for (const QPoint corner : {inContent.topLeft(), inContent.bottomRight(),
                                    inContent.topRight(), inContent.bottomLeft()}) {
            scrollArea->ensureVisible(corner.x(), corner.y(), 1, 1);
            const QPoint inViewport = content->mapTo(scrollArea->viewport(), corner);
            QVERIFY2(scrollArea->viewport()->rect().contains(inViewport),
                     qPrintable(QStringLiteral("%1 at %2,%3")
                                        .arg(QString::fromLatin1(name))
                                        .arg(corner.x())
                                        .arg(corner.y())));
        }
    }
}

QTEST_MAIN(StatisticsPlacementTest)
#include "ui_statistics_placement_test.moc"
