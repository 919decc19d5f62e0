// --report-pdf read as a reader reads it: the PDF's text (Poppler's
// pdftotext) holds every row of --report for the same record, whole, in
// the same format; a table that runs past a page has its header again on
// the next; every page (pdftoppm) has ink and none in the side margins;
// the fonts are embedded; an existing file is never replaced.
#include "store.h"
#include "velmora/texts.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace velmora;

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Neither command needs a display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // No passage file or corpus of the user's settings.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir::tempPath() + QStringLiteral("/none"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

Run runProgram(const QStringList &arguments)
{
    return run(QStringLiteral(VELMORA_BINARY), arguments);
}

// Lines of a table in the report: cells are set apart by two spaces or
// more, which no sentence of its paragraphs has.
bool isTableLine(const QString &line)
{
    return line.trimmed().contains(QStringLiteral("  ")) || line.startsWith(QStringLiteral("  "));
}

// The report's tables, each as its header and its rows, all simplified to
// single spaces.
std::vector<QStringList> tablesOf(const QString &report)
{
    std::vector<QStringList> tables;
    bool inTable = false;
    for (const QString &line : report.split(u'\n')) {
        if (line.isEmpty() || !isTableLine(line)) {
            inTable = false;
            continue;
        }
        if (!inTable)
            tables.emplace_back();
        inTable = true;
        tables.back() << line.simplified();
    }
    return tables;
}

// Each page's lines as pdftotext lays them out, simplified.
std::vector<QStringList> pageLines(const QString &pdf, int pages)
{
    std::vector<QStringList> lines;
    for (int page = 1; page <= pages; ++page) {
        const Run text
                = run(QStringLiteral("pdftotext"),
                      {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                       QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
        QStringList simplified;
        for (const QString &line : text.out.split(u'\n'))
            simplified << line.simplified();
        lines.push_back(simplified);
    }
    return lines;
}

int pageCount(const QString &pdf)
{
    const Run info = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.out);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// A record of `sets` passage files besides the built-in texts, with
// enough games for intervals, played by players with Greek names.
void fillRecord(const QString &path, int sets)
{
    store::Store record(path);
    QVERIFY(record.open());
    const auto play = [&](store::GameStart game, int seed, int letters) {
        for (int p = 0; p < letters; ++p) {
            const int presses = 1 + (p * (seed + 3) + seed) % (2 + seed % 7);
            QVERIFY(record.recordGuess(game, p, QStringLiteral("Α"), presses));
        }
        QVERIFY(record.setOutcome(game.id, store::Outcome::Finished));
    };
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    for (int g = 0; g < 36; ++g) {
        store::GameStart game;
        game.player = g % 2 ? QStringLiteral("Νίκος") : QStringLiteral("Ελένη");
        game.started = start.addSecs(60 * g);
        game.textIndex = g % 3;
        play(game, g, 25);
    }
    for (int s = 0; s < sets; ++s) {
        store::GameStart game;
        game.player = QStringLiteral("Ελένη");
        game.started = start.addDays(1).addSecs(60 * s);
        game.textIndex = -1;
        game.text = U"ΜΗΝΙΝ ΑΕΙΔΕ ΘΕΑ ΠΗΛΗΙΑΔΕΩ ΑΧΙΛΗΟΣ ΟΥΛΟΜΕΝΗΝ "
                    + std::u32string(1, U'Α' + static_cast<char32_t>(s % 17)) + U".";
        game.passageSet = QStringLiteral("Ποιήματα %1.txt").arg(s, 2, 10, QLatin1Char('0'));
        play(game, s, 20);
    }
}

} // namespace

class ReportPdfTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void readsAsTheReport();
    void pagesHaveInkAndClearMargins();
    void existingFileIsNotReplaced();
    void recordWithNoGames();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_record;
};

void ReportPdfTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_record = m_dir->filePath(QStringLiteral("record.sqlite"));
}

void ReportPdfTest::readsAsTheReport()
{
    // Enough passage files that the people's table and the machine's run
    // past a page.
    fillRecord(m_record, 70);
    const QString pdf = m_dir->filePath(QStringLiteral("Στατιστικά.pdf"));
    const Run report
            = runProgram({QStringLiteral("--database"), m_record, QStringLiteral("--report")});
    QCOMPARE(report.code, 0);
    const Run made = runProgram(
            {QStringLiteral("--database"), m_record, QStringLiteral("--report-pdf"), pdf});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    QVERIFY(made.out.isEmpty());
    const int pages = pageCount(pdf);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    const std::vector<QStringList> lines = pageLines(pdf, pages);

    // Every row of every table, whole on one line of one page; a table's
    // header on every page that holds a row of it.
    const std::vector<QStringList> tables = tablesOf(report.out);
    QCOMPARE(tables.size(), std::size_t(3)); // people's, the machine's, by letters known
    bool splitTable = false;
    for (const QStringList &table : tables) {
        QVERIFY(table.size() > 1);
        std::set<int> pagesOfTable;
        for (const QString &row : table.mid(1)) {
            int found = 0;
            for (int page = 0; page < pages; ++page) {
                if (lines[std::size_t(page)].contains(row)) {
                    found = page + 1;
                    pagesOfTable.insert(page);
                }
            }
            QVERIFY2(found, qPrintable(QStringLiteral("not in the PDF: ") + row));
        }
        for (int page : pagesOfTable)
            QVERIFY2(lines[std::size_t(page)].contains(table.front()),
                     qPrintable(QStringLiteral("no header on page %1: %2")
                                        .arg(page + 1)
                                        .arg(table.front())));
        splitTable = splitTable || pagesOfTable.size() > 1;
    }
    QVERIFY(splitTable);

    // The paragraphs' words and numbers, as --report has them.
    const Run whole = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    const QString pdfText = whole.out.simplified();
    // Lines are wrapped at the page's width, at a space or after a hyphen,
    // which pdftotext takes out again when it joins the word.
    // Ligatures the font set ("ﬁ") are read back as their letters.
    const auto unwrapped = [](QString text) {
        return text.normalized(QString::NormalizationForm_KC)
                .remove(QRegularExpression(QStringLiteral("[\\s-]")));
    };
    const QString pdfWords = unwrapped(whole.out);
    for (const QString &line : report.out.split(u'\n')) {
        if (!line.isEmpty() && !isTableLine(line))
            QVERIFY2(pdfWords.contains(unwrapped(line)),
                     qPrintable(line + QStringLiteral("\nnot in:\n") + whole.out.left(3000)));
    }
    // The title with the date, and the charts' Greek titles and units.
    QVERIFY(pdfText.contains(QDate::currentDate().toString(Qt::ISODate).left(4)));
    for (const char *words :
         {"Όρια U και L καθώς προστίθενται τα παιχνίδια", "Όρια ανά πλήθος γνωστών γραμμάτων",
          "bit ανά γράμμα", "Προσπάθειες k"})
        QVERIFY2(pdfText.contains(QString::fromUtf8(words)), words);

    // Every font is embedded.
    const Run fonts = run(QStringLiteral("pdffonts"), {pdf});
    QCOMPARE(fonts.code, 0);
    const QStringList fontLines = fonts.out.split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fontLines.isEmpty());
    for (const QString &font : fontLines) {
        // name type encoding emb sub uni object ID
        const QStringList fields = font.split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(fields.size() >= 7 && fields[fields.size() - 5] == QStringLiteral("yes"),
                 qPrintable(font));
    }
}

void ReportPdfTest::pagesHaveInkAndClearMargins()
{
    fillRecord(m_record, 70);
    const QString pdf = m_dir->filePath(QStringLiteral("report.pdf"));
    const Run made = runProgram(
            {QStringLiteral("--database"), m_record, QStringLiteral("--report-pdf"), pdf});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    const Run pngs = run(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-gray"),
                          QStringLiteral("-png"), pdf, m_dir->filePath(QStringLiteral("page"))});
    QCOMPARE(pngs.code, 0);
    const QStringList files
            = QDir(m_dir->path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), pageCount(pdf));
    for (const QString &name : files) {
        const QImage page(m_dir->filePath(name));
        QVERIFY(!page.isNull());
        // A4 at 36 dots an inch: 298 by 421. The side margins are 50
        // points, 25 dots; the 15 dots nearest each edge stay white.
        QCOMPARE(page.width(), 298);
        int ink = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (qGray(page.pixel(x, y)) > 200)
                    continue;
                ++ink;
                QVERIFY2(x >= 15 && x < page.width() - 15,
                         qPrintable(QStringLiteral("%1: ink in the margin at %2, %3")
                                            .arg(name)
                                            .arg(x)
                                            .arg(y)));
            }
        }
        QVERIFY2(ink > 500, qPrintable(QStringLiteral("%1 is nearly blank").arg(name)));
    }
}

void ReportPdfTest::existingFileIsNotReplaced()
{
    fillRecord(m_record, 0);
    const QByteArray kept = "a teacher's own file\n";
    const QString target = m_dir->filePath(QStringLiteral("kept.pdf"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kept);
    }
    const QString link = m_dir->filePath(QStringLiteral("link.pdf"));
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("nowhere.pdf")), link));
    for (const QString &path : {target, link}) {
        const Run made = runProgram(
                {QStringLiteral("--database"), m_record, QStringLiteral("--report-pdf"), path});
        QCOMPARE(made.code, 1);
        QVERIFY2(made.err.contains(QStringLiteral("already exists")), qPrintable(made.err));
    }
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kept);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("nowhere.pdf"))));

    // A folder that cannot be written: the reason, and no file.
    const Run nowhere
            = runProgram({QStringLiteral("--database"), m_record, QStringLiteral("--report-pdf"),
                          m_dir->filePath(QStringLiteral("missing/report.pdf"))});
    QCOMPARE(nowhere.code, 1);
    QVERIFY2(nowhere.err.contains(QStringLiteral("could not be written")), qPrintable(nowhere.err));
}

void ReportPdfTest::recordWithNoGames()
{
    const QString pdf = m_dir->filePath(QStringLiteral("empty.pdf"));
    const Run made = runProgram(
            {QStringLiteral("--database"), m_record, QStringLiteral("--report-pdf"), pdf});
    QCOMPARE(made.code, 0);
    QVERIFY2(made.err.contains(QStringLiteral("does not exist")), qPrintable(made.err));
    const Run text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY2(text.out.contains(QStringLiteral("No games are recorded.")), qPrintable(text.out));
    QVERIFY(!QFile::exists(m_record));
}

QTEST_GUILESS_MAIN(ReportPdfTest)
#include "app_report_pdf_test.moc"
