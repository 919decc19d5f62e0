/*
 * Exports guesses, bets or passages as CSV to a new file or to standard output. Each of the three
 * commands first settles where its rows come from, then passes a producer to writeCsvOutput, which
 * owns the destination, the writing and the error handling. Sources are opened before that call,
 * so a record that cannot be opened fails before the target is touched. A record that does not
 * exist is no failure: it is noted and the export goes on without rows.
 */
#include "export.h"
#include "commandoutput.h"
#include "csv.h"
#include "displayname.h"
#include "options.h"
#include "servercommands.h"
#include "store.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <map>
#include <set>

#include <unistd.h>

namespace velmora::app {

Result<> runExport(const Options &options, std::FILE *out, std::FILE *err)
{
    store::Store record(options.database, {store::Store::Mode::ReadOnly, 5000});
    // Nothing is read yet: the lambda holds a reference to record and runs inside writeCsvOutput
    // below, so record must live until that call returns.
    RowSource source = [&record](const store::RowSink &sink) -> Result<> {
        const auto read = record.forEachGuess(sink);
        if (!read)
            return Error{Failure::Record, read.message()};
        return {};
    };
    // The local record is opened only in the else branch, so an export from the server works
    // without one.
    if (options.server.useServer()) {
        Result<RowSource> fromServer = serverRowSource(options.server);
        if (!fromServer)
            return fromServer.error();
        source = std::move(*fromServer);
    } else if (const auto opened = record.open(); !opened) {
        if (opened.failure() != store::Failure::Missing)
            return Error{Failure::Record, opened.message()};
        noteMissing(options, err);
        // An empty source takes the place of the record, so the output is still produced and the
        // run ends as done.
        source = [](const store::RowSink &) -> Result<> {
            return {};
        };
    }

    return writeCsvOutput(options.exportFile, out, [&](const CsvWrite &write) -> Result<> {
        // The callback can only tell writeCsv yes or no, so the full result is kept out here and
        // returned afterwards with its message.
        Result<> rows;
        store::writeCsv(
                [&](const store::RowSink &sink) {
                    rows = source(sink);
                    return rows.ok();
                },
                write);
        return rows;
    });
}

Result<> runBetsExport(const Options &options, std::FILE *out, std::FILE *err)
{
    // The class server holds no bets: they come from this machine's record.
    store::Store record(options.database, {store::Store::Mode::ReadOnly, 5000});
    // Remembered for the producer, which then stops after the header line and never reads from the
    // unopened record.
    bool missing = false;
    if (const auto opened = record.open(); !opened) {
        if (opened.failure() != store::Failure::Missing)
            return Error{Failure::Record, opened.message()};
        noteMissing(options, err);
        missing = true;
    }
    return writeCsvOutput(options.exportBetsFile, out, [&](const CsvWrite &write) -> Result<> {
        write(store::csvRecord(store::betCsvColumns()).toUtf8());
        if (missing)
            return {};
        // Rows are written while they are read. If the read fails halfway, the error makes
        // writeCsvOutput drop a file, but lines already sent to standard output stay there.
        const auto read = record.forEachBet(
                [&write](const store::BetRow &row) { write(store::betCsvLine(row).toUtf8()); });
        if (!read)
            return Error{Failure::Record, read.message()};
        return {};
    });
}

Result<> runPassagesExport(const Options &options, std::FILE *out, std::FILE *err)
{
    store::Store record(options.database, {store::Store::Mode::ReadOnly, 5000});
    std::map<QString, std::u32string> texts;
    // A set, because many games can name the same source: games from a, b and a on one passage
    // give two lines, in sorted order.
    std::map<QString, std::set<QString>> sources;
    if (const auto opened = record.open(); !opened) {
        if (opened.failure() != store::Failure::Missing)
            return Error{Failure::Record, opened.message()};
        noteMissing(options, err);
    } else {
        auto played = record.playedTexts();
        if (!played)
            return Error{Failure::Record, played.message()};
        texts = std::move(*played);
        const auto games = record.gameCounts();
        if (!games)
            return Error{Failure::Record, games.message()};
        for (const store::GameCounts &game : *games) {
            // Games without a passage set add nothing here, so a text that only they used has no
            // entry and gets its single line with an empty source below.
            if (!game.passageSet.isEmpty())
                sources[game.passage].insert(game.passageSet);
        }
    }
    return writeCsvOutput(options.exportPassagesFile, out, [&](const CsvWrite &write) -> Result<> {
        write(store::csvRecord(store::passageCsvColumns()).toUtf8());
        for (const auto &[key, text] : texts) {
            const QString whole = QString::fromStdU32String(text);
            const auto named = sources.find(key);
            if (named == sources.end()) {
                write(store::csvRecord({key, QString(), whole}).toUtf8());
                continue;
            }
            for (const QString &source : named->second)
                write(store::csvRecord({key, source, whole}).toUtf8());
        }
        return {};
    });
}

Result<> writeCsvOutput(const QString &path, std::FILE *out,
                        const std::function<Result<>(const CsvWrite &)> &produce)
{
    const bool toStdout = path == QStringLiteral("-");
    const QString target = QDir::toNativeSeparators(path);
    // QSaveFile writes to a temporary file and puts it under the target name only on commit. For
    // standard output it is created but never opened.
    QSaveFile file(path);
    if (!toStdout) {
        const QFileInfo info(path);
        // exists() follows links and is false for a dangling one, so the check below would let
        // such a link through.
        if (info.isSymLink() && !info.exists())
            return Error{Failure::Output,
                         QStringLiteral("%1 is a link to a file that does not exist; give the "
                                        "file itself, or a new name")
                                 .arg(target)};
        if (info.exists())
            return Error{Failure::Output,
                         QStringLiteral("%1 already exists; give a new file name, or - for "
                                        "standard output")
                                 .arg(target)};
        // A failure inside Qt need not set errno. Clearing it first keeps an older value from
        // being reported as the reason.
        errno = 0;
        if (!file.open(QIODevice::WriteOnly))
            return Error{Failure::Output, QStringLiteral("%1 cannot be written: %2")
                                                  .arg(target, errno ? store::systemErrorText(errno)
                                                                     : file.errorString())};
    }
    // On a terminal, what came from players (names, passages) cannot move
    // the cursor or turn the text: its invisible characters are shown as
    // escapes. A file or a pipe gets the bytes as they are.
    const bool terminal = toStdout && ::isatty(fileno(out)) == 1;
    // The first failure of the system, as it said it.
    int writeError = 0;
    // A CsvWrite returns nothing, so the producer cannot see a failed write and runs to its end.
    // After the first error the remaining calls do nothing, which keeps the first reason.
    auto write = [&](const QByteArray &raw) {
        if (writeError)
            return;
        QByteArray bytes = raw;
        if (terminal) {
            QString line = QString::fromUtf8(raw);
            // A closing CRLF is set aside and put back, so that displayName sees only the content
            // of the line and the line still ends.
            const bool crlf = line.endsWith(QStringLiteral("\r\n"));
            if (crlf)
                line.chop(2);
            bytes = (store::displayName(line) + (crlf ? QStringLiteral("\r\n") : QString()))
                            .toUtf8();
        }
        errno = 0;
        const bool ok = toStdout ? writeAll(out, bytes) : file.write(bytes) == bytes.size();
        // EIO stands in when the write failed without leaving a reason.
        if (!ok)
            writeError = errno ? errno : EIO;
    };
    // A failure of the producer is returned ahead of any write error, and before commit.
    if (Result<> rows = produce(write); !rows)
        return rows; // the unfinished file is discarded
    if (!writeError) {
        errno = 0;
        // Buffered bytes may reach the disk or pipe only now, so a full disk can first show here.
        // Skipping this step would report success for lost output.
        if (toStdout ? std::fflush(out) != 0 : !file.commit())
            writeError = errno ? errno : EIO;
    }
    if (writeError) {
        if (toStdout)
            return outputFailure(writeError);
        file.cancelWriting();
        return Error{Failure::Output,
                     QStringLiteral("%1 could not be written: %2; nothing was written there")
                             .arg(target, store::systemErrorText(writeError))};
    }
    return {};
}

} // namespace velmora::app
