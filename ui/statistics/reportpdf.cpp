/*
 * Lays the report out on A4 pages and writes it as PDF. `write` goes through the document's parts
 * in order and then the charts, while a `Pages` object keeps the height reached on the current
 * page. Whatever is drawn first asks it for room, then draws at its height, then advances; asking
 * may start a new page, so a height read earlier is no longer good. `save` composes the whole PDF
 * in memory before it opens the target, so a file is not begun until its contents are ready.
 */
#include "reportpdf.h"
#include "reportcharts.h"
#include "record.h"

#include <QBuffer>
#include <QChart>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <cerrno>

#include <unistd.h>

namespace velmora::ui {

namespace {

// Points: the writer's resolution is set to 72 dots an inch.
constexpr double kMargin = 50; // about 18 mm
constexpr double kBodySize = 9.5;
constexpr double kTableSize = 8.5;
// The floor for shrinking a wide table; the fitting loop ends here whatever the width.
constexpr double kSmallestTableSize = 5;
constexpr double kCellGap = 10;

QFont font(double size, bool bold = false, bool mono = false)
{
    QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

// Lays out pages top to bottom, starting a new page where something would
// run past the bottom margin.
class Pages
{
public:
    Pages(QPdfWriter &writer, QPainter &painter) : m_writer(writer), m_painter(painter)
    {
        // The page has no margins of its own, so this is the full sheet. For A4, 595 by 842
        // points, the text width is 495 and the bottom limit 792.
        const QRectF page = painter.viewport();
        m_width = page.width() / m_scale - 2 * kMargin;
        m_bottom = page.height() / m_scale - kMargin;
        m_y = kMargin;
        footer();
    }

    double width() const { return m_width; }
    double left() const { return kMargin; }
    double y() const { return m_y; }
    QPainter &painter() { return m_painter; }
    // Room for `height` more on this page, else a new page.
    void need(double height)
    {
        // At the top of a page no further page is started, even for something too tall to fit.
        // Otherwise a block higher than a page would leave an empty page before it.
        if (m_y + height > m_bottom && m_y > kMargin) {
            m_writer.newPage();
            m_y = kMargin;
            ++m_page;
            footer();
        }
    }
    void advance(double height) { m_y += height; }

    // A paragraph, line by line, wrapped to the width; a line that does
    // not fit on the page goes to the next one whole.
    void paragraph(const QString &text, const QFont &f)
    {
        // Measured for the writer and not for the screen, so the sizes agree with what is drawn on
        // the page.
        const QFontMetricsF metrics(f, &m_writer);
        for (const QString &line : text.split(u'\n')) {
            // An empty line becomes a gap of 0.6 of a line. It asks for no room, since the next
            // text does so itself.
            if (line.isEmpty()) {
                m_y += metrics.lineSpacing() * 0.6;
                continue;
            }
            QTextLayout layout(line, f, &m_writer);
            QTextOption option;
            // A word longer than the line, such as a file path, is broken instead of running over
            // the margin.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            double height = 0;
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                // The width has to be set before the next line is created: it decides how much
                // text this line takes and where the next one begins.
                l.setLineWidth(m_width);
                l.setPosition(QPointF(0, height));
                height += l.height();
            }
            layout.endLayout();
            // The room asked for is that of a whole source line with its wrapped parts, so a line
            // that wraps into three moves to the next page as one piece.
            need(height);
            m_painter.setFont(f);
            layout.draw(&m_painter, QPointF(kMargin, m_y));
            m_y += height;
        }
    }

private:
    void footer()
    {
        // The footer is drawn in the midst of other work, whenever a page begins, so the caller's
        // font and pen are put back afterwards.
        m_painter.save();
        m_painter.setFont(font(7.5));
        m_painter.setPen(Qt::darkGray);
        m_painter.drawText(QRectF(kMargin, m_bottom + 14, m_width, 14), Qt::AlignCenter,
                           QStringLiteral("Velmora · %1").arg(m_page));
        m_painter.restore();
    }

    QPdfWriter &m_writer;
    QPainter &m_painter;
    // Device units to a point: 1 holds because `write` sets 72 dots an inch before the painter
    // starts.
    double m_scale = 1;
    double m_width = 0;
    double m_bottom = 0;
    double m_y = 0;
    int m_page = 1;
};

// A table: names to the left, figures to the right, the header in bold
// and again at the top of every page it goes on to.
void drawTable(Pages &pages, const std::vector<QStringList> &table)
{
    // The table needs at least one row and one column: the first row is taken as the header, and
    // the gaps are counted as columns less one.
    QPainter &painter = pages.painter();
    const QPaintDevice *device = painter.device();
    std::size_t columns = 0;
    for (const QStringList &row : table)
        columns = std::max(columns, static_cast<std::size_t>(row.size()));
    // The widest cell of each column at a size, and the size that fits.
    double size = kTableSize;
    std::vector<double> widths;
    const auto measure = [&](double at) {
        // Besides returning the total, this overwrites `widths`, so after the loop below they
        // belong to the size finally chosen.
        widths.assign(columns, 0);
        const QFontMetricsF plain(font(at), device), bold(font(at, true), device);
        for (std::size_t r = 0; r < table.size(); ++r)
            for (qsizetype c = 0; c < table[r].size(); ++c)
                widths[c] = std::max(widths[c],
                                     (r == 0 ? bold : plain).horizontalAdvance(table[r][c]));
        double total = kCellGap * (columns - 1);
        for (double w : widths)
            total += w;
        return total;
    };
    // The size shrinks in proportion to the excess, with 2% to spare because text widths do not
    // scale exactly. A table 660 wide on 495 goes from 8.5 to about 6.25 and is measured again.
    for (double total = measure(size); total > pages.width() && size > kSmallestTableSize;
         total = measure(size))
        size = std::max(kSmallestTableSize, size * pages.width() / total * 0.98);
    const QFontMetricsF metrics(font(size), device);
    const double rowHeight = metrics.lineSpacing() * 1.35;

    const auto drawRow = [&](const QStringList &row, bool header) {
        painter.setFont(font(size, header));
        double x = pages.left();
        const double y = pages.y();
        if (header) {
            painter.fillRect(QRectF(pages.left(), y, pages.width(), rowHeight),
                             QColor(0xe8, 0xe8, 0xe8));
        }
        for (qsizetype c = 0; c < row.size(); ++c) {
            const double w = widths[c];
            painter.setPen(Qt::black);
            painter.drawText(QRectF(x, y, w, rowHeight),
                             Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight), row[c]);
            x += w + kCellGap;
        }
        painter.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 0.5));
        painter.drawLine(QPointF(pages.left(), y + rowHeight),
                         QPointF(pages.left() + pages.width(), y + rowHeight));
        pages.advance(rowHeight);
    };
    // The header and at least one row together.
    pages.need(rowHeight * std::min<std::size_t>(table.size(), 2));
    drawRow(table.front(), true);
    for (std::size_t r = 1; r < table.size(); ++r) {
        const double before = pages.y();
        pages.need(rowHeight);
        // The height can only fall when a new page was begun, and that is the sign to repeat the
        // header before the row.
        if (pages.y() < before)
            drawRow(table.front(), true);
        drawRow(table[r], false);
    }
    pages.advance(rowHeight * 0.4);
}

} // namespace

// The document is kept by reference and not copied, so it must outlive this object.
ReportPdf::ReportPdf(const store::ReportDocument &document, QDateTime made)
    : m_document(document), m_made(std::move(made))
{ }

void ReportPdf::write(QIODevice *device) const
{
    QPdfWriter writer(device);
    // Resolution, page size and margins have to be set before the painter starts on the writer,
    // because `Pages` reads its measures from the painter.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setTitle(QStringLiteral("Velmora: Στατιστικά"));
    writer.setCreator(QStringLiteral("Velmora"));
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing);
    Pages pages(writer, painter);

    pages.paragraph(QStringLiteral("Velmora: Στατιστικά της εντροπίας της ελληνικής γραφής"),
                    font(16, true));
    pages.advance(4);
    pages.paragraph(QStringLiteral("Ημερομηνία: %1").arg(m_made.toString(Qt::ISODate)),
                    font(kBodySize));
    pages.advance(8);
    // The report's own text and tables, as --report gives them; the first
    // paragraph names the record or server, the machine's names the model.
    for (const store::ReportPart &part : m_document.parts) {
        if (part.isTable())
            drawTable(pages, part.table);
        else
            pages.paragraph(part.text, font(kBodySize));
    }
    // The charts, two to a page where they fit.
    const double chartWidth = pages.width();
    // A width of 495 gives a height of about 280. On a fresh page two charts with their gap end
    // near 620, within the limit of 792; a third would reach about 910 and moves on.
    const double chartHeight = chartWidth * ReportCharts::kHeight / ReportCharts::kWidth;
    for (ReportCharts::Kind kind : ReportCharts::kKinds) {
        pages.advance(10);
        pages.need(chartHeight);
        const std::unique_ptr<QChart> chart = ReportCharts::make(kind, m_document.charts);
        ReportCharts::render(*chart, painter,
                             QRectF(pages.left(), pages.y(), chartWidth, chartHeight));
        pages.advance(chartHeight);
    }
    // Ending the painting writes the closing part of the PDF, so the device holds a complete
    // document when this returns.
    painter.end();
}

QString ReportPdf::save(const QString &path, Replace replace) const
{
    const QString name = QDir::toNativeSeparators(path);
    if (replace == Replace::Confirmed) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        write(&buffer);
        QSaveFile file(path);
        // The bytes go to a temporary file that replaces the target only at commit. If a step
        // before that fails, the rest is skipped and the old file stays as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return QStringLiteral("%1 could not be written: %2").arg(name, file.errorString());
        return {};
    }
    const QFileInfo info(path);
    // A link whose target is missing does not count as existing, so links are asked about
    // separately.
    if (info.exists() || info.isSymLink())
        return QStringLiteral("%1 already exists; give a new file name").arg(name);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        write(&buffer);
    }
    // Made anew or not at all: a file that appears meanwhile is not
    // replaced.
    QFile file(path);
    // Cleared first, so that a value left by some earlier call is not taken for the cause. If it
    // is still 0 after a failure, Qt's own words are used.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const int error = errno;
        // The file can appear between the check above and this opening; it gets the same answer as
        // one that was there before.
        if (error == EEXIST)
            return QStringLiteral("%1 already exists; give a new file name").arg(name);
        return QStringLiteral("%1 could not be written: %2")
                .arg(name, error ? store::systemErrorText(error) : file.errorString());
    }
    errno = 0;
    // The flush hands Qt's buffer to the system, and the fsync below asks for it to reach the
    // disk. Only after both does the save count as done.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const int error = errno;
    if (!written || ::fsync(file.handle()) != 0) {
        // An error from writing comes first, else the one fsync has just set. It is taken before
        // closing and removing, which may change errno.
        const int why = error ? error : errno;
        file.close();
        // The file was created by this very call, so removing it cannot destroy anyone's earlier
        // file.
        file.remove();
        return QStringLiteral("%1 could not be written: %2; nothing was written there")
                .arg(name, why ? store::systemErrorText(why) : file.errorString());
    }
    file.close();
    return {};
}

} // namespace velmora::ui
