#pragma once

#include "result.h"
#include "velmora/bettinggame.h"
#include "velmora/statistics.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::store {

// How a recorded game ended. A game is written when its first letter is
// solved, as Playing; it is left Playing when the program was killed.
enum class Outcome { Playing, Finished, Reset, Closed };

// The text stored for an outcome ("playing", "finished", "reset", "closed").
QString outcomeName(Outcome outcome);

// What went wrong, so that callers and tests can tell the conditions apart;
// the Error has the sentence for the user.
enum class Failure {
    None,
    FolderUnusable, // the folder cannot be created or written
    NotADatabase, // the file is not an SQLite database of this program
    Damaged, // an SQLite database whose contents cannot be read
    NewerSchema, // written by a newer version of the program
    Locked, // another program held the database past the busy timeout
    DiskFull, // no room left to write
    ReadOnly, // the file cannot be written
    Unreadable, // the file cannot be read
    InputOutput, // the system refused a read or write (a full or failing disk)
    WriteFailed, // anything else that went wrong
    Missing, // a file to read from does not exist
};

// What a call of the store gives: its value, or the failure with one
// sentence for the user, naming the file.
using Error = velmora::Error<Failure>;
template<typename T = void>
using Result = velmora::Result<T, Failure>;

// Whether the condition may pass while the program runs (another program's
// lock, a full or failing disk, a file or folder that cannot be written for
// now), so that what could not be written is worth trying again; the others
// (a file that is not a record of this program, a damaged or a newer one)
// stay until the user does something about them.
bool mayPass(Failure failure);

// The system's error `error` (an errno value) in words for the user: a full
// disk, a permission refused and a read-only file system by name.
QString systemErrorText(int error);

// The key of a text in the record: the SHA-256 of its UTF-8, in hex. The
// text is the whole of it as played, its closing full stop included.
QString textKey(std::u32string_view wholeText);
// The key of built-in text 0..2.
QString builtInTextKey(int index);

// The start of a game, as its row records it.
struct GameStart
{
    QUuid id = QUuid::createUuid();
    QString player;
    QDateTime started = QDateTime::currentDateTimeUtc(); // stored in UTC
    int textIndex = 0; // the built-in text 0..2, or -1 for a passage of the player's
    std::u32string text; // a passage as played, full stop included; empty for a built-in text
    QString passageSet; // the name of the passage file; empty for the built-in texts
};

// One recorded right guess with its game, as the export writes it.
struct ExportRow
{
    QUuid game;
    QString player;
    QDateTime started; // UTC
    int textIndex = 0; // -1 for a passage of the player's
    QString passage; // the text's key
    int position = 0; // from 0
    QString letter; // the Greek capital, or a space
    int attempts = 0; // 1..25
    QString ended; // finished, reset or closed; empty while the game is open
};

// One solved letter of a game as the record holds it.
struct RecordedGuess
{
    int position = 0;
    QString letter;
    int attempts = 0;
    bool operator==(const RecordedGuess &) const = default;
};

// A whole game as the record holds it, for copying it into another record.
struct RecordedGame
{
    GameStart start; // its text as played, full stop included, for the built-in texts too
    QString passage; // the key the record gives the text
    QString outcome; // playing, finished, reset or closed
    std::vector<RecordedGuess> guesses; // by position
};

// What became of one game offered to importGames().
enum class ImportVerdict {
    Added,
    AlreadyThere, // the record holds the same game with the same rows
    Different, // the record holds a game with this id but other rows
};

// The letters of one recorded game, counted by the press that solved them.
struct GameCounts
{
    QUuid game;
    int textIndex = 0; // -1 for a passage of the player's
    QString passage; // the text's key
    QString passageSet; // the passage file's name; empty for the built-in texts
    PressCounts counts{};
};

// The letters one recorded game solved, from its first position up to the
// first position missing, and the presses each took. A stored letter that
// is not one character reads as '?'.
struct GameLetters
{
    QUuid game;
    std::u32string letters;
    std::vector<int> presses;
};

// A recorded game that the shared server lacks in part: its row, its
// outcome, or guesses up to `lastPosition` (the highest position among
// the guesses handed on with it; -1 for none).
struct UploadGame
{
    qint64 rowId = 0;
    GameStart start;
    QString passage; // the key of the text played
    QString passageText; // that text, when the record holds it
    QString outcome;
    int lastPosition = -1;
    bool betting = false; // a game of the betting game: its letters are bets
};

// One recorded bet of a betting game, as the export writes it.
struct BetRow
{
    QUuid game;
    QString player;
    QDateTime started; // UTC
    int textIndex = 0; // -1 for a passage of the player's
    QString passage; // the text's key
    QString passageSet; // the passage file's name; empty for the built-in texts
    int position = 0; // from 0
    QString letter; // the Greek capital, or a space
    Chips chips{}; // the chips on each symbol of kAlphabet when the bet was placed
    long double share = 0; // the true letter's share, as sharesOf(chips) gives it
    QString ended; // finished, reset or closed; empty while the game is open
};

// A whole betting game as the record holds it, for copying it into another
// record.
struct RecordedBetGame
{
    GameStart start; // its text as played, full stop included, for the built-in texts too
    QString passage; // the key of the text
    QString outcome; // playing, finished, reset or closed
    std::vector<BetRow> bets; // by position
};

// A game that the shared server refused as malformed, kept here.
struct SetAsideGame
{
    QUuid game;
    QString player;
    QDateTime started;
    QString reason;
    bool betting = false; // a betting game, not a guessing game
};

// What waits to be sent to the shared server, oldest first: the guesses,
// and every game they belong to or whose row or outcome the server lacks.
struct UploadBacklog
{
    std::vector<UploadGame> games;
    std::vector<ExportRow> guesses;
    std::vector<BetRow> bets; // game, position, letter and chips set
};

// What the program asks of the record of play. The program holds no
// database code: the SQLite store (store.h) implements this in the record
// module, which the program loads when it first needs the record
// (app/recordmodule.h), and the program works on it through this alone.
// A record and its connection belong to the thread that made it.
class Record
{
public:
    enum class Mode {
        ReadWrite, // creates the file and its folder when missing
        ReadOnly, // for export and statistics: never creates, migrates or writes
    };

    struct Options
    {
        Mode mode = Mode::ReadWrite;
        int busyTimeoutMs = 5000;
        // Every page looked at when the file is opened (PRAGMA quick_check).
        // Only a read-only look that neither writes nor exports, and must
        // not hold up the start, leaves it out: the file's size and page
        // count are checked all the same.
        bool wholeCheck = true;
    };

    Record() = default;
    virtual ~Record() = default;
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;

    // velmora.sqlite in the user's data folder (AppDataLocation).
    static QString defaultPath();

    // The database file.
    virtual const QString &path() const = 0;
    // Waits for another program's lock at most `ms` from now on, if that is
    // shorter than the wait it was given.
    virtual void limitBusyTimeout(int ms) = 0;

    // Opens the file, creating or migrating its schema when writable.
    // On failure the file is left exactly as it was. Opening an open
    // record does nothing.
    virtual Result<> open() = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // Writing; each call is one transaction; on failure, as open().
    // A right guess of `game`, whose row is written with the first one.
    virtual Result<> recordGuess(const GameStart &game, int position, const QString &letter,
                                 int attempts)
            = 0;
    // The outcome of a recorded game; a game that has no row yet is left
    // alone (success).
    virtual Result<> setOutcome(const QUuid &game, Outcome outcome) = 0;


    // A bet of the betting game `game`, whose row is written with the first
    // one; as recordGuess().
    virtual Result<> recordBet(const GameStart &game, int position, const QString &letter,
                               const Chips &chips) = 0;
    // The outcome of a recorded betting game; one without a row is left
    // alone (success).
    virtual Result<> setBetOutcome(const QUuid &game, Outcome outcome) = 0;
    // Every recorded bet, by game start, game and position, handed to `row`
    // one at a time; none in a record from before bets. A row whose chips
    // cannot be read is left out.
    virtual Result<> forEachBet(const std::function<void(const BetRow &)> &row) = 0;
    // Adds the betting games it does not hold yet, with their texts, in one
    // transaction; a game whose id it holds is left as it is. Returns how
    // many were added.
    virtual Result<int> importBetGames(const std::vector<RecordedBetGame> &games) = 0;
    // Reading. Games in the order they started.
    virtual Result<std::vector<GameCounts>> gameCounts() = 0;
    // How many recorded games `player` has played of each text, by its key.
    virtual Result<std::map<QString, std::int64_t>> playCounts(const QString &player) = 0;
    // The texts of the record's games, by their key: each as played, full
    // stop included. A text whose key does not match it is left out.
    virtual Result<std::map<QString, std::u32string>> playedTexts() = 0;
    // Every recorded guess, by game start, game and position, handed to
    // `row` one at a time; on failure, rows before it were handed on.
    virtual Result<> forEachGuess(const std::function<void(const ExportRow &)> &row) = 0;
    // The letters of every game with guesses, in no particular order: one
    // row a game, where forEachGuess takes one a guess.
    virtual Result<std::vector<GameLetters>> gameLetters() = 0;
    // Every game with its text, outcome and guesses, in the order they
    // started, handed to `game` one at a time.
    virtual Result<> forEachGame(const std::function<void(const RecordedGame &)> &game) = 0;

    // Adds the games it does not hold yet, with their texts, in one
    // transaction: on failure nothing of them is written. A game whose id
    // the record holds is left as it is, and its verdict says whether the
    // record's rows are the same; `why` then says what differs.
    virtual Result<std::vector<ImportVerdict>> importGames(const std::vector<RecordedGame> &games,
                                                           std::vector<QString> *why = nullptr)
            = 0;

    // The shared server's part. At most about `maxGuesses` guesses.
    virtual Result<UploadBacklog> uploadBacklog(int maxGuesses, const QSet<QUuid> &leaveOut = {})
            = 0;
    // The server holds everything in the backlog; one transaction.
    virtual Result<> markUploaded(const UploadBacklog &backlog, const QString &login = {}) = 0;
    // How many recorded guesses the server has not confirmed.
    virtual Result<qint64> pendingUploadCount() = 0;
    // Sets the game aside for good: the shared server refused it as
    // malformed, so it is kept here, never offered again, and listed.
    virtual Result<> setAsideUpload(const QUuid &game, const QString &reason) = 0;
    // The games set aside, oldest first.
    virtual Result<std::vector<SetAsideGame>> setAsideUploads() = 0;
};

} // namespace velmora::store
