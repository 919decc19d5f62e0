#include "passageoptions.h"
#include "passagedeck.h"
#include "passagefile.h"
#include "passagereport.h"

#include <QTextStream>

#include <cstdio>

namespace velmora::app {

namespace {

const QString kPassagesOption = QStringLiteral("passages");
const QString kCheckOption = QStringLiteral("check-passages");

void printError(const QString &message)
{
    QTextStream(stderr) << "velmora: " << message << '\n';
}

} // namespace

void addPassageOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
            kPassagesOption,
            QStringLiteral("Play the Greek passages of FILE instead of the built-in texts."),
            QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(
            kCheckOption,
            QStringLiteral("Show the passages of FILE as the game will play them, and exit."),
            QStringLiteral("FILE")));
}

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

std::optional<int> runPassageCheck(const QCommandLineParser &parser)
{
    if (!parser.isSet(kCheckOption))
        return std::nullopt;
    const passages::PassageFile file = passages::readPassageFile(parser.value(kCheckOption));
    // A file that could not be read has nothing to list.
    if (!file.passages.empty() || !file.skipped.empty())
        QTextStream(stdout) << passages::checkListing(file);
    if (!file.usable()) {
        printError(file.error);
        return 1;
    }
    return 0;
}

QString passageFileToPlay(const QCommandLineParser &parser, const QSettings &settings)
{
    if (parser.isSet(kPassagesOption))
        return parser.value(kPassagesOption);
    return settings.value(kPassageFileKey).toString();
}

std::shared_ptr<passages::PassageDeck> usePassageFile(const QString &path,
                                                      ui::Environment &environment)
{
    if (path.isEmpty())
        return nullptr;
    passages::PassageFile file = passages::readPassageFile(path);
    const QString note = passages::skippedNote(file);
    if (!note.isEmpty())
        printError(note);
    if (!file.usable()) {
        printError(file.error);
        environment.reportError(file.error
                                + QStringLiteral(". The game goes on with its built-in texts."));
        return nullptr;
    }
    auto deck = std::make_shared<passages::PassageDeck>(std::move(file.passages));
    environment.nextPassage = [deck]() -> std::optional<PlayText> {
        return deck->next().text;
    };
    return deck;
}

} // namespace velmora::app
