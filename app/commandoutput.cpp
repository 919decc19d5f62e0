/*
 * Turns figures, tables and results into what a command prints and the status it exits with. Text
 * is built as QString and leaves as UTF-8 bytes through writeAll. A failed command goes from
 * exitStatus through fail to writeAll, where a write error is ignored because the status already
 * reports failure.
 */
#include "commandoutput.h"
#include "options.h"
#include "record.h"

#include <QDir>

namespace velmora::app {

QString fixed3(long double value)
{
    // QString::number has no overload for long double, hence the cast. 2.34567 gives "2.346".
    return QString::number(static_cast<double>(value), 'f', 3);
}

QString lowerFixed3(long double lower, long double upper)
{
    // The unrounded values are compared, so 1.2344 over 1.2341 gets its mark although both print
    // as 1.234.
    return lower > upper ? fixed3(lower) + u'*' : fixed3(lower);
}

QString lowerAboveUpperNote(bool marked)
{
    if (!marked)
        return {};
    return QStringLiteral("* L is above U here. L <= H <= U holds where the shares q_k fall as k "
                          "grows, as the ideal predictor's do; on few letters the measured "
                          "shares need not fall, and the L computed from them can exceed U. "
                          "Such an L is no lower bound: more letters are needed.\n");
}

// Names to the left, figures to the right, two spaces between columns.
QString aligned(const std::vector<QStringList> &table)
{
    // Two passes: the first finds the widest cell of each column, the second pads to it. With the
    // rows a, 10 and long, 5 the widths are 4 and 2. Rows may differ in length; a shorter one
    // simply ends earlier.
    std::vector<qsizetype> widths;
    for (const QStringList &line : table) {
        widths.resize(std::max(widths.size(), static_cast<std::size_t>(line.size())), 0);
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[static_cast<std::size_t>(i)]
                    = std::max(widths[static_cast<std::size_t>(i)], line[i].size());
    }
    QString text;
    for (const QStringList &line : table) {
        QStringList cells;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const int width = static_cast<int>(widths[static_cast<std::size_t>(i)]);
            cells << (i == 0 ? line[i].leftJustified(width) : line[i].rightJustified(width));
        }
        text += cells.join(QStringLiteral("  ")) + u'\n';
    }
    return text;
}

bool writeAll(std::FILE *file, const QByteArray &bytes)
{
    // The stream may buffer, so true means the bytes were accepted, not that they arrived; a later
    // fflush can still fail.
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file)
           == static_cast<std::size_t>(bytes.size());
}

int fail(std::FILE *err, const QString &message)
{
    writeAll(err, (QStringLiteral("velmora: ") + message + u'\n').toUtf8());
    return 1;
}

int exitStatus(const Result<> &done, std::FILE *err)
{
    if (done)
        return 0;
    // The 1 that fail returns is dropped, because a Usage failure has to exit with 2.
    fail(err, done.message());
    return done.failure() == Failure::Usage ? 2 : 1;
}

Error outputFailure(int error)
{
    return Error{Failure::Output, QStringLiteral("the output could not be written: %1")
                                          .arg(store::systemErrorText(error))};
}

void noteMissing(const Options &options, std::FILE *err)
{
    if (options.databaseGiven)
        writeAll(err,
                 QStringLiteral("velmora: %1 does not exist; nothing has been recorded there\n")
                         .arg(QDir::toNativeSeparators(options.database))
                         .toUtf8());
}

} // namespace velmora::app
