#pragma once

#include "record.h"
#include "storemaker.h"
#include "velmora/bettinggame.h"
#include "velmora/gameevents.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora::store {

class RecordThread;

// Keeps the record of the games played in one window: connect the window's
// signals to the slots. The store lives on a thread of its own (see
// RecordThread): a right guess is handed to it and committed there, in its
// own transaction, right after the click, so that the click never waits
// for the disk or for another program's lock. The store is opened with the
// first thing to record, or earlier through open(), so that start-up does
// not wait for it.
//
// A game gets its row with its first solved letter; it starts (its UUID,
// start time and text) with gameStarted(). The game made with the recorder
// is taken over by the first gameStarted(), which only names its text.
//
// What cannot be written for now (another program holds the lock past the
// busy timeout, the disk is full or failing, the file cannot be written)
// stays queued in order and is tried again with growing waits; the player
// is told once, through `reportError` on the thread that made the
// recorder, and once more when everything waiting has been written
// ("Recording again; N letters caught up"). A file that is not a record of
// this program, a damaged one or a newer one is reported once, and
// recording stops for the rest of the run while play goes on; what was
// committed before stays in the file.
//
// Destroying the recorder runs no event loop and shows nothing: it waits
// up to the closing wait for what was handed over, then tells standard
// error (or the close reporter) how many solved letters could not be
// written, and where.
class Recorder : public QObject
{
    Q_OBJECT
public:
    // The record is the file at `path`, made by `makeStore` when it is first
    // needed, on the record's thread. When it cannot be made at all,
    // recording stops as for a file that is not a record.
    Recorder(StoreMaker makeStore, QString path, QString player,
             std::function<void(const QString &)> reportError, QObject *parent = nullptr);
    // The longest a guess waits for its commit while the windows are busy.
    static constexpr std::chrono::milliseconds kLongestDelay{20};
    // A file that cannot be written for this long is told to the player; a
    // shorter hold-up (another program's commit, two programs creating one
    // record at once, which SQLite answers with "busy" at once rather than
    // wait) is tried again without a word.
    static constexpr std::chrono::milliseconds kTellWaitingAfter{1000};

    // How long closing waits for letters that cannot be written yet.
    static constexpr std::chrono::milliseconds kClosingWait{10000};

    // Waits up to the closing wait until everything handed over is in the
    // file; what is left, or a failure not yet told, goes to the close
    // reporter.
    ~Recorder() override;

    void setClosingWait(std::chrono::milliseconds wait) { m_closingWait = wait; }
    // Where closing tells what it could not write: standard error unless set.
    void setCloseReporter(std::function<void(const QString &)> reporter)
    {
        m_reportAtClose = std::move(reporter);
    }

    // The clock that dates a game's start; the system's UTC clock unless set.
    void setClock(std::function<QDateTime()> clock);

    // The name of the passage file whose passages are played, recorded with
    // every game that plays one of them.
    void setPassageSet(const QString &name) { m_passageSet = name; }

    // False once recording has stopped for good.
    bool isRecording() const { return !m_shared->failed; }
    // True while letters wait for the file to be usable again.
    bool isWaiting() const { return m_shared->waiting; }
    // How many tries of a write have failed and wait to be tried again, so
    // far: for the tests, to tell that the record kept trying.
    int triesFailed() const { return m_shared->triesFailed; }
    const QString &player() const { return m_player; }
    // The game being played now.
    const GameStart &currentGame() const { return *m_game; }

    // How many guesses and game ends have been handed to the record so far.
    std::uint64_t handedOver() const { return m_handedOver; }
    // How many games have had their first letter handed to the record, and
    // so have a row once it is written.
    std::uint64_t gamesHandedOver() const { return m_gamesHandedOver; }

    // Waits until everything handed to the record so far is committed, has
    // failed, or waits to be tried again; a failure is reported before it
    // returns. True when everything is committed.
    bool flush();
    // Runs `work` on the open store, after everything handed to the record
    // so far, and waits for it. Returns false, without running it, when the
    // store cannot be used or what was handed over before waits to be
    // tried again.
    bool withStore(const std::function<void(Record &)> &work);
    // How often the player has played each text, by its key.
    using PlayCounts = std::map<QString, std::int64_t>;
    // Reads the play counts, counting every game handed over so far, and
    // gives them to `then` on the recorder's thread, unless `context` is
    // gone by then; nullopt when the record cannot be read. Never waits.
    // Before the record's thread has anything to do (at start-up) they are
    // read through a read-only look on a thread of its own, which waits for
    // another program's lock a second at most, and the record's opening,
    // with its whole check, waits for the first letter.
    void readPlayCounts(QObject *context,
                        std::function<void(const std::optional<PlayCounts> &)> then);
    // The result of a read on the record's thread, run afterwards on the
    // recorder's thread.
    using ReadResult = std::function<void()>;
    // Runs `read` on the record's thread after everything handed to it so
    // far, at once, with the open store or with null when recording has
    // failed, and then what it returns on the recorder's thread, unless
    // `context` is gone by then.
    void read(QObject *context, std::function<ReadResult(Record *)> read);

public slots:
    // Opens the store now and waits; a failure is reported as during play.
    void open();
    // A game begins on `game.text`: the one before it, unless it ended,
    // ends as reset.
    void gameStarted(const velmora::NewGame &game);
    // A right guess of the current game.
    void letterSolved(const velmora::SolvedLetter &letter);
    // A right guess as stored: the letter (a Greek capital or a space) at
    // `position` (from 0) of the current game's text took `attempts`
    // presses.
    void recordGuess(int position, const QString &letter, int attempts);
    // A bet of the current game, which is then a betting game: its row and
    // its bets go to the betting game's tables, and so does its outcome.
    void betPlaced(const velmora::PlacedBet &bet);
    // The letter before the closing full stop was solved.
    void gameFinished();
    // The window was closed.
    void gameClosed();

signals:
    // A guess or a bet was committed to the file.
    void guessRecorded();

private:
    // What runs on the record's thread keeps to these.
    struct Shared
    {
        std::atomic<bool> failed = false; // for good
        std::atomic<bool> waiting = false; // for the file to be usable again
        std::atomic<int> triesFailed = 0; // writes that wait to be tried again
        std::mutex mutex;
        QString message; // the first failure's, under the mutex
        QString waitMessage; // why the letters wait, under the mutex
        int caughtUp = 0; // letters written since they began to wait
        // On the record's thread only: when the first failed try of this
        // wait began, and whether the player has been told of it.
        std::chrono::steady_clock::time_point waitingSince;
        bool toldWaiting = false;
    };

    RecordThread &recordThread();
    // Hands over a write of `letters` solved letters; `write` gives the
    // store's failure when it failed.
    void post(int letters, std::function<Result<>(Record &)> write);
    // On the record's thread: the store is open, or the failure is noted.
    static bool usable(Shared &shared, Record &store);
    static void noteFailure(Shared &shared, Record &store, const Error &error);
    // On the record's thread, after a write failed with `error`: true when
    // it is done with (recording stopped), false to try it again later.
    // `began` is when the failed try started.
    bool settle(Shared &shared, Record &store, const Error &error,
                std::chrono::steady_clock::time_point began);
    // On the record's thread, after a write of `letters`: when letters
    // waited and none wait any more, the player is told.
    void noteCaughtUp(Shared &shared, RecordThread &thread, int letters);
    void reportFailure();
    void reportWaiting();
    void reportCaughtUp(int letters);
    void endGame(Outcome outcome);
    void startGame();

    QString m_player;
    std::function<void(const QString &)> m_reportError;
    std::function<QDateTime()> m_clock;
    // Shared with the jobs in flight: a new game gets a new one.
    std::shared_ptr<GameStart> m_game;
    bool m_gameHasRow = false;
    bool m_gameNamed = false; // its text given by gameStarted()
    bool m_gameEnded = false;
    bool m_gameBets = false; // the current game is a betting game
    bool m_reported = false;
    std::uint64_t m_handedOver = 0;
    std::uint64_t m_gamesHandedOver = 0;
    QString m_passageSet;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    StoreMaker m_makeStore;
    std::unique_ptr<RecordThread> m_thread;
    std::thread m_look; // the read-only look at the start, joined when done
    QTimer m_startLater;
    QMetaObject::Connection m_onIdle;
    QString m_path;
    bool m_waitReported = false;
    std::chrono::milliseconds m_closingWait = kClosingWait;
    std::function<void(const QString &)> m_reportAtClose;
};

} // namespace velmora::store
