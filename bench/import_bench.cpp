// How fast a class's records come together: RECORDS records of GAMES games
// of LETTERS letters each (100 x 100 x 120 = 1.2 million guesses), imported
// into a new record by the program (`velmora --import FOLDER`), against the
// floor of SQLite's own command-line shell loading the same rows, as the
// CSV --export writes, into a new database with `.import`. Both in one run.
//
//   import_bench VELMORA [RECORDS] [GAMES] [LETTERS]
//
// Prints both times and their ratio; exits 1 when the import takes more
// than three times the shell's.
#include "csv.h"
#include "store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "velmora/alphabet.h"

#include <cstdio>

using namespace velmora;

namespace {

constexpr double kGoal = 3.0;

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "import_bench: %s\n", qPrintable(message));
    std::exit(2);
}

// A passage of `letters` symbols of the alphabet and its full stop.
std::u32string passage(int letters, int seed)
{
    std::u32string text;
    for (int i = 0; i < letters; ++i)
        text += (i % 6 == 5) ? U' ' : kAlphabet[std::size_t((i * 7 + seed) % 24)].letter;
    return text + U'.';
}

double run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        die(QStringLiteral("%1 failed: %2")
                    .arg(program, QString::fromLocal8Bit(process.readAll())));
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        die(QStringLiteral("usage: import_bench VELMORA [RECORDS] [GAMES] [LETTERS]"));
    const QString velmora = args[1];
    const int records = args.size() > 2 ? args[2].toInt() : 100;
    const int games = args.size() > 3 ? args[3].toInt() : 100;
    const int letters = args.size() > 4 ? args[4].toInt() : 120;

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("lesson"));
    QDir().mkpath(folder);
    const QString csvPath = dir.filePath(QStringLiteral("union.csv"));
    QFile csv(csvPath);
    if (!csv.open(QIODevice::WriteOnly))
        die(csv.errorString());
    csv.write(store::csvHeader().toUtf8());
    const QDateTime start(QDate(2025, 3, 4), QTime(9, 0), Qt::UTC);
    for (int r = 0; r < records; ++r) {
        std::vector<store::RecordedGame> made;
        for (int g = 0; g < games; ++g) {
            store::RecordedGame game;
            game.start.player = QStringLiteral("pc%1").arg(r);
            game.start.started = start.addSecs(r * games + g);
            game.start.textIndex = -1;
            game.start.text = passage(letters, g % 5);
            game.start.passageSet = QStringLiteral("lesson.txt");
            game.passage = store::textKey(game.start.text);
            game.outcome = QStringLiteral("finished");
            store::ExportRow row;
            row.game = game.start.id;
            row.player = game.start.player;
            row.started = game.start.started;
            row.textIndex = -1;
            row.passage = game.passage;
            row.ended = game.outcome;
            for (int i = 0; i < letters; ++i) {
                const QString letter = QString::fromUcs4(&game.start.text[std::size_t(i)], 1);
                const int attempts = 1 + (i * 7 + g) % 9;
                game.guesses.push_back({i, letter, attempts});
                row.position = i;
                row.letter = letter;
                row.attempts = attempts;
                csv.write(store::csvLine(row).toUtf8());
            }
            made.push_back(std::move(game));
        }
        store::Store record(folder
                            + QStringLiteral("/pc%1.sqlite").arg(r, 3, 10, QLatin1Char('0')));
        if (const auto written = record.importGames(made); !written)
            die(written.message());
    }
    csv.close();

    const double shell = run(QStringLiteral("sqlite3"),
                             {dir.filePath(QStringLiteral("shell.sqlite")),
                              QStringLiteral(".import --csv %1 guesses").arg(csvPath)});
    const double program = run(velmora, {QStringLiteral("--database"),
                                         dir.filePath(QStringLiteral("class.sqlite")),
                                         QStringLiteral("--import"), folder});
    const double ratio = program / shell;
    std::printf("%d records x %d games x %d letters (%lld guesses)\n", records, games, letters,
                static_cast<long long>(records) * games * letters);
    std::printf("sqlite3 .import of the CSV into a new database: %.2f s\n", shell);
    std::printf("velmora --import of the records into a new record: %.2f s\n", program);
    std::printf("ratio %.2f (goal: at most %.1f)\n", ratio, kGoal);
    return ratio <= kGoal ? 0 : 1;
}
