// Renders the program's SVG icon as PNG files of the given sizes, at build
// time, so that the program shows its window icon without loading the SVG
// plugins or rasterizing the SVG before its first window is on screen.
//
//   rendericon ICON.svg OUTPUT_PREFIX SIZE...   (writes OUTPUT_PREFIX-SIZE.png)
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: rendericon ICON.svg OUTPUT_PREFIX SIZE...\n");
        return 2;
    }
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        bool ok = false;
        const int size = arguments[i].toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "rendericon: bad size %s\n", qPrintable(arguments[i]));
            return 2;
        }
        QImageReader reader(arguments[1]);
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "rendericon: %s: %s\n", qPrintable(arguments[1]),
                         qPrintable(reader.errorString()));
            return 1;
        }
        const QString output = QStringLiteral("%1-%2.png").arg(arguments[2]).arg(size);
        if (!image.save(output)) {
            std::fprintf(stderr, "rendericon: cannot write %s\n", qPrintable(output));
            return 1;
        }
    }
    return 0;
}
