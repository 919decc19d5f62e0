// A caption label shapes its caption once and paints that layout itself:
// the same size and, as the screen shows them, the same pixels as a QLabel
// showing the caption.
#include "captionlabel.h"
#include "design.h"
#include "screenpixels.h"
#include "shapingfreefont.h"

#include <QLabel>
#include <QtTest>

using namespace velmora::ui;
using velmora::test::onScreen;

namespace {

const QColor kBackground{0x00, 0x4E, 0x98};
const QColor kHotLight{0x00, 0x66, 0xCC};
const QColor kYellow{0xFF, 0xFF, 0x00};
const QColor kWhite{0xFF, 0xFF, 0xFF};
const QColor kRed{0xFF, 0x00, 0x00};

// A plain QLabel showing `caption` as a caption label shows it.
QLabel *plainLabel(const QString &caption, QWidget *parent, QPoint place, const QFont &font,
                   const QColor &text, const QColor &background, int maxWidth)
{
    // The parent owns the label, but the looping tests delete it themselves after each caption. It
    // is returned hidden, so a caller whose window is already on screen has to call show(),
    // because Qt does not show a child added to a visible parent.
    auto *label = new QLabel(parent);
    label->setFont(font);
    paint(label, {.text = text, .background = background});
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(caption);
    const QFontMetrics metrics(font);
    // The size is set by hand, so no layout or size hint of QLabel takes part: the width is the
    // caption's advance or maxWidth, whichever is less, and the height is one line of the font. A
    // caption with an advance of 500 and a cap of 369 gives a label 369 wide, and an empty caption
    // gives one of width 0.
    label->setGeometry(place.x(), place.y(), std::min(metrics.horizontalAdvance(caption), maxWidth),
                       metrics.height());
    return label;
}

} // namespace

// Four of the tests grab pixels and compare a CaptionLabel with the QLabel from plainLabel(); the
// fifth checks the choice of font alone. The class has no fields, and each test builds its own
// windows for each data row, so rows cannot affect one another.
class CaptionLabelTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data, runs that first to fill
    // the table, and then calls the test once per row. Renaming one of a pair means renaming the
    // other.
    void aCaptionLooksAsAPlainLabel_data();
    void aCaptionLooksAsAPlainLabel();
    void aDisabledCaptionLooksAsAPlainLabel();
    void aCaptionChangedOnScreenLooksAsAPlainLabel_data();
    void aCaptionChangedOnScreenLooksAsAPlainLabel();
    void onlyPlainTextInAFaceWithoutLayoutTablesSkipsShaping_data();
    void onlyPlainTextInAFaceWithoutLayoutTablesSkipsShaping();
    void aCaptionLaidOutUnshapedLooksAsAPlainLabel_data();
    void aCaptionLaidOutUnshapedLooksAsAPlainLabel();
};

void CaptionLabelTest::aCaptionLooksAsAPlainLabel_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("maxWidth");

    const QFont mask = designFont(Face::SansSerif, 21);
    const QFont estimate = designFont(Face::Dotum, 37, Weight::Bold);
    // Mask lines as they fill: hidden, some letters found, a found space
    // at the end (trailing spaces), and the whole line.
    QTest::newRow("mask lines")
            << QStringList{QStringLiteral(" _ _ _ _ _ _ _ _ _ _ _ _ _ _"),
                           QStringLiteral(" Τ Ο _ _ _ _ _ _ _ _ _ _ _ _"),
                           QStringLiteral(" Τ Ο   Ε Ι Δ Ο Σ   _ _ _ _ _"),
                           QStringLiteral(" Τ Ο   Ε Ι Δ Ο Σ   Τ Ο Υ  "),
                           QStringLiteral(" Α Β Γ Δ Ε Ζ Η Θ Ι Κ Λ Μ Ν Ξ Ο Π Ρ Σ Τ Υ Φ Χ Ψ Ω .")}
            << mask << kWhite << kBackground << QWIDGETSIZE_MAX;
    QTest::newRow("estimates") << QStringList{QStringLiteral("0"), QStringLiteral("4,7548875"),
                                              QStringLiteral("1,23456789"),
                                              QStringLiteral("3.14159")}
                               << estimate << kYellow << kRed << 369;
    // Wider than its cap: cut off at the cap.
    QTest::newRow("estimate cut off") << QStringList{QStringLiteral("12345678901234567890,123")}
                                      << estimate << kYellow << kRed << 369;
    // The null string at the end makes the label go from a visible caption to nothing, and the
    // repeat of the first caption then brings it back from nothing.
    QTest::newRow("captions") << QStringList{QStringLiteral("ΕΝΤΡΟΠΙΑ:"),
                                             QStringLiteral("By Tamirovel"), QString()}
                              << designFont(Face::Dotum, 29, Weight::Bold) << kYellow << kHotLight
                              << QWIDGETSIZE_MAX;
}

void CaptionLabelTest::aCaptionLooksAsAPlainLabel()
{
    QFETCH(QStringList, captions);
    QFETCH(QFont, font);
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(int, maxWidth);

    QWidget window;
    // The label starts with a text that no row uses, so the first setCaption() in the loop is a
    // real change too. The window owns the label and destroys it when the test returns.
    auto *label = new CaptionLabel(QStringLiteral("caption"), &window, {0, 0}, font, text,
                                   background, CaptionLabel::Anchor::Left, maxWidth);
    window.resize(800, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Each caption in turn, then the first again.
    captions << captions.first();
    // The list now ends as it began, so a row of three captions gives four rounds. The row with a
    // single caption gives two, and its second round sets the text the label already shows.
    for (const QString &caption : captions) {
        label->setCaption(caption);
        // The reference stands 100 pixels below the label in the same window, so both are grabbed
        // from the same surface and do not overlap at the font sizes used here.
        QLabel *plain = plainLabel(caption, &window, {0, 100}, font, text, background, maxWidth);
        plain->show();
        // Sizes are compared first, so that a wrong width is reported as two sizes and not just as
        // a difference between images. If a check fails the test returns at once, and the window
        // then destroys the plain label as its child.
        QCOMPARE(label->size(), plain->size());
        QVERIFY2(onScreen(label) == onScreen(plain), qPrintable(caption));
        // The next reference takes the same place, so this one has to go before it is made.
        delete plain;
    }
}

void CaptionLabelTest::aDisabledCaptionLooksAsAPlainLabel()
{
    QWidget window;
    const QFont font = designFont(Face::SansSerif, 21);
    const QString caption = QStringLiteral(" Τ Ο _ _ _");
    auto *label = new CaptionLabel(QStringLiteral("caption"), &window, {0, 0}, font, kWhite,
                                   kBackground);
    // This reference is made before the window is shown and appears along with it, so it needs no
    // show() of its own.
    QLabel *plain
            = plainLabel(caption, &window, {0, 100}, font, kWhite, kBackground, QWIDGETSIZE_MAX);
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    label->setCaption(caption);
    // The enabled state is compared first. If only the second comparison fails, the cause lies in
    // the way the disabled state is drawn and not in the caption, which stays the same.
    QVERIFY(onScreen(label) == onScreen(plain));
    label->setEnabled(false);
    plain->setEnabled(false);
    QVERIFY(onScreen(label) == onScreen(plain));
}

void CaptionLabelTest::aCaptionChangedOnScreenLooksAsAPlainLabel_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<bool>("unshaped");

    const QFont mask = designFont(Face::SansSerif, 21);
    const QFont estimate = designFont(Face::Dotum, 37, Weight::Bold);
    // A line's letters found one by one, narrower and wider than the
    // underscores they replace, at the start, the middle and the end.
    const QStringList lettersFound{
            QStringLiteral(" _ _ _ _ _ _ _ _ _ _"),  QStringLiteral(" _ _ _ _ _ Ι _ _ _ _"),
            QStringLiteral(" _ _ _ _ _ Ι _ _ _ Ω"),  QStringLiteral(" Μ _ _ _ _ Ι _ _ _ Ω"),
            QStringLiteral(" Μ Ι _ _ _ Ι _ _ _ Ω"),  QStringLiteral(" Μ Ι Λ _ _ Ι _ _ _ Ω"),
            QStringLiteral(" Μ Ι Λ   _ Ι _ _ _ Ω"),  QStringLiteral(" Μ Ι Λ   Α Ι _ _ _ Ω"),
            QStringLiteral(" Μ Ι Λ   Α Ι _ _ _ Ω .")};
    // Every letter after letters of every width, so that each stands at
    // every fraction of a pixel the line places glyphs at; and letters
    // whose ink meets, which are left to Qt.
    QStringList everyLetter;
    const QString letters = QStringLiteral("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ");
    for (const QChar lead : letters) {
        // Each lead letter gives two lines, one per half of the alphabet, so the 24 letters give
        // 48 lines. A line has one leading space and four characters for each of 12 letters, 49 in
        // all. The first begins with a space and then pairs Α with Α, Α with Β and Α with Γ.
        for (const QString &half : {letters.first(12), letters.sliced(12)}) {
            QString line(1, u' ');
            for (const QChar letter : half)
                line += QString(lead) + u' ' + letter + u' ';
            everyLetter << line;
        }
    }
    // These two captions differ only where an underscore becomes Ω. The letters before it stay, so
    // the change comes after a run whose ink meets.
    everyLetter << QStringLiteral(" ΑΤΑΥΑΥ ΛΤ ΓΑ _ _ ") << QStringLiteral(" ΑΤΑΥΑΥ ΛΤ ΓΑ Ω _ ");
    QTest::newRow("letters found") << lettersFound << mask << QWIDGETSIZE_MAX << false;
    QTest::newRow("every letter") << everyLetter << mask << QWIDGETSIZE_MAX << false;
    // Estimates whose first digits stay, longer and shorter, and cut off.
    const QStringList estimates{QStringLiteral("4,7548875"),
                                QStringLiteral("4,7512"),
                                QStringLiteral("4,75123456789"),
                                QStringLiteral("4,1"),
                                QStringLiteral("4,12345678901234567890123"),
                                QStringLiteral("4,12345678901234567890999"),
                                QStringLiteral("3")};
    QTest::newRow("estimates") << estimates << estimate << 369 << false;
    // The same captions run with and without shaping. From one to the next the shared start
    // varies: "4,7548875" and "4,7512" have "4,75" in common, "4,7512" is wholly kept by the
    // caption after it, and "3" shares nothing with the one before.
    QTest::newRow("estimates unshaped") << estimates << estimate << 369 << true;
}

void CaptionLabelTest::aCaptionChangedOnScreenLooksAsAPlainLabel()
{
    QFETCH(QStringList, captions);
    QFETCH(QFont, font);
    QFETCH(int, maxWidth);
    QFETCH(bool, unshaped);

    // The label stands on a panel of another colour, which shows where the
    // label shrinks. It is shown before its first caption, so that every
    // caption is one changed on screen, as the main window's labels are in
    // play.
    QWidget window;
    paint(&window, {.background = kHotLight});
    auto *label = new CaptionLabel(QStringLiteral("caption"), &window, {0, 0}, font, kWhite,
                                   kBackground, CaptionLabel::Anchor::Left, maxWidth);
    // This comes before the window is shown and before the loop, so all the captions of the row
    // are set with the option on.
    if (unshaped)
        label->skipShapingWherePossible();
    window.resize(800, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // What the screen shows of the panel's top, where the label stands,
    // against a plain label on the same panel.
    QWidget panel;
    // The reference has a window of its own, so that it can stand at the same point as the label,
    // with the same colour around it. That lets the whole strip be compared and not just the
    // label's own area.
    paint(&panel, {.background = kHotLight});
    panel.resize(800, 100);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QRect top(0, 0, 800, 100);
    for (const QString &caption : captions) {
        // One label goes through all the captions, so whatever an earlier caption left behind
        // would still be in the image. The plain label is made anew each round and carries nothing
        // over, which makes the order of a row's captions part of the test.
        label->setCaption(caption);
        // The strip reaches beyond the label's edge. When "4,75123456789" gives way to "4,1", the
        // pixels to the right have to turn back to the panel's colour, and a grab of the label
        // alone would miss them.
        const QImage shown = onScreen(&window, top);
        QLabel *plain = plainLabel(caption, &panel, {0, 0}, font, kWhite, kBackground, maxWidth);
        plain->show();
        const QImage expected = onScreen(&panel, top);
        // The expected image is already taken, so the label can go before the check, and the panel
        // is bare again for the next caption.
        delete plain;
        QVERIFY2(shown == expected, qPrintable(caption));
    }
}

void CaptionLabelTest::onlyPlainTextInAFaceWithoutLayoutTablesSkipsShaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("skips");

    QTest::newRow("digits and separators") << QStringLiteral("0123456789,. -") << true;
    QTest::newRow("Greek capitals") << QStringLiteral("ΕΝΤΡΟΠΙΑ: ΠΡΟΣΠΑΘΕΙΕΣ") << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("a combining mark") << QStringLiteral("1,5\u0301") << false;
    QTest::newRow("a joiner") << QStringLiteral("1\u200D5") << false;
    QTest::newRow("a thin space") << QStringLiteral("1\u20095") << false;
    QTest::newRow("a tab") << QStringLiteral("1\t5") << false;
    QTest::newRow("Arabic") << QStringLiteral("\u0627\u0644") << false;
    QTest::newRow("Thai") << QStringLiteral("\u0E01\u0E32") << false;
    QTest::newRow("beyond the first plane") << QStringLiteral("1\U0001D7D85") << false;
}

void CaptionLabelTest::onlyPlainTextInAFaceWithoutLayoutTablesSkipsShaping()
{
    QFETCH(QString, text);
    QFETCH(bool, skips);

    const QFont dotum = designFont(Face::Dotum, 37, Weight::Bold);
    const ShapingFreeFont free(dotum);
    // UnDotum (fonts-unfonts-core, which the build installs) has none.
    QVERIFY2(free.canSkipShaping(), "the Dotum face here has layout tables");
    // The guard above matters for the rows that expect false as well: with a face that cannot skip
    // shaping at all, they would pass whatever the text holds.
    QCOMPARE(free.skipsShaping(text), skips);
    const QFont &chosen = free.fontFor(text);
    // The strategy is a set of flags, so the one bit is masked out and turned into a bool to match
    // the column. The checks below it make sure that the family, size and weight stay as asked for
    // in either case.
    QCOMPARE(bool(chosen.styleStrategy() & QFont::PreferNoShaping), skips);
    QCOMPARE(chosen.family(), dotum.family());
    QCOMPARE(chosen.pixelSize(), dotum.pixelSize());
    QCOMPARE(chosen.bold(), dotum.bold());

    // A face with kerning and positioning tables is always shaped.
    const ShapingFreeFont kerned(designFont(Face::SansSerif, 21));
    // This runs for each row, so even plain digits, which skip shaping in the other face, have to
    // be shaped in this one.
    QVERIFY(!kerned.canSkipShaping());
    QVERIFY(!kerned.skipsShaping(text));
}

void CaptionLabelTest::aCaptionLaidOutUnshapedLooksAsAPlainLabel_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("pixels");

    // The accented "1,5" is of the kind that still needs shaping, and it stands among plain
    // numbers, so a single label has to change from unshaped to shaped text and back. The list
    // ends with the "0" it began with, which is why the loop below appends nothing.
    const QStringList estimates{QStringLiteral("0"),
                                QStringLiteral("4,7548875"),
                                QStringLiteral("1,97493750120193"),
                                QStringLiteral("3.14159"),
                                QStringLiteral("1,5\u0301"),
                                QStringLiteral("\u0663,\u0661\u0664"),
                                QStringLiteral("0")};
    QTest::newRow("estimates") << estimates << 37;
    QTest::newRow("small") << estimates << 11;
}

void CaptionLabelTest::aCaptionLaidOutUnshapedLooksAsAPlainLabel()
{
    QFETCH(QStringList, captions);
    QFETCH(int, pixels);

    const QFont font = designFont(Face::Dotum, pixels, Weight::Bold);
    QWidget window;
    auto *label = new CaptionLabel(QStringLiteral("caption"), &window, {0, 0}, font, kYellow, kRed,
                                   CaptionLabel::Anchor::Left, 369);
    // Only the label under test gets this option. The plain label keeps the font as it is, so the
    // comparison shows whether leaving out shaping changes any pixel.
    label->skipShapingWherePossible();
    window.resize(800, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const QString &caption : captions) {
        label->setCaption(caption);
        QLabel *plain = plainLabel(caption, &window, {0, 100}, font, kYellow, kRed, 369);
        plain->show();
        QCOMPARE(label->size(), plain->size());
        QVERIFY2(onScreen(label) == onScreen(plain), qPrintable(caption));
        delete plain;
    }
}

// The test class is declared in this source file and not in a header, so the output of moc has to
// be included here for its meta-object to be built.
QTEST_MAIN(CaptionLabelTest)
#include "ui_caption_label_test.moc"
