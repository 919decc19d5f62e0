#pragma once

#include <QString>
#include <QStringList>

namespace velmora::app {

// The options a run of the program was given.
struct CommandLineOptions
{
    // Quit with status 0 as soon as the main window is on screen: lets a
    // check start the program unattended and see that it comes up.
    bool quitWhenShown = false;
};

// The command line, read before the application object exists so that
// --help, --version and a usage error need no display.
class CommandLine
{
public:
    // What the main block does with the command line.
    enum class Action {
        Run, // start the program with options()
        ShowHelp, // print message() on standard output, exit 0
        ShowVersion, // print message() on standard output, exit 0
        Fail, // print message() on standard error, exit 2
    };

    // Reads the arguments as main receives them, the program's name first.
    static CommandLine parse(const QStringList &arguments);

    Action action() const { return m_action; }
    // The help, the version or, for a usage error, the error and the usage;
    // empty when the program runs.
    const QString &message() const { return m_message; }
    // The exit status for a run that ends at the command line.
    int exitStatus() const;
    const CommandLineOptions &options() const { return m_options; }

private:
    Action m_action = Action::Run;
    QString m_message;
    CommandLineOptions m_options;
};

} // namespace velmora::app
