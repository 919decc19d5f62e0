// The frame of a group box as the windows draw it: the same pixels as the
// style's own frame, without loading any image-format plugin.
#include "groupboxframestyle.h"

#include <QFile>
#include <QImage>
#include <QGroupBox>
#include <QStyleFactory>
#include <QtTest>

#include <memory>

using namespace velmora::ui;

namespace {

// Whether any image-format plugin is mapped into this process.
bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("/imageformats/");
}

// A group box painted whole, or only the part `part` of it over a grey
// image, as a repaint of part of a window paints it.
QImage render(QStyle *style, const QString &title, bool checkable, const QFont &font,
              QSize size = QSize(180, 90), QRect part = QRect())
{
    QGroupBox box(title);
    box.setStyle(style);
    box.setCheckable(checkable);
    box.setFont(font);
    box.resize(size);
    QPalette palette = box.palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0x66, 0xCC));
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0x00));
    box.setPalette(palette);
    box.setAutoFillBackground(true);
    if (part.isNull())
        return box.grab().toImage();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    box.render(&image, QPoint(), QRegion(part));
    return image;
}

} // namespace

class FrameStyleTest : public QObject
{
    Q_OBJECT

private slots:
    // The frames are drawn this way under Fusion, the program's style.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }
    // First, while nothing else has painted in this process.
    void paintingAFrameLoadsNoImagePlugin();
    void theFrameImageIsTheOneThisQtKeeps();
    void theFrameHasTheStylesOwnPixels_data();
    void theFrameHasTheStylesOwnPixels();
    void everySizeAndPartRepaintedHasTheStylesOwnPixels();
};

void FrameStyleTest::paintingAFrameLoadsNoImagePlugin()
{
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    QVERIFY(!imagePluginLoaded());
    GroupBoxFrameStyle style(QApplication::style()->name());
    const QImage image = render(&style, QString(), false, QFont());
    QVERIFY(!image.isNull());
    QVERIFY(!imagePluginLoaded());
}

void FrameStyleTest::theFrameImageIsTheOneThisQtKeeps()
{
    // Read only now, after the test above: reading it loads the plugins.
    const QImage kept = QImage(GroupBoxFrameStyle::frameImagePath())
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!kept.isNull());
    QCOMPARE(GroupBoxFrameStyle::frameImage(), kept);
}

void FrameStyleTest::theFrameHasTheStylesOwnPixels_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<int>("pixels");

    QTest::newRow("no title") << QString() << false << 12;
    QTest::newRow("title") << QStringLiteral("ΠΡΟΣΠΑΘΕΙΕΣ") << false << 16;
    QTest::newRow("check box, no title") << QString() << true << 12;
    QTest::newRow("large font, no title") << QString() << false << 21;
}

void FrameStyleTest::theFrameHasTheStylesOwnPixels()
{
    QFETCH(QString, title);
    QFETCH(bool, checkable);
    QFETCH(int, pixels);

    QFont font;
    font.setPixelSize(pixels);
    font.setBold(true);
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    GroupBoxFrameStyle framed(QStringLiteral("Fusion"));
    const QImage expected = render(fusion.get(), title, checkable, font);
    const QImage actual = render(&framed, title, checkable, font);
    QCOMPARE(actual.size(), expected.size());
    QVERIFY(actual == expected);
}

void FrameStyleTest::everySizeAndPartRepaintedHasTheStylesOwnPixels()
{
    // One style for all, so that a frame kept from one size cannot stand in
    // for another.
    struct Case
    {
        const char *name;
        QSize size;
        QRect part;
    };
    const Case cases[] = {
            {"large", QSize(593, 97), QRect()},
            {"small", QSize(40, 30), QRect()},
            {"large again", QSize(593, 97), QRect()},
            {"inside only", QSize(593, 97), QRect(238, 16, 322, 45)},
            {"across the right edge", QSize(593, 97), QRect(538, 16, 80, 45)},
            {"a corner", QSize(593, 97), QRect(0, 0, 9, 9)},
    };
    QFont font;
    font.setPixelSize(16);
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    GroupBoxFrameStyle framed(QStringLiteral("Fusion"));
    for (const Case &c : cases) {
        const QImage expected = render(fusion.get(), QString(), false, font, c.size, c.part);
        const QImage actual = render(&framed, QString(), false, font, c.size, c.part);
        QVERIFY2(actual == expected, c.name);
    }
}

QTEST_MAIN(FrameStyleTest)
#include "ui_frame_style_test.moc"
