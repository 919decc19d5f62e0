// Looks painted once and copied afterwards: the same pixels as the widgets
// Qt paints anew, in every look they take, from the cache as well as the
// first time.
#include "captionlabel.h"
#include "design.h"
#include "keybutton.h"
#include "ui_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace velmora::ui;

namespace {

const QColor kHotLight{0x00, 0x66, 0xCC};
const QColor kYellow{0xFF, 0xFF, 0x00};

enum class Look { Up, Down, Off };

} // namespace

Q_DECLARE_METATYPE(Look)

class RenderCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void aKeptCaptionLooksAsAPlainLabel_data();
    void aKeptCaptionLooksAsAPlainLabel();
    void aKeyLooksAsAPlainButton_data();
    void aKeyLooksAsAPlainButton();
};

void RenderCacheTest::aKeptCaptionLooksAsAPlainLabel_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("pixels");

    // Above and below the size that Qt's glyph cache takes.
    QTest::newRow("one digit, large") << "7" << 77;
    QTest::newRow("two digits, large") << "25" << 77;
    QTest::newRow("small") << "ΕΝΤΡΟΠΙΑ: 1,5" << 21;
}

void RenderCacheTest::aKeptCaptionLooksAsAPlainLabel()
{
    QFETCH(QString, caption);
    QFETCH(int, pixels);

    QWidget window;
    const QFont font = designFont(Face::Dotum, pixels, Weight::Bold);
    auto *kept
            = new CaptionLabel(QStringLiteral("kept"), &window, {0, 0}, font, kYellow, kHotLight);
    kept->keepRenders(4);
    auto *plain = new CaptionLabel(QStringLiteral("plain"), &window, {0, 100}, font, kYellow,
                                   kHotLight);
    window.resize(400, 250);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Each caption shown three times: painted as usual, painted into the
    // kept image, and copied from it.
    const QString other = QStringLiteral("0");
    for (const QString &shown : {caption, other, caption, other, caption, other}) {
        kept->setCaption(shown);
        plain->setCaption(shown);
        QCOMPARE(kept->size(), plain->size());
        QVERIFY2(kept->grab().toImage() == plain->grab().toImage(), qPrintable(shown));
    }
}

void RenderCacheTest::aKeyLooksAsAPlainButton_data()
{
    QTest::addColumn<Look>("look");

    QTest::newRow("up") << Look::Up;
    QTest::newRow("down") << Look::Down;
    QTest::newRow("off") << Look::Off;
}

void RenderCacheTest::aKeyLooksAsAPlainButton()
{
    QFETCH(Look, look);

    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kHotLight);
    window.setPalette(palette);
    const QFont font = designFont(Face::SansSerif, 24, Weight::Bold);
    auto *key = new KeyButton(QStringLiteral("ButS"), QStringLiteral("Σ"), {10, 10, 41, 41}, font,
                              &window);
    auto *plain = new QPushButton(QStringLiteral("Σ"), &window);
    plain->setFont(font);
    plain->setGeometry(60, 10, 41, 41);
    plain->setFocusPolicy(Qt::StrongFocus);
    plain->setBackgroundRole(QPalette::Window);
    plain->setAutoFillBackground(true);
    window.resize(120, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Three times: painted as usual, painted into the kept image, and
    // copied from it.
    for (int round = 0; round < 3; ++round) {
        for (QPushButton *button : {static_cast<QPushButton *>(key), plain}) {
            button->setDown(look == Look::Down);
            button->setEnabled(look != Look::Off);
        }
        QVERIFY(key->grab().toImage() == plain->grab().toImage());
        for (QPushButton *button : {static_cast<QPushButton *>(key), plain}) {
            button->setDown(false);
            button->setEnabled(true);
        }
        QVERIFY(key->grab().toImage() == plain->grab().toImage());
    }
}

QTEST_MAIN(RenderCacheTest)
#include "ui_render_cache_test.moc"
