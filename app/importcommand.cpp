/*
 * Imports records and CSV files, named directly or found in folders, into the local record. The
 * paths are first expanded into one flat list, then the record is opened, the texts of the whole
 * list are read, and the files are imported one by one. Reasons and progress go to the error
 * stream, a summary per file to the output. A refused file or an empty folder does not stop the
 * run, but it makes the exit status 1.
 */
#include "importcommand.h"
#include "commandoutput.h"
#include "options.h"
#include "recordimport.h"
#include "store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace velmora::app {

namespace {

// What a folder gives: its records and CSVs in name order; the journal
// files next to a record, and the record written, left out.
QStringList folderFiles(const QString &folder, const QString &target, int *others)
{
    // Subfolders are not entered, since only files are listed. What is neither a CSV nor a record
    // is counted in others, while the skipped journal files and the target itself are not.
    QStringList files;
    // Canonical paths resolve links, so the record being written is recognised under another name
    // too and is not imported into itself.
    const QString targetPath = QFileInfo(target).canonicalFilePath();
    const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.endsWith(QStringLiteral("-wal")) || name.endsWith(QStringLiteral("-shm"))
            || name.endsWith(QStringLiteral("-journal")) || entry.canonicalFilePath() == targetPath)
            continue;
        // A CSV is known by its name alone, in either case of letters; looksLikeRecord is asked
        // only about the rest.
        if (name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
            || store::RecordImport::looksLikeRecord(entry.filePath()))
            files << entry.filePath();
        else
            ++*others;
    }
    return files;
}

QString summary(const store::FileImport &file)
{
    const QString name = QDir::toNativeSeparators(file.file);
    // An error for the whole file replaces the counts; its reason is printed by runImport on the
    // error stream.
    if (!file.error.isEmpty())
        return QStringLiteral("%1: refused\n").arg(name);
    if (file.kind == store::FileImport::Kind::Passages)
        return QStringLiteral("%1: %2 texts of passages read%3\n")
                .arg(name)
                .arg(file.texts)
                .arg(file.refusals.empty()
                             ? QString()
                             : QStringLiteral(", %1 lines refused").arg(file.refusals.size()));
    return QStringLiteral(
                   "%1: %2 games added (%3 guesses), %4 already in the record, %5 refused%6\n")
            .arg(name)
            .arg(file.added)
            .arg(file.guesses)
            .arg(file.alreadyThere)
            .arg(file.refused)
            .arg(file.betGames > 0 ? QStringLiteral("; %1 betting games added").arg(file.betGames)
                                   : QString());
}

} // namespace

int runImport(const Options &options, std::FILE *out, std::FILE *err)
{
    bool complete = true;
    QStringList files;
    for (const QString &path : options.importPaths) {
        // A path that is not a folder is taken as it stands, even if it does not exist, so its
        // problem surfaces when it is imported.
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        int others = 0;
        const QStringList inFolder = folderFiles(path, options.database, &others);
        // The other paths are still imported; only the final status remembers this folder.
        if (inFolder.isEmpty()) {
            complete = false;
            writeAll(err, QStringLiteral("velmora: %1 holds no record and no CSV\n")
                                  .arg(QDir::toNativeSeparators(path))
                                  .toUtf8());
        }
        if (others > 0)
            writeAll(err, QStringLiteral("velmora: %1: %2 files that are neither a record nor a "
                                         "CSV left alone\n")
                                  .arg(QDir::toNativeSeparators(path))
                                  .arg(others)
                                  .toUtf8());
        files << inFolder;
    }

    store::Store record(options.database);
    // Failing here ends the run before any file is imported.
    if (const auto opened = record.open(); !opened)
        return fail(err, opened.message());
    store::RecordImport import(record);
    import.readTexts(files);

    // A line a second at most, and none for an import that takes less.
    QElapsedTimer clock;
    // Both the clock and lastLine start at 0, so nothing is printed in the first second. A call at
    // 1200 ms prints and sets lastLine to about 1200; the next line comes no earlier than about
    // 2200.
    clock.start();
    qint64 lastLine = 0;
    qint64 added = 0, there = 0, refused = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = QDir::toNativeSeparators(files[i]);
        const auto progress = [&](qint64 read) {
            if (clock.elapsed() - lastLine < 1000)
                return;
            lastLine = clock.elapsed();
            writeAll(err, QStringLiteral("velmora: importing %1 (file %2 of %3): %4 read\n")
                                  .arg(name)
                                  .arg(i + 1)
                                  .arg(files.size())
                                  .arg(read)
                                  .toUtf8());
            std::fflush(err);
        };
        // Announces a file as it starts, if a second has passed since the last line, without
        // waiting for the importer to report.
        progress(0);
        const store::FileImport file = import.importFile(files[i], progress);
        // Refusals without a line number, where line is 0 or less, are printed with the file name
        // alone.
        for (const store::FileImport::Refusal &refusal : file.refusals)
            writeAll(err, (refusal.line > 0
                                   ? QStringLiteral("velmora: %1:%2: %3\n")
                                             .arg(name)
                                             .arg(refusal.line)
                                             .arg(refusal.reason)
                                   : QStringLiteral("velmora: %1: %2\n").arg(name, refusal.reason))
                                  .toUtf8());
        if (!file.error.isEmpty())
            writeAll(err, QStringLiteral("velmora: %1\n").arg(file.error).toUtf8());
        // Flushed before the summary is written, so that on a shared terminal the reasons appear
        // above the line that counts them.
        std::fflush(err);
        writeAll(out, summary(file).toUtf8());
        std::fflush(out);
        // Once false, this stays false, but the loop still goes through the remaining files.
        complete = complete && file.complete();
        added += file.added;
        there += file.alreadyThere;
        refused += file.refused;
    }
    if (files.size() > 1)
        writeAll(out, QStringLiteral("%1 files: %2 games added, %3 already in the record, %4 "
                                     "refused\n")
                              .arg(files.size())
                              .arg(added)
                              .arg(there)
                              .arg(refused)
                              .toUtf8());
    // fflush stands first, so the output is flushed even when complete is already false. Success
    // needs both: every file complete and the last flush accepted.
    return std::fflush(out) == 0 && complete ? 0 : 1;
}

} // namespace velmora::app
