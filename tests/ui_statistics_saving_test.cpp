// Saving from the statistics window: the "Αποθήκευση…" button reached from
// the keyboard, its menu in Greek, each chart as an SVG that parses and
// holds one path per line series, or as a PNG, and the whole statistics as
// a PDF whose text holds the report's tables.
#include "reportcharts.h"
#include "statisticssaving.h"
#include "ui_test_support.h"
#include "velmora/game.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QXmlStreamReader>

using namespace velmora;

namespace {

// The stroke colour of every path and polyline of an SVG, as inherited
// from the groups around it; empty when the file does not parse.
std::optional<QStringList> strokesOfPaths(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader svg(&file);
    QStringList strokes;
    // One entry for each open element above this empty one, so back() is valid even at the root
    // element, which has no parent to inherit from.
    std::vector<QString> inherited{QString()};
    while (!svg.atEnd()) {
        switch (svg.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString stroke = svg.attributes().value(QStringLiteral("stroke")).toString();
            // Pushed for every start element, with or without a stroke, so that the one pop at its
            // end tag brings back the parent's colour. A path with no stroke of its own in a group
            // stroked #ff0000 is listed as #ff0000.
            inherited.push_back(stroke.isEmpty() ? inherited.back() : stroke);
            if (svg.name() == QStringLiteral("path") || svg.name() == QStringLiteral("polyline"))
                strokes << inherited.back();
            break;
        }
        case QXmlStreamReader::EndElement:
            inherited.pop_back();
            break;
        default:
            break;
        }
    }
    // atEnd() is also true after a syntax error, so only this check tells a broken file from a
    // finished one. A well-formed file without paths gives an empty list, not nullopt.
    if (svg.hasError())
        return std::nullopt;
    return strokes;
}

store::ReportDocument smallDocument()
{
    store::ReportDocument document;
    document.title = QStringLiteral("Record of play: test");
    document.addText(QStringLiteral("Record of play: test\nBits per letter.\n\n"));
    document.addTable({{QString(), QStringLiteral("games"), QStringLiteral("upper U")},
                       {QStringLiteral("all texts"), QStringLiteral("2"), QStringLiteral("1.234")},
                       {QStringLiteral("Ελένη"), QStringLiteral("1"), QStringLiteral("0.987")}});
    // The counts accumulate: first sums to 14, and both keeps those and adds 6 at index 2, which
    // makes 20.
    PressCounts first{}, both{};
    first[0] = 10;
    first[1] = 4;
    both = first;
    both[2] = 6;
    document.charts.afterEachGame = {bounds(first), bounds(both)};
    document.charts.people = both;
    document.charts.machine = first;
    return document;
}

} // namespace

class StatisticsSavingTest : public QObject
{
    Q_OBJECT
private slots:
    void buttonAndMenuFromTheKeyboard();
    void chartsAsSvgAndPng_data();
    void chartsAsSvgAndPng();
    void reportChartAsSvgHasOnePathPerSeries();
    void wholeStatisticsAsPdf();
};

void StatisticsSavingTest::buttonAndMenuFromTheKeyboard()
{
    // Declared before the window so that it is destroyed after it: the environment's callbacks
    // hold a pointer to this object.
    test::FakeEnvironment fake;
    Game game;
    ui::StatisticsWindow window(fake.environment(), game, nullptr);
    QToolButton *button = window.findChild<QToolButton *>(QStringLiteral("saveButton"));
    QVERIFY(button);
    QVERIFY(button->focusPolicy() & Qt::TabFocus);
    QCOMPARE(button->text(), QStringLiteral("&Αποθήκευση…"));
    QVERIFY(button->menu());
    QStringList captions;
    // Separators are actions too and would add entries of their own to the captions, which are
    // compared in order.
    for (QAction *action : button->menu()->actions())
        if (!action->isSeparator())
            captions << action->text();
    QCOMPARE(captions, QStringList({QStringLiteral("Όλα τα στατιστικά ως PDF…"),
                                    QStringLiteral("Γράφημα ορίων ως εικόνα…"),
                                    QStringLiteral("Γράφημα μεριδίων q_k ως εικόνα…"),
                                    QStringLiteral("Γράφημα ανά γνωστά γράμματα ως εικόνα…")}));
    // Without the figures of the report, no PDF is offered.
    QVERIFY(!window.findChild<QAction *>(QStringLiteral("savePdf"))->isEnabled());

    // Space on the focused button opens the menu.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button->setFocus();
    // Queued before the key press because a tool button showing its menu does not return until the
    // menu closes. The timer fires in the menu's own event loop, checks it and closes it, which
    // lets keyClick return.
    QTimer::singleShot(0, button->menu(), [menu = button->menu()] {
        QVERIFY(menu->isVisible());
        menu->close();
    });
    QTest::keyClick(button, Qt::Key_Space);
}

void StatisticsSavingTest::chartsAsSvgAndPng_data()
{
    QTest::addColumn<QString>("chart");
    QTest::addColumn<QString>("suffix");
    // Three charts by two formats make six rows, each named like the file it writes, from
    // boundsChart.svg to contextChart.png.
    for (const char *chart : {"boundsChart", "sharesChart", "contextChart"})
        for (const char *suffix : {"svg", "png"})
            QTest::addRow("%s.%s", chart, suffix)
                    << QString::fromLatin1(chart) << QString::fromLatin1(suffix);
}

void StatisticsSavingTest::chartsAsSvgAndPng()
{
    QFETCH(QString, chart);
    QFETCH(QString, suffix);
    test::FakeEnvironment fake;
    Game game;
    ui::StatisticsWindow window(fake.environment(), game, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTemporaryDir dir;
    const QString path = dir.filePath(chart + u'.' + suffix);
    QStringList titles;
    // Takes the place of the file dialog. It hands out the path only if the offered filters
    // include the wanted suffix, such as *.png; otherwise the path never reaches the window and
    // the checks on the file below fail. It refers to locals of this test, so the action must be
    // triggered while they exist.
    window.saving()->setFileChooser(
            [&](const QString &title, const QString &, const QString &filters) {
                titles << title;
                return filters.contains(QStringLiteral("*.") + suffix) ? path : QString();
            });
    window.findChild<QAction *>(QStringLiteral("save_") + chart)->trigger();
    QCOMPARE(titles.size(), 1);
    QVERIFY(fake.errors.isEmpty());
    if (suffix == QStringLiteral("png")) {
        const QImage image(path);
        auto *view = window.findChild<QChartView *>(chart);
        // The image has twice the chart's width and height. Doubling comes before rounding: a
        // width of 400.5 gives 801, while rounding first would give 802.
        QCOMPARE(image.size(), (view->chart()->size() * 2).toSize());
    } else {
        // Only asks that the file opens and parses; strokes are matched to series in
        // reportChartAsSvgHasOnePathPerSeries.
        QVERIFY(strokesOfPaths(path));
    }
}

void StatisticsSavingTest::reportChartAsSvgHasOnePathPerSeries()
{
    const store::ReportDocument document = smallDocument();
    // release() gives up ownership of the chart, and the view takes it over and deletes it.
    QChartView view(
            ui::ReportCharts::make(ui::ReportCharts::Kind::Bounds, document.charts).release());
    view.resize(800, 450);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bounds.svg"));
    QCOMPARE(
            ui::StatisticsSaving::saveChart(*view.chart(), ui::StatisticsSaving::Format::Svg, path),
            QString());
    const std::optional<QStringList> strokes = strokesOfPaths(path);
    QVERIFY(strokes);
    const QList<QAbstractSeries *> series = view.chart()->series();
    // Checked before the loop, which would pass without testing anything on an empty list.
    QCOMPARE(series.size(), 2);
    for (QAbstractSeries *s : series) {
        // The cast is unchecked, so it holds only while the Bounds chart is made of line series
        // alone. name() gives the #rrggbb form looked up among the strokes. Exactly one match is
        // required: two series sharing a colour, or one series split into two paths, would count 2
        // and fail.
        const QString colour = static_cast<QLineSeries *>(s)->pen().color().name();
        QVERIFY2(strokes->count(colour) == 1,
                 qPrintable(colour + QStringLiteral(": ") + strokes->join(u' ')));
    }
}

void StatisticsSavingTest::wholeStatisticsAsPdf()
{
    test::FakeEnvironment fake;
    ui::Environment environment = fake.environment();
    // Set before the window is constructed from this environment; with a report source the PDF
    // action is expected to be enabled, unlike in the keyboard test.
    environment.reportDocument = []() -> ui::SourceResult<store::ReportDocument> {
        return smallDocument();
    };
    Game game;
    ui::StatisticsWindow window(environment, game, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.pdf"));
    window.saving()->setFileChooser(
            [&](const QString &, const QString &, const QString &) { return path; });
    QSignalSpy finished(window.saving(), &ui::StatisticsSaving::pdfFinished);
    QAction *pdf = window.findChild<QAction *>(QStringLiteral("savePdf"));
    QVERIFY(pdf->isEnabled());
    pdf->trigger();
    // wait() counts only signals that arrive after it is called, so pdfFinished has to come from
    // the event loop, after trigger() has returned. The limit is 30 seconds.
    QVERIFY(finished.wait(30000));
    QVERIFY2(fake.errors.isEmpty(), qPrintable(fake.errors.join(u'\n')));
    QProcess text;
    // Needs the pdftotext program on the search path. The layout option keeps the cells of a table
    // row on one line, and the final dash sends the text to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("Ελένη")), qPrintable(out));
    // simplified() turns each run of white space into one space, so the padding between columns
    // does not matter.
    QVERIFY2(out.simplified().contains(QStringLiteral("all texts 2 1.234")), qPrintable(out));
}

QTEST_MAIN(StatisticsSavingTest)
#include "ui_statistics_saving_test.moc"
