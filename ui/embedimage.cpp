// A tool of the build: writes an image as C++ source, as the pixels of a
// premultiplied ARGB32 image, so that the program shows it without decoding
// anything (see rawimage.h).
//
//   embedimage [--optional] SOURCE NAMESPACE NAME OUTPUT.cpp [SIZE...]
//
// SOURCE is an image file, or a Qt resource path (":/...") such as the
// images Qt Widgets keeps; it is read at its own size, or scaled to SIZE by
// SIZE pixels for each SIZE given (an SVG is rendered at that size). The
// source defines NAMESPACE::NAME, a RawImages with one image per size. With
// --optional, a source that cannot be read gives no images and a warning,
// for the program to do without.
#include <QApplication>
#include <QImageReader>
#include <QSaveFile>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "embedimage: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // A widgets application: Qt Widgets' own images are registered with it.
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const bool optional = !arguments.isEmpty() && arguments.first() == u"--optional";
    if (optional)
        arguments.removeFirst();
    if (arguments.size() < 4) {
        std::fprintf(stderr,
                     "usage: embedimage [--optional] SOURCE NAMESPACE NAME OUTPUT.cpp [SIZE...]\n");
        return 2;
    }
    const QString source = arguments[0];
    const QString space = arguments[1];
    const QString name = arguments[2];
    const QString output = arguments[3];
    QList<QSize> sizes;
    for (qsizetype i = 4; i < arguments.size(); ++i) {
        bool ok = false;
        const int size = arguments[i].toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "embedimage: bad size %s\n", qPrintable(arguments[i]));
            return 2;
        }
        sizes << QSize(size, size);
    }
    if (sizes.isEmpty())
        sizes << QSize(); // the image's own size

    QList<QImage> images;
    for (const QSize &size : sizes) {
        QImageReader reader(source);
        if (size.isValid())
            reader.setScaledSize(size);
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull() || (size.isValid() && image.size() != size)) {
            if (!optional)
                return fail(source + QStringLiteral(": ") + reader.errorString());
            std::fprintf(stderr, "embedimage: warning: %s: %s; the program does without it\n",
                         qPrintable(source), qPrintable(reader.errorString()));
            images.clear();
            break;
        }
        images << image;
    }

    const QByteArray qualified = "velmora::ui::RawImages " + name.toUtf8();
    QByteArray code = "// Made by the build from " + source.toUtf8()
            + " (embedimage.cpp): do not edit.\n#include \"rawimage.h\"\n\nnamespace "
            + space.toUtf8() + " {\n\n";
    QByteArray list;
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QImage &image = images[i];
        const QByteArray pixels = "kPixels" + QByteArray::number(i);
        if (i == 0)
            code += "namespace {\n\n";
        code += "const std::uint32_t " + pixels + "[] = {";
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                code += ((y * image.width() + x) % 8 == 0) ? "\n    " : " ";
                code += "0x" + QByteArray::number(row[x], 16).rightJustified(8, '0') + "u,";
            }
        }
        code += "\n};\n\n";
        list += "    {" + QByteArray::number(image.width()) + ", "
                + QByteArray::number(image.height()) + ", " + pixels + "},\n";
    }
    if (images.isEmpty()) {
        code += "extern const " + qualified + ";\nconst " + qualified + ";\n";
    } else {
        code += "const velmora::ui::RawImage kImages[] = {\n" + list
                + "};\n\n} // namespace\n\nextern const " + qualified + ";\nconst " + qualified
                + "(kImages);\n";
    }
    code += "\n} // namespace " + space.toUtf8() + "\n";

    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(code) != code.size() || !file.commit())
        return fail(QStringLiteral("cannot write ") + output);
    return 0;
}
