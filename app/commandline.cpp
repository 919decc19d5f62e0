#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <vector>

namespace velmora::app {

namespace {

// One option of the program: its names, its help, the name of its value
// (empty for a switch) and how it sets the options when given.
struct OptionRow
{
    QStringList names;
    QString description;
    QString valueName;
    bool hiddenFromHelp = false;
    void (*apply)(CommandLineOptions &options, const QString &value);
};

const std::vector<OptionRow> &optionRows()
{
    static const std::vector<OptionRow> rows = {
            {{QStringLiteral("quit-when-shown")},
             QStringLiteral("Quit as soon as the main window is shown."),
             {},
             true,
             [](CommandLineOptions &options, const QString &) {
                 options.quitWhenShown = true;
             }},
    };
    return rows;
}

// The options Qt itself reads from the command line of a program with
// windows (-platform xcb, -style Fusion, -reverse, ...): accepted here and
// left for the application object, which takes them out of the arguments.
struct QtOption
{
    const char *name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
        {"platform", true},        {"platformpluginpath", true},
        {"platformtheme", true},   {"plugin", true},
        {"qwindowgeometry", true}, {"qwindowicon", true},
        {"qwindowtitle", true},    {"reverse", false},
        {"session", true},         {"display", true},
        {"geometry", true},        {"name", true},
        {"title", true},           {"visual", true},
        {"dialogs", true},         {"nograb", false},
        {"dograb", false},         {"sync", false},
        {"style", true},           {"stylesheet", true},
        {"widgetcount", false},
};

QCommandLineOption makeOption(const OptionRow &row)
{
    QCommandLineOption option(row.names, row.description, row.valueName);
    if (row.hiddenFromHelp)
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// The help text names the program as it was started. Without an
// application object Qt writes a placeholder there.
QString helpText(const QCommandLineParser &parser, const QStringList &arguments)
{
    QString programName = QFileInfo(arguments.value(0)).fileName();
    if (programName.isEmpty())
        programName = QStringLiteral("velmora");
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), programName);
    return text;
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("A letter-guessing experiment that estimates the entropy of "
                           "written Greek."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    // Qt's own options are written with one dash and a whole word.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QtOption &qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name), QString(),
                                  qt.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    std::vector<QCommandLineOption> options;
    for (const OptionRow &row : optionRows()) {
        options.push_back(makeOption(row));
        parser.addOption(options.back());
    }

    CommandLine commandLine;
    QString error;
    if (!parser.parse(arguments))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = QStringLiteral("Unexpected argument '%1'.")
                        .arg(parser.positionalArguments().first());
    if (!error.isEmpty()) {
        commandLine.m_action = Action::Fail;
        commandLine.m_message = error + u'\n' + helpText(parser, arguments);
        return commandLine;
    }
    if (parser.isSet(help)) {
        commandLine.m_action = Action::ShowHelp;
        commandLine.m_message = helpText(parser, arguments);
        return commandLine;
    }
    if (parser.isSet(version)) {
        commandLine.m_action = Action::ShowVersion;
        commandLine.m_message = QCoreApplication::applicationName() + u' '
                                + QCoreApplication::applicationVersion() + u'\n';
        return commandLine;
    }
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (parser.isSet(options[i]))
            optionRows()[i].apply(commandLine.m_options, parser.value(options[i]));
    }
    return commandLine;
}

int CommandLine::exitStatus() const
{
    return m_action == Action::Fail ? 2 : 0;
}

} // namespace velmora::app
