// Pasting into and dropping onto the history box, on whatever platform the
// test runs: on X11 (xcb) the clipboard and the selection are the real ones,
// and an empty one used to end the program inside Qt's text control.
#include "design.h"
#include "historybox.h"
#include "mainwindow.h"
#include "shapingfreefont.h"
#include "ui_test_support.h"

#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include <memory>
#include <type_traits>

using namespace velmora;
using namespace velmora::ui;
using velmora::test::FakeEnvironment;

namespace {

// Runs a real main window over a fake environment and checks that whatever is pasted or dropped
// into its history box leaves the box and the game with the same text. A Source names the kind of
// mime data: makeSource() builds it, offer() puts it on the clipboard for paste(), and drop()
// hands it straight to drag events. Qt Test calls init() and cleanup() around each data row, so a
// row starts with a new window and its starting text in m_before. The last two tests check when
// the box leaves out text shaping, one of them by comparing its pixels with those of a plain text
// box.
enum class Source { Empty, NonText, EmptyText, Text, TooLarge };

// Mime data of one kind of source, or none for an empty clipboard.
std::unique_ptr<QMimeData> makeSource(Source source)
{
    // Null means no mime data at all, which differs from an object without formats; drop() tests
    // both and makes the second itself.
    if (source == Source::Empty)
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    switch (source) {
    case Source::NonText:
        data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
        break;
    case Source::EmptyText:
        // The text format is present though the text is empty, so a drag of it is expected to be
        // accepted while its drop inserts nothing.
        data->setText(QString());
        break;
    case Source::Text:
        data->setText(QStringLiteral("7,7"));
        break;
    case Source::TooLarge:
        // One character over the limit: the rows expect it to be refused whole, not cut to fit.
        data->setText(QStringLiteral("7").repeated(HistoryBox::kMaxInsertion + 1));
        break;
    case Source::Empty:
        break;
    }
    return data;
}

// Puts `source` on the clipboard and, where there is one, the selection;
// an empty source clears both.
void offer(Source source)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    for (QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        if (mode == QClipboard::Selection && !clipboard->supportsSelection())
            continue;
        // Each mode gets an object of its own, because the clipboard takes ownership of what
        // setMimeData() is given; hence also the release().
        if (std::unique_ptr<QMimeData> data = makeSource(source))
            clipboard->setMimeData(data.release(), mode);
        else
            clipboard->clear(mode);
    }
    QCoreApplication::processEvents();
}

} // namespace

// The macro specialises a Qt template, so it has to stand outside the unnamed namespace, and
// before Source is used as a data column.
Q_DECLARE_METATYPE(Source)

class HistoryBoxTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void paste_data();
    void paste();
    void drop_data();
    void drop();
    void theBoxLooksAsAPlainTextBoxShapedOrNot_data();
    void theBoxLooksAsAPlainTextBoxShapedOrNot();
    void thePlayersTextThatNeedsShapingIsShaped();

private:
    // Looked up by object name on each call, since every row has a new window. Tests that need
    // prependText() cast the result to HistoryBox.
    QPlainTextEdit *box() const
    {
        return velmora::test::control<QPlainTextEdit>(m_form.get(), QStringLiteral("Memo1"));
    }
    // The box and the game hold the same text, and it is `expected`.
    void verifyHistory(const QString &expected);

    FakeEnvironment m_env;
    std::unique_ptr<MainWindow> m_form;
    // The box's text before the row acts on it; expected results are built by putting the inserted
    // text in front of it.
    QString m_before;
};

void HistoryBoxTest::init()
{
    // No window is alive here: m_form is null before the first row, and cleanup() resets it after
    // each one.
    m_env = FakeEnvironment{};
    m_form = std::make_unique<MainWindow>(m_env.environment());
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    box()->setFocus(Qt::MouseFocusReason);
    // Keys insert at the cursor, so from here a paste lands in front of m_before.
    box()->moveCursor(QTextCursor::Start);
    m_before = box()->toPlainText();
}

void HistoryBoxTest::cleanup()
{
    m_form.reset();
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

// A failed QCOMPARE returns from this helper only: the row is marked as failed, but the calling
// test goes on.
void HistoryBoxTest::verifyHistory(const QString &expected)
{
    QCOMPARE(box()->toPlainText(), expected);
    QCOMPARE(velmora::test::q(m_form->game().historyText()), expected);
}

void HistoryBoxTest::paste_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("inserts");

    // paste() switches on these values as the plain numbers 0, 1 and default, so their order must
    // stay in step with it.
    enum { CtrlV, ShiftInsert, MiddleClick };
    const bool selection = QGuiApplication::clipboard()->supportsSelection();
    const struct
    {
        const char *name;
        int way;
        bool reachesText;
    } ways[] = {{"Ctrl+V", CtrlV, true},
                {"Shift+Insert", ShiftInsert, true},
                {"middle click", MiddleClick, selection}};
    const struct
    {
        const char *name;
        Source source;
        bool inserted;
    } sources[] = {{"empty", Source::Empty, false},
                   {"non-text", Source::NonText, false},
                   {"empty text", Source::EmptyText, false},
                   {"too large", Source::TooLarge, false},
                   {"text", Source::Text, true}};
    for (const auto &way : ways) {
        for (const auto &source : sources) {
            // Three ways by five sources give 15 rows. Only the "text" rows expect an insertion,
            // and the one for the middle click only where the platform has a selection.
            QTest::addRow("%s, %s", way.name, source.name)
                    << source.source << way.way << (way.reachesText && source.inserted);
        }
    }
}

void HistoryBoxTest::paste()
{
    QFETCH(Source, source);
    QFETCH(int, way);
    QFETCH(bool, inserts);
    offer(source);
    switch (way) {
    case 0:
        QTest::keyClick(box(), Qt::Key_V, Qt::ControlModifier);
        break;
    case 1:
        QTest::keyClick(box(), Qt::Key_Insert, Qt::ShiftModifier);
        break;
    default:
        // A scroll area gets its mouse events through the viewport, so the click goes there and
        // not to the box itself.
        QTest::mouseClick(box()->viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(2, 2));
        break;
    }
    QCoreApplication::processEvents();
    // The middle click first puts the cursor where it was clicked: the
    // start of the box here.
    verifyHistory(inserts ? QStringLiteral("7,7") + m_before : m_before);
}

void HistoryBoxTest::drop_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<bool>("nullData");
    QTest::addColumn<bool>("takesDrag");
    QTest::addColumn<bool>("inserts");

    // Any text is welcome while it is dragged; its size is looked at only
    // when it is dropped.
    QTest::newRow("no data at all") << Source::Empty << true << false << false;
    QTest::newRow("empty") << Source::Empty << false << false << false;
    QTest::newRow("non-text") << Source::NonText << false << false << false;
    QTest::newRow("empty text") << Source::EmptyText << false << true << false;
    QTest::newRow("too large") << Source::TooLarge << false << true << false;
    QTest::newRow("text") << Source::Text << false << true << true;
}

void HistoryBoxTest::drop()
{
    QFETCH(Source, source);
    QFETCH(bool, nullData);
    QFETCH(bool, takesDrag);
    QFETCH(bool, inserts);
    std::unique_ptr<QMimeData> data = makeSource(source);
    // makeSource() gives null for both Empty rows; nullData decides whether the events carry that
    // null or an object without formats.
    if (!data && !nullData)
        data = std::make_unique<QMimeData>();
    const QPointF at(2, 2);
    QWidget *target = box()->viewport();

    // The events hold a bare pointer to the data, which stays owned by this function and outlives
    // all three of them.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QCOMPARE(enter.isAccepted(), takesDrag);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QCOMPARE(move.isAccepted(), takesDrag);
    // Sent even when the drag was refused, so the drop has to leave the text alone by itself, with
    // null data too.
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    verifyHistory(inserts ? QStringLiteral("7,7") + m_before : m_before);
}

namespace {

// The history box's font: UnDotum (fonts-unfonts-core, which the build
// installs), a face with no layout tables.
QFont historyFont()
{
    return designFont(Face::Dotum, 11, Weight::Bold);
}

// The box's choice shows in its font: the strategy is a set of flags, so the one bit is masked
// out.
bool skipsShaping(const QWidget *box)
{
    return (box->font().styleStrategy() & QFont::PreferNoShaping) != 0;
}

// A text box set up as the history box is, with `font`.
template<typename Box>
Box *historyLike(QWidget *parent, int top, const QFont &font)
{
    auto *box = new Box(parent);
    box->setGeometry(0, top, 473, 65);
    // No cursor in the pictures.
    box->setFocusPolicy(Qt::NoFocus);
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAnywhere);
    box->document()->setDocumentMargin(1);
    paint(box, {.editText = QColor(0xFF, 0xFF, 0x00), .editBase = QColor(0x00, 0x66, 0xCC)});
    // Decided at compile time, because QPlainTextEdit has no setDesignedFont() and that
    // instantiation would not compile with an ordinary if. The plain box keeps the font exactly as
    // given and serves as the reference.
    if constexpr (std::is_same_v<Box, HistoryBox>)
        box->setDesignedFont(font);
    else
        box->setFont(font);
    return box;
}

} // namespace

void HistoryBoxTest::theBoxLooksAsAPlainTextBoxShapedOrNot_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unshaped");

    QString counts;
    // Gives ",21,2,3,4,5,6,7,1,2,3,4,25" and so on: i = 0 gives 0 + 1 + 20, i = 11 gives 4 + 1 +
    // 20. The two-digit counts among single digits vary where the lines wrap.
    for (int i = 0; i < 200; ++i)
        counts += u',' + QString::number(i % 7 + 1 + (i % 11 == 0 ? 20 : 0));
    QTest::newRow("a game's counts") << counts + QStringLiteral("  \n  \n  ") << true;
    QTest::newRow("the player's Greek") << QStringLiteral(",3,1 ΚΑΛΗΜΕΡΑ ,2") << true;
    QTest::newRow("a combining mark") << QStringLiteral(",3,1 e\u0301 ,2") << false;
    QTest::newRow("Arabic") << QStringLiteral(",3 \u0627\u0644\u0639 ,2") << false;
    QTest::newRow("a joiner") << QStringLiteral(",3 a\u200Db ,2") << false;
    QTest::newRow("a tab") << QStringLiteral(",3\t,2") << false;
}

void HistoryBoxTest::theBoxLooksAsAPlainTextBoxShapedOrNot()
{
    QFETCH(QString, text);
    QFETCH(bool, unshaped);
    // The expected values hold only for a face without layout tables, so another face fails here
    // with its reason and not later on a flag.
    QVERIFY2(ShapingFreeFont(historyFont()).canSkipShaping(),
             "the history's face here has layout tables: it is always shaped");

    QWidget window;
    auto *box = historyLike<HistoryBox>(&window, 0, historyFont());
    // The boxes are 65 high, so this one, from 100 to 165, neither overlaps the first nor leaves
    // the window of 170.
    auto *plain = historyLike<QPlainTextEdit>(&window, 100, historyFont());
    window.resize(480, 170);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->replaceText(text);
    plain->setPlainText(text);
    QCOMPARE(skipsShaping(box), unshaped);
    QVERIFY(box->grab().toImage() == plain->grab().toImage());

    // Counts put in front leave it as it was, and look the same.
    for (int count = 1; count <= 30; ++count) {
        box->prependText(u',' + QString::number(count));
        // A new cursor on a document stands at position 0, so this puts the count in front, as
        // prependText() does for the other box.
        QTextCursor cursor(plain->document());
        cursor.insertText(u',' + QString::number(count));
    }
    QCOMPARE(skipsShaping(box), unshaped);
    QVERIFY(box->grab().toImage() == plain->grab().toImage());
}

void HistoryBoxTest::thePlayersTextThatNeedsShapingIsShaped()
{
    QVERIFY2(ShapingFreeFont(historyFont()).canSkipShaping(),
             "the history's face here has layout tables: it is always shaped");
    QVERIFY(skipsShaping(box()));

    QTest::keyClicks(box(), QStringLiteral("e"));
    // The mark travels only as the event's text, with no key code of its own, and joins the "e"
    // typed before it.
    QTest::sendKeyEvent(QTest::Click, box(), Qt::Key_unknown, QStringLiteral("\u0301"),
                        Qt::NoModifier);
    verifyHistory(QStringLiteral("e\u0301") + m_before);
    QVERIFY(!skipsShaping(box()));
    // A count put in front keeps the text shaped while the mark is there.
    static_cast<HistoryBox *>(box())->prependText(QStringLiteral(",2"));
    QVERIFY(!skipsShaping(box()));
    // Text that needs shaping put in front of plain text makes it shaped.
    box()->selectAll();
    // The first digit replaces the selection and the mark with it, so the box is expected to go
    // back to leaving out shaping.
    QTest::keyClicks(box(), QStringLiteral("12"));
    QVERIFY(skipsShaping(box()));
    static_cast<HistoryBox *>(box())->prependText(QStringLiteral(",\u0627"));
    QVERIFY(!skipsShaping(box()));
    // An escape of this form takes exactly four hex digits, so the "12" after it is the typed
    // text.
    QCOMPARE(box()->toPlainText(), QStringLiteral(",\u062712"));
    // Turning shaping on or off may change only the strategy, not the face or its size.
    QCOMPARE(box()->font().family(), historyFont().family());
    QCOMPARE(box()->font().pixelSize(), historyFont().pixelSize());
}

QTEST_MAIN(HistoryBoxTest)
#include "ui_history_box_test.moc"
