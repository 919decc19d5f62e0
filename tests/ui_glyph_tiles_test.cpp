// Glyphs copied from images of them painted once give the pixels Qt paints
// the line with, at every fraction of a pixel a line can start at; where a
// copy could differ, nothing is copied and the caller paints the line.
#include "design.h"
#include "glyphline.h"
#include "glyphtiles.h"
#include "shapingfreefont.h"

#include <QPainter>
#include <QTextLayout>
#include <QtTest>

using namespace velmora::ui;

namespace {

const QColor kBackground{0x00, 0x4E, 0x98};
const QColor kWhite{0xFF, 0xFF, 0xFF};
const QColor kYellow{0xFF, 0xFF, 0x00};
const QColor kRed{0xFF, 0x00, 0x00};

// One line laid out as a caption label lays it out.
struct Line
{
    explicit Line(const QString &text, const QFont &font) { GlyphLine::layOut(layout, text, font); }
    QTextLine line() const { return layout.lineAt(0); }

    QTextLayout layout;
};

QImage canvas(const QColor &background)
{
    QImage image(760, 60, QImage::Format_RGB32);
    image.fill(background);
    return image;
}

} // namespace

class GlyphTilesTest : public QObject
{
    Q_OBJECT

private slots:
    void copiesGiveQtsPixelsAtEveryFractionOfAPixel_data();
    void copiesGiveQtsPixelsAtEveryFractionOfAPixel();
    void aPainterCopiesCannotMatchIsLeftToQt();
};

void GlyphTilesTest::copiesGiveQtsPixelsAtEveryFractionOfAPixel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QColor>("pen");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("copied");

    const QFont mask = designFont(Face::SansSerif, 21);
    const QFont estimate = designFont(Face::Dotum, 37, Weight::Bold);
    QTest::newRow("mask line") << QStringLiteral(
            " Α Β Γ Δ Ε Ζ Η Θ Ι Κ Λ Μ _ _ Ξ Ο Π Ρ Σ Τ Υ Φ Χ Ψ Ω")
                               << mask << kWhite << kBackground << true;
    QTest::newRow("estimate") << QStringLiteral("1,97493750120193") << estimate << kYellow << kRed
                              << true;
    QTest::newRow("estimate unshaped")
            << QStringLiteral("1,97493750120193")
            << ShapingFreeFont(estimate).fontFor(QStringLiteral("1,97493750120193")) << kYellow
            << kRed << true;
    QTest::newRow("small") << QStringLiteral("0 1 2 3 4 5 6 7 8 9 ,") << designFont(Face::Dotum, 11)
                           << kYellow << kRed << true;
    // Letters set close enough for their ink to meet.
    QTest::newRow("ink meets") << QStringLiteral("ΑΤΑΥΑΥ ΛΤ ΓΑ") << mask << kWhite << kBackground
                               << false;
}

void GlyphTilesTest::copiesGiveQtsPixelsAtEveryFractionOfAPixel()
{
    QFETCH(QString, text);
    QFETCH(QFont, font);
    QFETCH(QColor, pen);
    QFETCH(QColor, background);
    QFETCH(bool, copied);

    const Line line(text, font);
    GlyphTiles tiles;
    for (const qreal down : {0.0, 31.0 / 64, 0.5, 50.0 / 64}) {
        for (int across = 0; across < 64; ++across) {
            const QPointF position(3 + across / 64.0, 2 + down);
            QImage expected = canvas(background);
            {
                QPainter painter(&expected);
                painter.setPen(pen);
                line.line().draw(&painter, position);
            }
            QImage shown = canvas(background);
            bool drawn = false;
            {
                QPainter painter(&shown);
                painter.setPen(pen);
                drawn = tiles.draw(painter, line.line(), position, background, shown.rect());
            }
            const QByteArray where
                    = QByteArray::number(position.x()) + ", " + QByteArray::number(position.y());
            QVERIFY2(drawn == copied, where);
            if (copied)
                QVERIFY2(shown == expected, where);
            else
                QVERIFY2(shown == canvas(background), where);
        }
    }
    if (copied) {
        // One image for each glyph at each step, not one for each fraction.
        QVERIFY(tiles.count() > 0);
        QVERIFY(tiles.count() <= 5 * 2 * text.size());
    }
}

void GlyphTilesTest::aPainterCopiesCannotMatchIsLeftToQt()
{
    const Line line(QStringLiteral(" Α _ _ Ω"), designFont(Face::SansSerif, 21));
    GlyphTiles tiles;
    QImage image = canvas(kBackground);

    // Moved by whole pixels: copied, in the painter's own coordinates.
    {
        QPainter painter(&image);
        painter.setPen(kWhite);
        painter.translate(7, 3);
        QImage expected = canvas(kBackground);
        QPainter qt(&expected);
        qt.setPen(kWhite);
        line.line().draw(&qt, QPointF(7, 3));
        qt.end();
        QVERIFY(tiles.draw(painter, line.line(), QPointF(), kBackground, image.rect()));
        painter.end();
        QCOMPARE(image, expected);
    }
    // Scaled, moved by part of a pixel, half transparent, or on a background
    // that shows through: not copied.
    const auto refused = [&](const std::function<void(QPainter &)> &setUp,
                             const QColor &background = kBackground) {
        QImage untouched = canvas(kBackground);
        QPainter painter(&untouched);
        painter.setPen(kWhite);
        setUp(painter);
        const bool drawn
                = tiles.draw(painter, line.line(), QPointF(), background, untouched.rect());
        painter.end();
        return !drawn && untouched == canvas(kBackground);
    };
    QVERIFY(refused([](QPainter &painter) { painter.scale(2, 2); }));
    QVERIFY(refused([](QPainter &painter) { painter.translate(0.5, 0); }));
    QVERIFY(refused([](QPainter &painter) { painter.setOpacity(0.5); }));
    QVERIFY(refused([](QPainter &) {}, QColor(0, 0, 0, 128)));
}

QTEST_MAIN(GlyphTilesTest)
#include "ui_glyph_tiles_test.moc"
