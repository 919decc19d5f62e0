// The window icon the program sets: every size the build renders, with the
// pixels of the SVG it was rendered from.
#include "appinfo.h"
#include "windowicon.h"

#include <QImageReader>
#include <QPixmap>
#include <QTest>

class WindowIconTest : public QObject
{
    Q_OBJECT
private slots:
    void theIconHasEveryRenderedSize();
    void eachSizeShowsTheSvgPixelForPixel_data();
    void eachSizeShowsTheSvgPixelForPixel();
};

void WindowIconTest::theIconHasEveryRenderedSize()
{
    QList<QSize> expected;
    for (const int size : velmora::app::kIconSizes)
        expected << QSize(size, size);
    QCOMPARE(velmora::app::windowIcon().availableSizes(), expected);
}

void WindowIconTest::eachSizeShowsTheSvgPixelForPixel_data()
{
    QTest::addColumn<int>("size");
    for (const int size : velmora::app::kIconSizes)
        QTest::addRow("%d px", size) << size;
}

void WindowIconTest::eachSizeShowsTheSvgPixelForPixel()
{
    QFETCH(int, size);
    QImageReader reader(QStringLiteral(VELMORA_ICON_SVG));
    reader.setScaledSize(QSize(size, size));
    const QImage svg = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(!svg.isNull(), qPrintable(reader.errorString()));

    const QImage shown = velmora::app::windowIcon()
                                 .pixmap(QSize(size, size))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown.size(), QSize(size, size));
    // Transparent and opaque pixels both, so a swapped channel or a wrong
    // row length cannot pass.
    QVERIFY(svg.pixelColor(0, 0) != svg.pixelColor(size / 2, size / 2));
    QCOMPARE(shown, svg);
}

QTEST_MAIN(WindowIconTest)
#include "app_window_icon_test.moc"
