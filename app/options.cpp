#include "options.h"
#include "store.h"
#include "velmora/statistics.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <pwd.h>
#include <unistd.h>

namespace velmora::app {

namespace {

QString fixed3(long double value)
{
    return QString::number(static_cast<double>(value), 'f', 3);
}

bool writeAll(std::FILE *file, const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file)
           == static_cast<std::size_t>(bytes.size());
}

int fail(std::FILE *err, const QString &message)
{
    writeAll(err, (QStringLiteral("velmora: ") + message + u'\n').toUtf8());
    return 1;
}

// Writes the CSV to `out`, or to a new file; an existing file is never
// replaced, and a failed export leaves no partial file behind.
int runExport(const Options &options, std::FILE *out, std::FILE *err)
{
    store::Store record(options.database, {store::Store::Mode::ReadOnly, 5000});
    if (!record.open())
        return fail(err, record.errorMessage());

    const bool toStdout = options.exportFile == QStringLiteral("-");
    QSaveFile file(options.exportFile);
    if (!toStdout) {
        if (QFileInfo::exists(options.exportFile))
            return fail(err, QStringLiteral("%1 already exists; give a new file name, or - for "
                                            "standard output")
                                     .arg(QDir::toNativeSeparators(options.exportFile)));
        if (!file.open(QIODevice::WriteOnly))
            return fail(err, QStringLiteral("%1 cannot be written: %2")
                                     .arg(QDir::toNativeSeparators(options.exportFile),
                                          file.errorString()));
    }
    bool written = true;
    auto write = [&](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        if (toStdout)
            written = written && writeAll(out, bytes);
        else
            written = written && file.write(bytes) == bytes.size();
    };
    write(store::csvHeader());
    if (!record.forEachGuess([&](const store::ExportRow &row) { write(store::csvLine(row)); }))
        return fail(err, record.errorMessage()); // the unfinished file is discarded
    if (toStdout)
        written = written && std::fflush(out) == 0;
    else
        written = written && file.commit();
    if (!written)
        return fail(err,
                    QStringLiteral("the export could not be written completely%1")
                            .arg(toStdout ? QString()
                                          : QStringLiteral(" to ") + file.fileName()
                                                    + QStringLiteral(": ") + file.errorString()));
    return 0;
}

} // namespace

QString loginName(const QProcessEnvironment &environment)
{
    for (const char *name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString value = environment.value(QString::fromLatin1(name));
        if (!value.isEmpty())
            return value;
    }
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QStringLiteral("unknown");
}

Options parseOptions(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("A letter-guessing experiment that estimates the entropy of written "
                           "Greek. Every right guess is recorded in a local database."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption database(
            QStringLiteral("database"),
            QStringLiteral("Record into, or read from, the database file <path> (default: "
                           "$VELMORA_DATABASE, else velmora.sqlite in the user's data folder)."),
            QStringLiteral("path"));
    const QCommandLineOption noRecord(QStringLiteral("no-record"),
                                      QStringLiteral("Play without recording."));
    const QCommandLineOption player(QStringLiteral("player"),
                                    QStringLiteral("Record the games under <name> (default: the "
                                                   "login name)."),
                                    QStringLiteral("name"));
    const QCommandLineOption exportOption(
            QStringLiteral("export"),
            QStringLiteral("Write every recorded guess as CSV to <file> (- for standard output) "
                           "and exit. An existing file is not replaced."),
            QStringLiteral("file"));
    const QCommandLineOption report(QStringLiteral("report"),
                                    QStringLiteral("Print the statistics of the record and exit."));
    parser.addOptions({help, version, database, noRecord, player, exportOption, report});

    Options options;
    // Without an application object the parser cannot know the program name.
    options.usage = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                              QStringLiteral("velmora"));
    if (!parser.parse(arguments)) {
        options.command = Options::Command::UsageError;
        options.error = parser.errorText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.command = Options::Command::UsageError;
        options.error = QStringLiteral("Unexpected argument '%1'.")
                                .arg(parser.positionalArguments().constFirst());
        return options;
    }

    options.database = parser.isSet(database)
                               ? parser.value(database)
                               : environment.value(QStringLiteral("VELMORA_DATABASE"));
    if (options.database.isEmpty())
        options.database = store::Store::defaultPath();
    options.record = !parser.isSet(noRecord);
    options.player = parser.isSet(player) ? parser.value(player) : loginName(environment);
    options.exportFile = parser.value(exportOption);

    if (parser.isSet(help))
        options.command = Options::Command::Help;
    else if (parser.isSet(version))
        options.command = Options::Command::Version;
    else if (parser.isSet(exportOption) && parser.isSet(report))
        options.error = QStringLiteral("Give either --export or --report, not both.");
    else if (parser.isSet(exportOption) && options.exportFile.isEmpty())
        options.error = QStringLiteral("--export needs a file name, or - for standard output.");
    else if (parser.isSet(player) && options.player.trimmed().isEmpty())
        options.error = QStringLiteral("--player needs a name.");
    else if (parser.isSet(database) && options.database.isEmpty())
        options.error = QStringLiteral("--database needs a file name.");
    else if (parser.isSet(exportOption))
        options.command = Options::Command::Export;
    else if (parser.isSet(report))
        options.command = Options::Command::Report;
    if (!options.error.isEmpty())
        options.command = Options::Command::UsageError;
    return options;
}

QString reportText(const QString &database, QString *error)
{
    store::Store record(database, {store::Store::Mode::ReadOnly, 5000});
    const auto games = record.gameCounts();
    if (!games) {
        *error = record.errorMessage();
        return {};
    }

    struct Row
    {
        QString name;
        std::vector<PressCounts> games;
    };
    std::vector<Row> rows{{QStringLiteral("all texts"), {}},
                          {QStringLiteral("text 0"), {}},
                          {QStringLiteral("text 1"), {}},
                          {QStringLiteral("text 2"), {}}};
    for (const store::GameCounts &game : *games) {
        if (bounds(game.counts).letters == 0)
            continue;
        rows[0].games.push_back(game.counts);
        if (game.textIndex >= 0 && game.textIndex <= 2)
            rows[static_cast<std::size_t>(game.textIndex) + 1].games.push_back(game.counts);
    }

    const QStringList header{QStringLiteral(""),        QStringLiteral("games"),
                             QStringLiteral("letters"), QStringLiteral("upper U"),
                             QStringLiteral("lower L"), QStringLiteral("95% interval of U")};
    std::vector<QStringList> table{header};
    for (const Row &row : rows) {
        const Bounds b = bounds(pooled(row.games));
        const auto interval = gameInterval(row.games);
        const bool any = b.letters > 0;
        table.push_back(
                {row.name, QString::number(row.games.size()), QString::number(b.letters),
                 any ? fixed3(b.upper) : QStringLiteral("-"),
                 any ? fixed3(b.lower) : QStringLiteral("-"),
                 interval ? fixed3(interval->low) + QStringLiteral(" to ") + fixed3(interval->high)
                          : QStringLiteral("-")});
    }
    // Names to the left, figures to the right, two spaces between columns.
    std::vector<qsizetype> widths(header.size(), 0);
    for (const QStringList &line : table)
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[static_cast<std::size_t>(i)]
                    = std::max(widths[static_cast<std::size_t>(i)], line[i].size());
    QString text = QStringLiteral("Record of play: %1\n").arg(QDir::toNativeSeparators(database));
    text += QStringLiteral("Bits per letter; the interval is a percentile bootstrap over whole "
                           "games, shown from 2 games on.\n\n");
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

int runCommand(const Options &options, std::FILE *out, std::FILE *err)
{
    switch (options.command) {
    case Options::Command::Play:
        return 0;
    case Options::Command::Help:
        return writeAll(out, options.usage.toUtf8()) ? 0 : 1;
    case Options::Command::Version:
        return writeAll(out, (QStringLiteral("velmora ") + QCoreApplication::applicationVersion()
                              + u'\n')
                                     .toUtf8())
                       ? 0
                       : 1;
    case Options::Command::UsageError:
        writeAll(err, (QStringLiteral("velmora: ") + options.error + QStringLiteral("\n\n")
                       + options.usage)
                              .toUtf8());
        return 2;
    case Options::Command::Export:
        return runExport(options, out, err);
    case Options::Command::Report: {
        QString error;
        const QString text = reportText(options.database, &error);
        if (text.isEmpty())
            return fail(err, error);
        return writeAll(out, text.toUtf8()) && std::fflush(out) == 0 ? 0 : 1;
    }
    }
    return 1;
}

} // namespace velmora::app
