// How long --report-pdf takes over a record of 10,000 games of 120 letters,
// built once in a temporary folder. The floor is --report over the same
// record in the same run: both compute the same figures (the people's
// bootstraps, the machine playing every letter), the PDF then draws them.
// Runs the program itself, alternating the two, and gives the medians,
// their ratio and difference (what the PDF adds to the figures), then the
// writer's own time from the figures to the finished file, in this
// process.
#include "benchrecord.h"
#include "options.h"
#include "recordcommands.h"
#include "reportpdf.h"
#include "store.h"
#include "velmora/statistics.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmora;

namespace {

constexpr int kGames = 10000;
constexpr int kLetters = 120;
constexpr int kRuns = 5;

double runMs(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(VELMORA_BINARY), arguments);
    process.waitForFinished(600000);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (process.exitCode() != 0)
        qFatal("report_pdf_bench: velmora %s failed: %s", qPrintable(arguments.join(u' ')),
               process.readAllStandardError().constData());
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("record.sqlite"));
    std::printf("report_pdf_bench: filling a record of %d games of %d letters...\n", kGames,
                kLetters);
    bench::fillBenchRecord("report_pdf_bench", record, kGames, kLetters);

    std::vector<double> text, pdf;
    for (int run = 0; run < kRuns; ++run) {
        text.push_back(runMs({QStringLiteral("--database"), record, QStringLiteral("--report")}));
        const QString file = dir.filePath(QStringLiteral("report%1.pdf").arg(run));
        pdf.push_back(runMs(
                {QStringLiteral("--database"), record, QStringLiteral("--report-pdf"), file}));
    }
    const double textMs = median(text), pdfMs = median(pdf);
    std::printf("  --report      %8.1f ms (median of %d)\n", textMs, kRuns);
    std::printf(
            "  --report-pdf  %8.1f ms  %5.2fx --report, %+.1f ms  (goal: at most 2000 ms: %s)\n",
            pdfMs, pdfMs / textMs, pdfMs - textMs, pdfMs <= 2000 ? "yes" : "NO");

    // The writer alone, from the figures to the bytes of the file.
    app::Options options;
    options.command = app::Options::Command::Report;
    options.database = record;
    const auto document = app::reportDocument(options, stderr);
    if (!document)
        qFatal("report_pdf_bench: %s", qPrintable(document.message()));
    std::vector<double> writes;
    qsizetype size = 0;
    for (int run = 0; run < kRuns; ++run) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QElapsedTimer timer;
        timer.start();
        ui::ReportPdf(*document, QDateTime::currentDateTimeUtc()).write(&buffer);
        writes.push_back(timer.nsecsElapsed() / 1e6);
        size = bytes.size();
    }
    const double writeMs = median(writes);
    std::printf("  PDF writer    %8.1f ms  (%lld bytes)\n", writeMs, static_cast<long long>(size));
    return 0;
}
