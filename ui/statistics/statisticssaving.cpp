/*
 * Builds the save button with its menu and carries out what the menu offers. Each save first asks
 * m_choose for a path, and an empty answer ends it quietly. A chart is drawn into memory and then
 * written on the calling thread; the PDF's figures are computed in the background pool, after
 * which its pages are drawn back on this object's thread. Failures go to the environment's
 * reportError, except in saveChart(), which returns them as text for its caller.
 */
#include "statisticssaving.h"
#include "backgroundpool.h"
#include "reportpdf.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGraphicsScene>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora::ui {

namespace {

QString documents(const QString &name)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name);
}

} // namespace

StatisticsSaving::StatisticsSaving(Environment environment, QWidget *window)
    : QObject(window), m_environment(std::move(environment)), m_window(window)
{
    m_button = new QToolButton(window);
    m_button->setObjectName(QStringLiteral("saveButton"));
    m_button->setText(QStringLiteral("&Αποθήκευση…"));
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setFocusPolicy(Qt::StrongFocus);
    auto *menu = new QMenu(m_button);
    menu->setObjectName(QStringLiteral("saveMenu"));
    QAction *pdf = menu->addAction(QStringLiteral("Όλα τα στατιστικά ως PDF…"), this,
                                   &StatisticsSaving::savePdf);
    pdf->setObjectName(QStringLiteral("savePdf"));
    // Decided once, here: without a reportDocument function in the environment the entry is
    // disabled.
    pdf->setEnabled(static_cast<bool>(m_environment.reportDocument));
    menu->addSeparator();
    m_button->setMenu(menu);
    m_choose = [this](const QString &title, const QString &name, const QString &filters) {
        return QFileDialog::getSaveFileName(m_window, title, documents(name), filters);
    };
}

// The view must already have its object name, which goes into the action's name and the file name
// offered: boundsChart gives save_boundsChart and boundsChart.svg. The action keeps the bare
// pointer, so the view must live as long as the menu can be used.
void StatisticsSaving::addChart(const QString &caption, QChartView *view)
{
    QAction *action = m_button->menu()->addAction(caption + QStringLiteral(" ως εικόνα…"));
    action->setObjectName(QStringLiteral("save_") + view->objectName());
    connect(action, &QAction::triggered, this,
            [this, view, caption] { saveChartOf(view, caption); });
}

void StatisticsSaving::saveChartOf(QChartView *view, const QString &caption)
{
    const QString path = m_choose(caption, view->objectName() + QStringLiteral(".svg"),
                                  QStringLiteral("SVG (*.svg);;PNG (*.png)"));
    if (path.isEmpty())
        return;
    // The suffix of the path decides, not the filter picked: plot.PNG is written as PNG, and
    // anything else, even no suffix, as SVG.
    const Format format
            = QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0
                      ? Format::Png
                      : Format::Svg;
    if (const QString error = saveChart(*view->chart(), format, path); !error.isEmpty())
        m_environment.reportError(error);
}

QString StatisticsSaving::saveChart(QChart &chart, Format format, const QString &path)
{
    // The chart as it is laid out in its view, drawn anew at its size.
    if (!chart.scene())
        return QStringLiteral("The chart is not shown and cannot be saved.");
    const QRectF source = chart.sceneBoundingRect();
    QByteArray bytes;
    if (format == Format::Svg) {
        QBuffer buffer(&bytes);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(source.size().toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), source.size()));
        svg.setTitle(chart.title());
        // Declared last, so destroyed first: ending the painter completes the SVG while generator
        // and buffer still exist, and bytes is whole before the file is written.
        QPainter painter(&svg);
        chart.scene()->render(&painter, QRectF(QPointF(0, 0), source.size()), source);
    } else {
        // Twice the screen's size, for print.
        QImage image((source.size() * 2).toSize(), QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        chart.scene()->render(&painter, QRectF(image.rect()), source);
        // The painter must let go of the image before it is encoded.
        painter.end();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // The dialog has asked before replacing a file; the new contents take
    // its place only once complete.
    QSaveFile file(path);
    // A failed open, a short write or a failed commit all end in the message; without a commit
    // QSaveFile leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("%1 could not be written: %2")
                .arg(QDir::toNativeSeparators(path), file.errorString());
    return {};
}

void StatisticsSaving::savePdf()
{
    // A second request while one PDF is being made is dropped; m_making is cleared only when the
    // result arrives.
    if (m_making || !m_environment.reportDocument)
        return;
    const QString path = m_choose(QStringLiteral("Αποθήκευση ως PDF"),
                                  QStringLiteral("velmora.pdf"), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // The figures are computed off the windows' thread (the machine plays
    // every recorded letter); the pages are drawn here, where the charts
    // live.
    m_making = true;
    using Made = SourceResult<store::ReportDocument>;
    auto *watcher = new QFutureWatcher<Made>(this);
    // Connected before setFuture(), so that a result that is ready at once is not missed.
    connect(watcher, &QFutureWatcher<Made>::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        m_making = false;
        const Made made = watcher->result();
        if (!made)
            m_environment.reportError(made.message());
        else if (const QString error = ReportPdf(*made, QDateTime::currentDateTimeUtc())
                                               .save(path, ReportPdf::Replace::Confirmed);
                 !error.isEmpty())
            m_environment.reportError(error);
        emit pdfFinished();
    });
    // The worker gets its own copy of the function and so does not touch this object.
    watcher->setFuture(QtConcurrent::run(
            backgroundPool(), [source = m_environment.reportDocument] { return source(); }));
}

} // namespace velmora::ui
