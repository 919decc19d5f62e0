// The keys as the screen shows them: the same pixels as plain push buttons,
// in every look they take, and in every frame of a style that animates.
#include "design.h"
#include "keybutton.h"
#include "screenpixels.h"
#include "ui_test_support.h"

#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtTest>

using namespace velmora::ui;
using velmora::test::onScreen;
using velmora::test::showsSomething;

namespace {

const QColor kHotLight{0x00, 0x66, 0xCC};

enum class Look { Up, Down, Off };

// A style that animates: every frame it paints item texts and button
// bevels in a shade of its own, and asks the widgets it polished
// to be painted again, as a style fading a hover or a press does over
// several frames with the widget's state unchanged.
class PulsingStyle : public QProxyStyle
{
public:
    PulsingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) { }

    void polish(QWidget *widget) override
    {
        m_widgets.append(widget);
        QProxyStyle::polish(widget);
    }
    void unpolish(QWidget *widget) override
    {
        m_widgets.removeAll(widget);
        QProxyStyle::unpolish(widget);
    }

    void nextFrame()
    {
        ++m_frame;
        for (QWidget *widget : std::as_const(m_widgets))
            widget->update();
    }

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                      bool enabled, const QString &text, QPalette::ColorRole role) const override
    {
        QPalette shaded = palette;
        shaded.setColor(role, shade());
        QProxyStyle::drawItemText(painter, rect, flags, shaded, enabled, text, role);
    }
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_PushButtonBevel)
            painter->fillRect(option->rect.adjusted(4, 4, -4, -4), shade());
    }

private:
    QColor shade() const { return QColor::fromHsv((m_frame * 40) % 360, 255, 255); }

    int m_frame = 0;
    QList<QWidget *> m_widgets;
};

} // namespace

Q_DECLARE_METATYPE(Look)

class KeyButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void aKeyLooksAsAPlainButton_data();
    void aKeyLooksAsAPlainButton();
    void aKeyFollowsEveryFrameOfAnAnimatingStyle();
};

void KeyButtonTest::aKeyLooksAsAPlainButton_data()
{
    QTest::addColumn<Look>("look");

    QTest::newRow("up") << Look::Up;
    QTest::newRow("down") << Look::Down;
    QTest::newRow("off") << Look::Off;
}

namespace {

// A window holding a key and a plain push button of the same caption, font
// and colours beside it.
struct KeyAndButton
{
    QWidget window;
    KeyButton *key;
    QPushButton *plain;

    explicit KeyAndButton(QStyle *style = nullptr)
    {
        if (style)
            window.setStyle(style);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, kHotLight);
        window.setPalette(palette);
        const QFont font = designFont(Face::SansSerif, 24, Weight::Bold);
        key = new KeyButton(QStringLiteral("ButS"), QStringLiteral("Σ"), {10, 10, 41, 41}, font,
                            &window);
        plain = new QPushButton(QStringLiteral("Σ"), &window);
        plain->setFont(font);
        plain->setGeometry(60, 10, 41, 41);
        // Neither takes the focus: a focused key draws its own ring, which
        // the main window's tests look at.
        key->setFocusPolicy(Qt::NoFocus);
        plain->setFocusPolicy(Qt::NoFocus);
        plain->setBackgroundRole(QPalette::Window);
        plain->setAutoFillBackground(true);
        if (style) {
            key->setStyle(style);
            plain->setStyle(style);
        }
        window.resize(120, 60);
        window.show();
    }
};

} // namespace

void KeyButtonTest::aKeyLooksAsAPlainButton()
{
    QFETCH(Look, look);

    KeyAndButton pair;
    QVERIFY(QTest::qWaitForWindowExposed(&pair.window));
    for (int round = 0; round < 3; ++round) {
        // Twice each: a look shown again is painted again.
        for (QPushButton *button : {static_cast<QPushButton *>(pair.key), pair.plain}) {
            button->setDown(look == Look::Down);
            button->setEnabled(look != Look::Off);
        }
        QVERIFY(showsSomething(onScreen(pair.key)));
        QVERIFY(onScreen(pair.key) == onScreen(pair.plain));
        for (QPushButton *button : {static_cast<QPushButton *>(pair.key), pair.plain}) {
            button->setDown(false);
            button->setEnabled(true);
        }
        QVERIFY(onScreen(pair.key) == onScreen(pair.plain));
    }
}

void KeyButtonTest::aKeyFollowsEveryFrameOfAnAnimatingStyle()
{
    // Frames of the same state, in a style that animates, each shown as a
    // plain button shows it.
    PulsingStyle style;
    KeyAndButton pair(&style);
    QVERIFY(QTest::qWaitForWindowExposed(&pair.window));
    QImage before = onScreen(pair.key);
    for (int frame = 0; frame < 6; ++frame) {
        pair.key->setDown(true);
        pair.plain->setDown(true);
        style.nextFrame();
        const QImage shown = onScreen(pair.key);
        QVERIFY(shown == onScreen(pair.plain));
        QVERIFY2(shown != before, "the style did not animate the key");
        before = shown;
    }
}

QTEST_MAIN(KeyButtonTest)
#include "ui_key_button_test.moc"
