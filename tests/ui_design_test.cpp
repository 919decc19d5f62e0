// The designed look of the three windows, control by control: colours,
// fonts and the windows' places. The fonts are checked as resolved on this
// machine, so a face that silently falls back to another fails here.
#include "aboutwindow.h"
#include "mainwindow.h"
#include "program.h"
#include "resultwindow.h"
#include "ui_test_support.h"

#include <QFontInfo>
#include <QPlainTextEdit>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

using namespace velmora;
using namespace velmora::ui;
using velmora::test::FakeEnvironment;

namespace {

// Each table row names its window by one of these values, and DesignTest::window() turns the value
// into the widget. The tables are built from values and not pointers, so they do not depend on the
// program's objects.
enum class Window { Main, Result, About };

// The colours as designed; the desktop background and hot-track colours of
// the window system are fixed stand-ins.
const QColor kBackground{0x00, 0x4E, 0x98};
const QColor kHotLight{0x00, 0x66, 0xCC};
const QColor kWhite{0xFF, 0xFF, 0xFF};
const QColor kBlack{0x00, 0x00, 0x00};
const QColor kRed{0xFF, 0x00, 0x00};
const QColor kYellow{0xFF, 0xFF, 0x00};
const QColor kBlue{0x00, 0x00, 0xFF};
// A colour the table does not check (push buttons take the system's).
const QColor kAny;

// The installed stand-ins for the designed faces.
const QString kSans = QStringLiteral("Liberation Sans");
const QString kDotum = QStringLiteral("UnDotum");
const QString kCalligraphic = QStringLiteral("Z003");

// The tests compare this only with the bold flag of the resolved font, so Regular means no more
// than "not bold".
enum class Weight { Regular, Bold };

} // namespace

// Qt Test stores table cells by meta-type, so addColumn() and QFETCH need both enums declared. The
// macro has to stand outside any namespace, which is why it follows the closing brace.
Q_DECLARE_METATYPE(Window)
Q_DECLARE_METATYPE(Weight)

class DesignTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test and cleanupTestCase() once after the last, so
    // all the rows look at the same three windows. The tests only read from them, and a test that
    // changed one would affect the rows after it.
    void initTestCase();
    void cleanupTestCase();
    void windowPlaces_data();
    void windowPlaces();
    void controls_data();
    void controls();

private:
    QWidget *window(Window which) const;

    // The order of these two matters: members are destroyed in reverse, so the program goes before
    // the environment it was built from.
    FakeEnvironment m_env;
    std::unique_ptr<Program> m_program;
};

QWidget *DesignTest::window(Window which) const
{
    switch (which) {
    case Window::Main:
        return m_program->mainWindow();
    case Window::Result:
        return m_program->resultWindow();
    case Window::About:
        return m_program->aboutWindow();
    }
    // No enumerator leads here. With no default case, a compiler can warn when a window is added
    // to the enum and not to the switch.
    return nullptr;
}

void DesignTest::initTestCase()
{
    // The result and about windows are opened directly, without playing a game, and stay open
    // together with the main one. The wait is for the window shown last.
    m_program = std::make_unique<Program>(m_env.environment());
    m_program->show();
    m_program->resultWindow()->showResult();
    m_program->aboutWindow()->showAbout();
    QVERIFY(QTest::qWaitForWindowExposed(m_program->aboutWindow()));
}

void DesignTest::cleanupTestCase()
{
    // The windows are destroyed here, while the application object in main() still exists, as
    // widgets require.
    m_program.reset();
}

void DesignTest::windowPlaces_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<Weight>("weight");

    QTest::newRow("main") << Window::Main << QPoint(294, 91) << kBackground << 11
                          << Weight::Regular;
    QTest::newRow("result") << Window::Result << QPoint(469, 174) << kRed << 11 << Weight::Regular;
    QTest::newRow("about") << Window::About << QPoint(294, 91) << kWhite << 11 << Weight::Bold;
}

void DesignTest::windowPlaces()
{
    QFETCH(Window, window);
    QFETCH(QPoint, place);
    QFETCH(QColor, colour);
    QFETCH(int, pixels);
    QFETCH(Weight, weight);

    // The fetched variable hides the member function of the same name, so the call needs this->.
    QWidget *shown = this->window(window);
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->frameGeometry().topLeft(), place);
    QCOMPARE(shown->palette().color(QPalette::Window), colour);
    // The window's own QFont would just repeat the family that was asked for. QFontInfo tells
    // which one the system really supplied.
    const QFontInfo font(shown->font());
    QCOMPARE(font.family(), kSans);
    QCOMPARE(font.pixelSize(), pixels);
    QCOMPARE(font.bold(), weight == Weight::Bold);
}

void DesignTest::controls_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<Weight>("weight");

    struct Row
    {
        const char *tag;
        Window window;
        const char *control;
        QColor text;
        QColor background;
        QString family;
        int pixels;
        Weight weight;
    };
    // Control names are matched exactly, case included, so "groupbox2" and "GroupBox1" have to be
    // spelled as they are. A name is not enough by itself: Button1 occurs in all three windows,
    // and Label1 in two.
    const Row rows[] = {
            {"panel", Window::Main, "groupbox2", kAny, kBackground, kSans, 12, Weight::Regular},
            {"mask 1", Window::Main, "Label1", kWhite, kBackground, kSans, 21, Weight::Regular},
            {"mask 4", Window::Main, "Label4", kWhite, kBackground, kSans, 21, Weight::Regular},
            {"credit", Window::Main, "Label7", kRed, kBackground, kSans, 12, Weight::Regular},
            {"keyboard", Window::Main, "GroupBox1", kAny, kHotLight, kSans, 21, Weight::Bold},
            {"attempts panel", Window::Main, "GroupBox3", kYellow, kHotLight, kDotum, 16,
             Weight::Bold},
            {"attempts", Window::Main, "TProspathia", kYellow, kHotLight, kDotum, 77, Weight::Bold},
            {"history", Window::Main, "Memo1", kYellow, kHotLight, kDotum, 11, Weight::Bold},
            {"entropy panel", Window::Main, "Groupbox4", kAny, kHotLight, kSans, 12,
             Weight::Regular},
            {"entropy caption", Window::Main, "Label5", kYellow, kHotLight, kDotum, 29,
             Weight::Bold},
            {"entropy", Window::Main, "Entropy", kYellow, kRed, kDotum, 37, Weight::Bold},
            {"letter key", Window::Main, "ButA", kAny, kAny, kSans, 24, Weight::Bold},
            {"space key", Window::Main, "ButSPACE", kAny, kAny, kSans, 24, Weight::Bold},
            {"reset", Window::Main, "Button1", kAny, kAny, kSans, 21, Weight::Bold},
            {"result title", Window::Result, "Label2", kBlack, kRed, kSans, 32, Weight::Regular},
            {"result value", Window::Result, "Label1", kRed, kYellow, kDotum, 96, Weight::Bold},
            {"play again", Window::Result, "Button1", kAny, kAny, kSans, 21, Weight::Bold},
            {"close", Window::Result, "Button2", kAny, kAny, kSans, 21, Weight::Bold},
            {"name", Window::About, "StaticText1", kBlue, kAny, kCalligraphic, 48, Weight::Bold},
            {"description", Window::About, "StaticText2", kBlack, kAny, kSans, 13, Weight::Bold},
            {"version", Window::About, "StaticText3", kBlack, kAny, kSans, 11, Weight::Bold},
            {"ok", Window::About, "Button1", kAny, kAny, kSans, 11, Weight::Bold},
    };
    // The cells have to be streamed in the order and with the types of the addColumn() calls
    // above. A new field needs a column, a place in this chain and a QFETCH in controls().
    for (const Row &row : rows) {
        QTest::newRow(row.tag) << row.window << QString::fromLatin1(row.control) << row.text
                               << row.background << row.family << row.pixels << row.weight;
    }
}

void DesignTest::controls()
{
    QFETCH(Window, window);
    QFETCH(QString, control);
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(Weight, weight);

    auto *widget = this->window(window)->findChild<QWidget *>(control);
    // A control that is missing or renamed fails its row here, before the pointer is used.
    QVERIFY(widget);
    // A text box draws on its base colour, everything else on its window
    // colour, which it fills itself.
    const bool textBox = qobject_cast<QPlainTextEdit *>(widget);
    const QPalette palette = widget->palette();
    // A default-constructed QColor is invalid, so a kAny cell skips its check. The "ok" row skips
    // both colours and still has its font checked.
    if (text.isValid())
        QCOMPARE(palette.color(textBox ? QPalette::Text : QPalette::WindowText), text);
    if (background.isValid()) {
        QCOMPARE(palette.color(textBox ? QPalette::Base : QPalette::Window), background);
        // The colour in the palette is not enough: a plain child widget paints its window colour
        // only when this flag is set, and otherwise its parent shows through.
        if (!textBox)
            QVERIFY(widget->autoFillBackground());
    }
    const QFontInfo font(widget->font());
    // A family installed by several foundries resolves as "Name [foundry]".
    QCOMPARE(font.family().section(QStringLiteral(" ["), 0, 0), family);
    QCOMPARE(font.pixelSize(), pixels);
    QCOMPARE(font.bold(), weight == Weight::Bold);
}

int main(int argc, char *argv[])
{
    // A screen larger than every window, so that each keeps its place.
    QTemporaryFile screens;
    // The file has a name only once it is open. It is declared before the application, so it is
    // removed after the application has gone.
    if (!screens.open())
        qFatal("cannot write the screen configuration");
    // The line break inside the raw string falls between two JSON members, where white space has
    // no meaning. A logical DPI of 96 over a base of 96 gives a scale of 1, so the pixel sizes and
    // places in the tables hold as written.
    screens.write(R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 1920,
                     "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96}]})");
    // The platform plugin opens the file by its name, so the text has to leave the write buffer
    // before the application starts.
    screens.flush();
    // Qt reads this variable while the application object is being constructed, so it has to be
    // set before that. This is why the test has its own main() and does not use QTEST_MAIN.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    DesignTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ui_design_test.moc"
