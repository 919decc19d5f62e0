#pragma once

// The program's options, once: the command-line parser takes them from
// here, --help lists them from here, and the build writes the manual page's
// OPTIONS section from here (manpage.cpp), so that the three cannot differ.
//
// Plain C++, no Qt: the manual page's writer is built without it.
//
// To add an option, add a row to kOptionTable in the group where a reader
// looks for it, then read it by its long name in the code that uses it
// (parser.isSet("name"), parser.value("name")).
//   - name: the long name, without dashes.
//   - shortName: a one-letter name, or nullptr.
//   - value: the name of the option's own value ("file" for --export
//     <file>), or nullptr for a switch.
//   - operands: the arguments that follow the option's value on the command
//     line, as a reader types them ("<file>" for --add-players <url> <file>),
//     or nullptr. The parser takes them as positional arguments.
//   - description: whole sentences. Write a value or operand as <name>, an
//     option as --name, an environment variable as $NAME; the manual page
//     sets them in its own faces.

namespace velmora::app {

enum class OptionGroup {
    Playing,
    Record,
    Passages,
    Machine,
    ClassServer,
    Program,
    Hidden, // neither in --help nor in the manual page
};

struct OptionGroupHeading
{
    OptionGroup group;
    const char *heading;
};

// The groups in the order --help and the manual page give them.
inline constexpr OptionGroupHeading kOptionGroups[] = {
        {OptionGroup::Playing, "Playing"},
        {OptionGroup::Record, "The record of play"},
        {OptionGroup::Passages, "Own passages"},
        {OptionGroup::Machine, "The machine"},
        {OptionGroup::ClassServer, "The class server (for teachers)"},
        {OptionGroup::Program, "The program"},
};

struct OptionRow
{
    const char *name;
    const char *shortName;
    const char *value;
    const char *operands;
    OptionGroup group;
    const char *description;
};

inline constexpr OptionRow kOptionTable[] = {
        // Playing
        {"player", nullptr, "name", nullptr, OptionGroup::Playing,
         "Record the games under <name> (default: the login name)."},
        {"no-record", nullptr, nullptr, nullptr, OptionGroup::Playing, "Play without recording."},
        {"betting", nullptr, nullptr, nullptr, OptionGroup::Playing,
         "Play the betting game instead: before each letter, spread chips over the 25 symbols; "
         "the true letter's share of the stake gives the estimate in bits per letter. A part of "
         "every stake is always spread over all 25."},
        {"passages", nullptr, "file", nullptr, OptionGroup::Playing,
         "Play the Greek passages of <file> instead of the built-in texts (default: the setting "
         "passages/file)."},
        {"database-server", nullptr, "url", nullptr, OptionGroup::Playing,
         "Also send every guess to the shared PostgreSQL server <url> "
         "(postgresql://user@host:port/dbname?sslmode=...; default: $VELMORA_SERVER, else the "
         "setting server/url). The URL holds no password."},

        // The record
        {"database", nullptr, "path", nullptr, OptionGroup::Record,
         "Record into, or read from, the database file <path> (default: $VELMORA_DATABASE, else "
         "velmora.sqlite in the user's data folder)."},
        {"export", nullptr, "file", nullptr, OptionGroup::Record,
         "Write every recorded guess as CSV to <file> (- for standard output) and exit. An "
         "existing file is not replaced."},
        {"export-bets", nullptr, "file", nullptr, OptionGroup::Record,
         "Write every recorded bet of the betting game as CSV to <file> (- for standard "
         "output) and exit: the columns game, player, text, passage, position, letter, share "
         "and bits, then the share of each of the 25 symbols. An existing file is not "
         "replaced."},
        {"export-passages", nullptr, "file", nullptr, OptionGroup::Record,
         "Write every text of the record as CSV (passage,source,text: its key, its passage file, "
         "the text) to <file> (- for standard output) and exit. An existing file is not "
         "replaced."},
        {"import", nullptr, "file", "[<file>...]", OptionGroup::Record,
         "Add to the record every game of each <file> (another record, or a CSV written by "
         "--export) or of every record and CSV in a folder <file>, and exit. Sources are read, "
         "never changed; a game the record holds already is not added twice."},
        {"report", nullptr, nullptr, nullptr, OptionGroup::Record,
         "Print the statistics of the record and exit."},
        {"report-pdf", nullptr, "file", nullptr, OptionGroup::Record,
         "Write the statistics of the record (or of the class server, as --report) with their "
         "charts as A4 PDF pages to <file> and exit. An existing file is not replaced."},
        {"local", nullptr, nullptr, nullptr, OptionGroup::Record,
         "Report and export this machine's record even when a server is configured."},

        // Own passages
        {"check-passages", nullptr, "file", nullptr, OptionGroup::Passages,
         "Show the passages of <file> as the game will play them, and exit."},

        // The machine
        {"corpus", nullptr, "file", nullptr, OptionGroup::Machine,
         "Train the machine's model on <file> too: UTF-8 Greek text of up to 64 MiB (default: "
         "the setting model/corpus)."},
        {"export-model", nullptr, "file", nullptr, OptionGroup::Machine,
         "Write, per recorded game and position, the machine's rank of the letter and -log2 of "
         "its probability as CSV to <file> (- for standard output) and exit. An existing file is "
         "not replaced."},

        // The class server
        {"init-server", nullptr, "url", nullptr, OptionGroup::ClassServer,
         "Create the shared server's tables at <url>, with the rights of its owner, and exit."},
        {"add-players", nullptr, "url", "<file>", OptionGroup::ClassServer,
         "Make a login on the server <url> for each player named in <file> (one name a line, "
         "UTF-8) that lacks one, print player,login,password as CSV, and exit. Run with the "
         "owner's login."},
        {"roster", nullptr, "file", nullptr, OptionGroup::ClassServer,
         "With --add-players: write the new logins' player,login,password to <file>, made new "
         "and readable by its owner only (an existing file is never replaced), instead of "
         "printing them."},
        {"remove-player", nullptr, "url", "<name>", OptionGroup::ClassServer,
         "Remove the login of the player <name> from the server <url> (the games sent stay), and "
         "exit."},
        {"reset-password", nullptr, "url", "<name>", OptionGroup::ClassServer,
         "Give the player <name> on the server <url> a new password, print it as CSV, and exit."},

        {"sign-out", nullptr, nullptr, nullptr, OptionGroup::ClassServer,
         "Forget the login and password kept for the class server (the desktop's secret store, "
         "and their line in ~/.pgpass or the file named by $PGPASSFILE; other lines stay), and "
         "exit. The next start asks for a login again."},

        // The program
        {"help", "h", nullptr, nullptr, OptionGroup::Program, "Show the options and exit."},
        {"version", "v", nullptr, nullptr, OptionGroup::Program, "Show the version and exit."},

        // Lets a check start the program unattended and see that it comes up.
        {"quit-when-shown", nullptr, nullptr, nullptr, OptionGroup::Hidden,
         "Quit as soon as the main window is shown."},
};

// What the program is, in one sentence, for --help and the manual page.
inline constexpr char kProgramSummary[]
        = "A letter-guessing experiment that estimates the entropy of written Greek. Every right "
          "guess is recorded in a local database.";

} // namespace velmora::app
