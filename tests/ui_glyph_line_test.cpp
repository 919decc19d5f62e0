// A letter put into a laid-out mask line gives the glyphs, places and width
// that laying out the whole new line gives, through every letter of every
// built-in text; and a caption label that puts letters in paints what a
// label laying out each caption whole paints.
#include "captionlabel.h"
#include "design.h"
#include "glyphline.h"
#include "velmora/game.h"

#include <QTextLayout>
#include <QtTest>

using namespace velmora;
using namespace velmora::ui;

namespace {

// Every mask of every line as a whole game reveals its letters one by one.
QList<QStringList> maskLinesOfGames()
{
    QList<QStringList> lines;
    for (int text = 0; text < kTextCount; ++text) {
        Game game;
        game.reset(PlayText::builtIn(text));
        QList<QStringList> masks(Game::kMaskCount);
        const auto note = [&] {
            for (int i = 0; i < Game::kMaskCount; ++i) {
                const QString mask = QString::fromStdU32String(game.mask(i));
                if (masks[i].isEmpty() || masks[i].last() != mask)
                    masks[i] << mask;
            }
        };
        note();
        while (!game.finished()) {
            for (std::size_t key = 0; key < kAlphabetSize; ++key) {
                if (!game.keyEnabled(key))
                    continue;
                const GuessResult result = game.pressKey(key);
                if (result == GuessResult::Right || result == GuessResult::Finished)
                    break;
            }
            note();
        }
        lines << masks;
    }
    return lines;
}

// The masks of `line` as its characters are revealed one by one, a space
// and an underscore or the character for each.
QStringList maskLinesOf(const QString &line)
{
    QString mask;
    for (qsizetype i = 0; i < line.size(); ++i)
        mask += QStringLiteral(" _");
    QStringList masks{mask};
    for (qsizetype i = 0; i < line.size(); ++i) {
        mask[2 * i + 1] = line.at(i);
        masks << mask;
    }
    return masks;
}

} // namespace

class GlyphLineTest : public QObject
{
    Q_OBJECT

private slots:
    void aLetterPutInGivesTheGlyphsOfAWholeNewLayout();
    void whatCouldShapeDifferentlyIsLaidOutAfresh_data();
    void whatCouldShapeDifferentlyIsLaidOutAfresh();
    void aLabelPuttingLettersInPaintsAsOneLayingOutWhole();
};

void GlyphLineTest::aLetterPutInGivesTheGlyphsOfAWholeNewLayout()
{
    const QFont font = designFont(Face::SansSerif, 21);
    GlyphLine::Windows windows;
    int putIn = 0;
    // The built-in texts, and lines of a player's passage with small and
    // accented letters, digits and punctuation.
    QList<QStringList> lines = maskLinesOfGames();
    lines << maskLinesOf(QStringLiteral("Ένα μικρό κείμενο, με τόνους: ΐ ΰ ά!"))
          << maskLinesOf(QStringLiteral("ΑΒ 12 ΓΔ; «ΕΖ» ΗΘ-ΙΚ (ΛΜ) ΝΞ· ΟΠ.ΡΣ…ΤΥ"));
    for (const QStringList &masks : lines) {
        QTextLayout first;
        GlyphLine::layOut(first, masks.first(), font);
        std::optional<GlyphLine> line = GlyphLine::fromLayout(first);
        QVERIFY(line);
        for (qsizetype i = 1; i < masks.size(); ++i) {
            const QString &mask = masks.at(i);
            QTextLayout whole;
            GlyphLine::layOut(whole, mask, font);
            const std::optional<GlyphLine> expected = GlyphLine::fromLayout(whole);
            QVERIFY(expected);
            const auto index = std::mismatch(mask.begin(), mask.end(), line->text().begin()).first
                               - mask.begin();
            if (!line->replace(index, mask.at(index), font, windows)) {
                line = expected;
                continue;
            }
            ++putIn;
            QCOMPARE(line->text(), mask);
            QCOMPARE(line->run().glyphIndexes(), expected->run().glyphIndexes());
            QCOMPARE(line->run().positions(), expected->run().positions());
            QCOMPARE(line->advance(), expected->advance());
            QCOMPARE(line->naturalWidth(), expected->naturalWidth());
            QCOMPARE(line->height(), expected->height());
        }
    }
    // All but each line's first letter, which sets its script.
    QVERIFY2(putIn > 200, qPrintable(QString::number(putIn)));
}

void GlyphLineTest::whatCouldShapeDifferentlyIsLaidOutAfresh_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("character");

    QTest::newRow("no Greek letter yet") << QStringLiteral(" _ _ _") << 3 << QStringLiteral("Α");
    QTest::newRow("the only Greek letter taken out")
            << QStringLiteral(" _ Α _") << 3 << QStringLiteral("_");
    QTest::newRow("a mark") << QStringLiteral(" Α _ _") << 3 << QStringLiteral("\u0301");
    QTest::newRow("a Latin letter") << QStringLiteral(" Α _ _") << 3 << QStringLiteral("f");
    QTest::newRow("a space at the end") << QStringLiteral(" Α _ _") << 5 << QStringLiteral(" ");
    QTest::newRow("beside a joiner") << QStringLiteral(" Α\u200D_ _") << 3 << QStringLiteral("Β");
}

void GlyphLineTest::whatCouldShapeDifferentlyIsLaidOutAfresh()
{
    QFETCH(QString, line);
    QFETCH(int, index);
    QFETCH(QString, character);

    const QFont font = designFont(Face::SansSerif, 21);
    QTextLayout layout;
    GlyphLine::layOut(layout, line, font);
    std::optional<GlyphLine> glyphs = GlyphLine::fromLayout(layout);
    if (!glyphs)
        return;
    GlyphLine::Windows windows;
    const GlyphLine before = *glyphs;
    QVERIFY(!glyphs->replace(index, character.at(0), font, windows));
    QCOMPARE(glyphs->text(), before.text());
    QCOMPARE(glyphs->run().positions(), before.run().positions());
}

void GlyphLineTest::aLabelPuttingLettersInPaintsAsOneLayingOutWhole()
{
    // A label that puts the letters in, and one that lays each caption out
    // whole. On a screen of twice the density, the glyphs put in are painted
    // by Qt rather than copied.
    const QFont font = designFont(Face::SansSerif, 21);
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor background(0x00, 0x4E, 0x98);
    QWidget window;
    paint(&window, {.background = QColor(0x00, 0x66, 0xCC)});
    auto *label
            = new CaptionLabel(QStringLiteral("caption"), &window, {0, 0}, font, white, background);
    label->copyGlyphsInPlay();
    auto *whole
            = new CaptionLabel(QStringLiteral("whole"), &window, {0, 50}, font, white, background);
    window.resize(760, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The first text's first line, letter by letter.
    const QStringList masks = maskLinesOfGames().first();
    for (const QString &mask : masks) {
        label->setCaption(mask);
        whole->setCaption(QString());
        whole->setCaption(mask);
        QCoreApplication::processEvents();
        QCOMPARE(label->size(), whole->size());
        QVERIFY2(label->grab().toImage() == whole->grab().toImage(), qPrintable(mask));
    }
}

QTEST_MAIN(GlyphLineTest)
#include "ui_glyph_line_test.moc"
