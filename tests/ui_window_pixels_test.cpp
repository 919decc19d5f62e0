// The main window's captions (the mask lines, the attempts counter, the
// estimate) as the screen shows them, in play, against plain Qt labels
// painting the same texts in the same places of the same window. Run at the
// device pixel ratio that VELMORA_EXPECT_RATIO names.
#include "mainwindow.h"
#include "screenpixels.h"
#include "ui_test_support.h"

#include <QLabel>
#include <QtTest>

using namespace velmora;
using namespace velmora::ui;
using velmora::test::FakeEnvironment;
using velmora::test::onScreen;
using velmora::test::showsSomething;

class WindowPixelsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void captionsInPlayLookAsPlainLabels();
};

void WindowPixelsTest::initTestCase()
{
    const QByteArray expected = qgetenv("VELMORA_EXPECT_RATIO");
    QVERIFY2(!expected.isEmpty(), "VELMORA_EXPECT_RATIO names the pixel ratio of this run");
    QCOMPARE(qApp->devicePixelRatio(), expected.toDouble());
}

namespace {

// Hides `caption` and puts a plain QLabel with its text, font, colours and
// geometry in its place; what the screen shows there then.
QImage plainInPlaceOf(QLabel *caption)
{
    QLabel plain(caption->parentWidget());
    plain.setFont(caption->font());
    plain.setPalette(caption->palette());
    plain.setBackgroundRole(caption->backgroundRole());
    plain.setForegroundRole(caption->foregroundRole());
    plain.setAutoFillBackground(caption->autoFillBackground());
    plain.setTextFormat(Qt::PlainText);
    plain.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    plain.setText(caption->text());
    plain.setGeometry(caption->geometry());
    caption->hide();
    plain.show();
    const QImage image = onScreen(&plain);
    plain.hide();
    caption->show();
    QCoreApplication::processEvents();
    return image;
}

} // namespace

void WindowPixelsTest::captionsInPlayLookAsPlainLabels()
{
    FakeEnvironment env;
    Program program(env.environment());
    MainWindow *form = program.mainWindow();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));

    const QStringList names{"Label1", "Label2", "Label3", "Label4", "TProspathia", "Entropy"};
    // Letters found with 1 to 4 presses, so that the attempts counter and
    // the estimate change, and a letter with its wrong keys pressed.
    const int presses[] = {1, 3, 2, 4, 1, 2, 3};
    int compared = 0;
    for (const int count : presses) {
        test::solve(form, count, static_cast<std::size_t>(count));
        test::pressWrongKeys(form, test::currentLetter(form), count);
        for (const QString &name : names) {
            auto *caption = test::control<QLabel>(form, name);
            if (caption->text().isEmpty())
                continue;
            const QImage shown = onScreen(caption);
            const QImage expected = plainInPlaceOf(caption);
            QVERIFY2(showsSomething(expected), qPrintable(name));
            QVERIFY2(shown == expected, qPrintable(name + QStringLiteral(": ") + caption->text()));
            ++compared;
        }
    }
    // Every caption had a text to compare in every state.
    QCOMPARE(compared, int(std::size(presses)) * names.size());
    QVERIFY(form->game().position() > 0);
}

QTEST_MAIN(WindowPixelsTest)
#include "ui_window_pixels_test.moc"
