/*
 * Turns the events of a window's game into write jobs for the record's thread, and what becomes of
 * them into reports on the recorder's own thread. A slot hands post() a job holding the current
 * GameStart; the job opens the store, writes, and ends in noteCaughtUp() or settle(), which parts
 * failures worth another try from those that stop recording. Results return as queued calls, so
 * the jobs share just the Shared block with the recorder: atomics for flags, a mutex for messages.
 * Reads take the same queue, except an early look at the play counts.
 */
#include "recorder.h"
#include "recordthread.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QPointer>

#include <cstdio>

namespace velmora::store {

namespace {

void printToStandardError(const QString &line)
{
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

Recorder::Recorder(StoreMaker makeStore, QString path, QString player,
                   std::function<void(const QString &)> reportError, QObject *parent)
    : QObject(parent),
      m_player(std::move(player)),
      m_reportError(std::move(reportError)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); }),
      m_makeStore(std::move(makeStore)),
      m_path(std::move(path)),
      m_reportAtClose(printToStandardError)
{
    // Reads m_player and m_clock, so it comes after the initialisers. From here on m_game points
    // to a game, which setClock() and currentGame() rely on.
    startGame();
}

Recorder::~Recorder()
{
    // Nothing from here on may run an event loop or start the thread: no
    // box, and the idle hook and the timer go first.
    QObject::disconnect(m_onIdle);
    m_startLater.stop();
    // The look posts its answer to this object, so it has to end while the object still exists;
    // destroying a std::thread that was not joined would also end the program.
    if (m_look.joinable())
        m_look.join();
    int unwritten = 0;
    if (m_thread) {
        m_thread->stop(m_closingWait);
        unwritten = m_thread->unwritten();
    }
    const QString file = QDir::toNativeSeparators(m_path);
    if (unwritten > 0) {
        QString why;
        {
            const std::lock_guard lock(m_shared->mutex);
            why = m_shared->waitMessage;
        }
        // The file and the reason go in with one arg() call, so a "%3" within the file name is not
        // taken for the place of the reason.
        m_reportAtClose(QStringLiteral("velmora: %1 solved letters could not be written to %2 "
                                       "and are lost: %3")
                                .arg(unwritten)
                                .arg(file, why));
    } else if (m_shared->failed && !m_reported) {
        // The failure happened but its queued reportFailure() has not run, and will not once the
        // object is gone, so it is told here.
        QString why;
        {
            const std::lock_guard lock(m_shared->mutex);
            why = m_shared->message;
        }
        m_reportAtClose(QStringLiteral("velmora: the game was not recorded: %1").arg(why));
    }
}

// Also dates anew the game that is already current. It does so in a copy, because jobs in flight
// may be reading the old GameStart on the record's thread; those keep the old start time.
void Recorder::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    auto game = std::make_shared<GameStart>(*m_game);
    game->started = m_clock();
    m_game = std::move(game);
}

// A failure that may pass gives false and leaves no trace, so a later job can try again. A lasting
// one is noted but not told here: withStore() and read() call reportFailure() afterwards on the
// recorder's thread.
bool Recorder::usable(Shared &shared, Record &store)
{
    if (shared.failed)
        return false;
    if (auto opened = store.open(); !opened) {
        if (!mayPass(opened.failure()))
            noteFailure(shared, store, opened.error());
        return false;
    }
    return true;
}

// The message is stored before the flag is set, so that whoever sees `failed` finds the reason
// already there.
void Recorder::noteFailure(Shared &shared, Record &store, const Error &error)
{
    {
        const std::lock_guard lock(shared.mutex);
        shared.message = error.message;
    }
    shared.failed = true;
    store.close();
}

// The result is the job's answer to the record's thread: true drops the write, false keeps it at
// its place in the queue for another try.
bool Recorder::settle(Shared &shared, Record &store, const Error &error,
                      std::chrono::steady_clock::time_point began)
{
    if (!mayPass(error.kind)) {
        noteFailure(shared, store, error);
        shared.waiting = false; // what waited is not written now
        QMetaObject::invokeMethod(this, &Recorder::reportFailure, Qt::QueuedConnection);
        return true;
    }
    {
        const std::lock_guard lock(shared.mutex);
        shared.waitMessage = error.message;
    }
    // Opened afresh for the next try.
    store.close();
    ++shared.triesFailed;
    // The first failure of a wait alone sets the start, and to the time the try began, so the time
    // spent blocked counts. A try that used up the default 5000 ms busy timeout is past the 1000
    // ms limit at once and is told right away; a write refused within 10 ms is told by a later
    // try, if the wait lasts that long.
    if (!shared.waiting.exchange(true))
        shared.waitingSince = began;
    if (!shared.toldWaiting
        && std::chrono::steady_clock::now() - shared.waitingSince >= kTellWaitingAfter) {
        shared.toldWaiting = true;
        QMetaObject::invokeMethod(this, &Recorder::reportWaiting, Qt::QueuedConnection);
    }
    return false;
}

// Called on the recorder's thread. The count goes up with each write accepted, game ends included,
// whether or not it is committed later.
void Recorder::post(int letters, std::function<Result<>(Record &)> write)
{
    if (m_shared->failed)
        return;
    ++m_handedOver;
    RecordThread &thread = recordThread();
    // The recorder outlives its thread's jobs: its destructor ends the
    // thread.
    thread.post(
            [this, &thread, letters, shared = m_shared, write = std::move(write)](Record &store) {
                // Jobs queued before the failure still get their turn; answering true empties the
                // queue without touching the file.
                if (shared->failed)
                    return true; // recording has stopped
                const auto began = std::chrono::steady_clock::now();
                // Opened for each job, because settle() closes the store after a failed try. On a
                // store still open this does nothing.
                auto written = store.open();
                if (written)
                    written = write(store);
                if (!written)
                    return settle(*shared, store, written.error(), began);
                noteCaughtUp(*shared, thread, letters);
                return true;
            },
            letters);
}

// Adds up the letters written since the wait began and tells the total when the queue is empty.
// With three letters waiting, the sum goes 1, 2, 3, and the third job reports 3. Letters solved
// while the queue is being worked off count too; game ends and reads pass 0, yet can be the job
// that finds the queue empty.
void Recorder::noteCaughtUp(Shared &shared, RecordThread &thread, int letters)
{
    if (!shared.waiting)
        return;
    // Told once everything that waited is written.
    const bool drained = thread.queued() == 0;
    int written = 0;
    {
        const std::lock_guard lock(shared.mutex);
        written = shared.caughtUp += letters;
        if (drained)
            shared.caughtUp = 0;
    }
    if (drained)
        shared.toldWaiting = false;
    // The exchange lets one job alone end the wait, so the total is reported once.
    if (drained && shared.waiting.exchange(false))
        QMetaObject::invokeMethod(
                this, [this, written] { reportCaughtUp(written); }, Qt::QueuedConnection);
}

RecordThread &Recorder::recordThread()
{
    // Started with the first thing to record or read, not at start-up.
    if (!m_thread) {
        // The store is made by the first function on the record's thread, so copies of the maker
        // and the path go along rather than references to members.
        m_thread = std::make_unique<RecordThread>(
                [make = m_makeStore, path = m_path](QString *whyNot) {
                    return make ? make(path, Record::Options{}, whyNot) : nullptr;
                },
                // On the record's thread: recording stops for good.
                [this, shared = m_shared](const QString &whyNot) {
                    {
                        const std::lock_guard lock(shared->mutex);
                        shared->message = whyNot;
                    }
                    shared->failed = true;
                    QMetaObject::invokeMethod(
                            this, [this] { reportFailure(); }, Qt::QueuedConnection);
                });
        // What the windows hand over is committed once they have answered
        // the click and wait for the next event; or, when events keep them
        // busy, after kLongestDelay.
        m_startLater.setSingleShot(true);
        m_startLater.setInterval(kLongestDelay);
        connect(&m_startLater, &QTimer::timeout, this, [this] { m_thread->start(); });
        // This fires each time the event loop is about to wait, so start() has to bear being
        // called again on a thread already running.
        if (auto *dispatcher = QAbstractEventDispatcher::instance(QObject::thread()))
            m_onIdle = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                               [this] { m_thread->start(); });
    }
    // A running timer is not restarted, which would push the start back with every letter: for
    // letters at 0 and 15 ms the limit stays at 20 ms rather than moving to 35.
    if (!m_startLater.isActive())
        m_startLater.start();
    return *m_thread;
}

void Recorder::reportFailure()
{
    // Reached both through queued calls and directly from flush(), withStore() and read();
    // m_reported lets the first one tell the player and silences the rest.
    if (m_reported || !m_shared->failed)
        return;
    m_reported = true;
    QString message;
    {
        // Copied under the lock and reported after it is released, so the reporter may take its
        // time or call back into the recorder without blocking the record's thread.
        const std::lock_guard lock(m_shared->mutex);
        message = m_shared->message;
    }
    if (m_reportError)
        m_reportError(QStringLiteral("The game is not being recorded: %1. Play goes on without "
                                     "recording, and the file is left as it was")
                              .arg(message));
}

void Recorder::reportWaiting()
{
    // Once for the whole wait; nothing when it is over already.
    if (m_waitReported || !m_shared->waiting || m_shared->failed)
        return;
    m_waitReported = true;
    QString message;
    {
        // Each failed try on the record's thread overwrites this text, so it is read under the
        // lock and gives the latest reason.
        const std::lock_guard lock(m_shared->mutex);
        message = m_shared->waitMessage;
    }
    if (m_reportError)
        m_reportError(QStringLiteral("The solved letters cannot be recorded just now: %1. Play "
                                     "goes on; they are kept, and written as soon as the file "
                                     "can be used again")
                              .arg(message));
}

void Recorder::reportCaughtUp(int letters)
{
    // A wait too short to be told of ends without a word as well.
    if (!m_waitReported)
        return;
    m_waitReported = false;
    if (m_reportError)
        m_reportError(QStringLiteral("Recording again; %1 letters caught up in %2")
                              .arg(letters)
                              .arg(QDir::toNativeSeparators(m_path)));
}

// With no thread yet there is nothing to wait for, and the answer is true unless recording has
// failed.
bool Recorder::flush()
{
    bool done = true;
    if (m_thread)
        done = m_thread->wait();
    // Called directly, since the queued report cannot run before control returns to the event
    // loop.
    reportFailure();
    return done && !m_shared->failed;
}

bool Recorder::withStore(const std::function<void(Record &)> &work)
{
    bool ran = false;
    if (!m_shared->failed) {
        RecordThread &thread = recordThread();
        // The job uses `ran`, `work` and `thread` by reference, which holds because runNow() waits
        // for it; a job that could outlive this call would need copies.
        thread.runNow([&, shared = m_shared](Record &store) {
            if (usable(*shared, store)) {
                work(store);
                ran = true;
                noteCaughtUp(*shared, thread, 0);
            }
            return true;
        });
    }
    reportFailure();
    return ran;
}

void Recorder::readPlayCounts(QObject *context,
                              std::function<void(const std::optional<PlayCounts> &)> then)
{
    // The start waits no longer than this for another program's lock; the
    // texts are then chosen as for a new player.
    constexpr int kLookTimeoutMs = 1000;
    // Every path answers through this queued call, even the one for an empty path, so `then` does
    // not run before readPlayCounts() returns. The context is checked on the recorder's thread.
    const auto give
            = [this, context = QPointer<QObject>(context), then](std::optional<PlayCounts> played) {
                  QMetaObject::invokeMethod(
                          this,
                          [context, then, played = std::move(played)] {
                              if (context)
                                  then(played);
                          },
                          Qt::QueuedConnection);
              };
    if (m_path.isEmpty()) {
        give(std::nullopt);
        return;
    }
    if (m_thread) {
        // Once the thread exists, letters may still be queued that a separate look at the file
        // would miss; going through read() places the count behind them.
        read(context, [player = m_player, then](Record *record) -> ReadResult {
            std::optional<PlayCounts> played;
            if (record) {
                if (auto counts = record->playCounts(player))
                    played = std::move(*counts);
            }
            return [then, played = std::move(played)] {
                then(played);
            };
        });
        return;
    }
    // A look asked for before is done: it gave its counts before this
    // could be asked.
    if (m_look.joinable())
        m_look.join();
    // Works on copies of the maker, path and player, and touches the recorder just to queue the
    // answer. A failure here gives nullopt and does not stop recording.
    m_look = std::thread([make = m_makeStore, path = m_path, player = m_player, give] {
        std::optional<PlayCounts> played;
        QString whyNot;
        if (const std::unique_ptr<Record> look
            = make ? make(path, {Record::Mode::ReadOnly, kLookTimeoutMs, false}, &whyNot)
                   : nullptr) {
            if (auto counts = look->playCounts(player))
                played = std::move(*counts);
        }
        give(std::move(played));
    });
}

void Recorder::read(QObject *context, std::function<ReadResult(Record *)> read)
{
    RecordThread &thread = recordThread();
    thread.post([this, &thread, shared = m_shared, read = std::move(read),
                 context = QPointer<QObject>(context)](Record &store) {
        const bool open = usable(*shared, store);
        if (open)
            noteCaughtUp(*shared, thread, 0);
        // Null also stands for a failure that may pass, such as a lock: the reader gets its answer
        // now instead of waiting for the file.
        ReadResult then = read(open ? &store : nullptr);
        // The context is looked at on the recorder's thread only.
        QMetaObject::invokeMethod(
                this,
                [this, context, then = std::move(then)] {
                    reportFailure();
                    if (context && then)
                        then();
                },
                Qt::QueuedConnection);
        // Done in either case, so a read is not queued again the way a failed write is.
        return true;
    });
    // Somebody waits for what it reads.
    m_thread->start();
}

void Recorder::open()
{
    // The work is empty because withStore() itself opens the store and reports a failure.
    withStore([](Record &) {});
}

void Recorder::gameStarted(const NewGame &game)
{
    // The game made with the recorder is the first one: it keeps its UUID
    // and start time and takes the text.
    if (m_gameNamed || m_gameHasRow || m_gameEnded) {
        // Has to come before startGame(), which replaces the id and clears the flags that
        // endGame() reads.
        endGame(Outcome::Reset);
        startGame();
    }
    m_gameNamed = true;
    auto start = std::make_shared<GameStart>(*m_game);
    const std::optional<int> builtIn = game.text.builtInIndex();
    // Built-in text 1 is recorded as index 1 with no text and no set; a passage as -1 with its
    // whole text and the set named at this moment, so setPassageSet() has to be called before the
    // game starts.
    start->textIndex = builtIn.value_or(-1);
    start->text = builtIn ? std::u32string() : game.text.whole();
    start->passageSet = builtIn ? QString() : m_passageSet;
    m_game = std::move(start);
}

void Recorder::letterSolved(const SolvedLetter &letter)
{
    recordGuess(letter.position, QString::fromStdU32String(std::u32string(1, letter.letter)),
                letter.attempts);
}

void Recorder::recordGuess(int position, const QString &letter, int attempts)
{
    if (m_shared->failed)
        return;
    // The job shares ownership of this GameStart, so the letter still goes to its own game if the
    // next one has begun before the write.
    post(1, [this, game = m_game, position, letter, attempts](Record &store) {
        auto recorded = store.recordGuess(*game, position, letter, attempts);
        // This runs on the record's thread; queuing the signal makes it fire on the recorder's.
        if (recorded)
            QMetaObject::invokeMethod(this, &Recorder::guessRecorded, Qt::QueuedConnection);
        return recorded;
    });
    // The flag means that a first letter was handed over, not that the row is committed. A game of
    // three letters therefore adds 1 to the count, not 3.
    if (!m_gameHasRow)
        ++m_gamesHandedOver;
    m_gameHasRow = true;
}

void Recorder::betPlaced(const PlacedBet &bet)
{
    // Set ahead of the check, and kept until the next startGame(), since endGame() chooses the
    // table for the outcome by it.
    m_gameBets = true;
    if (m_shared->failed)
        return;
    post(1, [this, game = m_game, position = bet.position,
             letter = QString::fromStdU32String(std::u32string(1, bet.letter)),
             chips = bet.chips](Record &store) {
        auto recorded = store.recordBet(*game, position, letter, chips);
        if (recorded)
            QMetaObject::invokeMethod(this, &Recorder::guessRecorded, Qt::QueuedConnection);
        return recorded;
    });
    if (!m_gameHasRow)
        ++m_gamesHandedOver;
    m_gameHasRow = true;
}

void Recorder::gameFinished()
{
    endGame(Outcome::Finished);
}

void Recorder::gameClosed()
{
    endGame(Outcome::Closed);
}

void Recorder::endGame(Outcome outcome)
{
    // A finished game stays finished whatever ends the window afterwards.
    if (m_gameEnded)
        return;
    // The first outcome wins: after gameFinished(), neither gameClosed() nor the reset in
    // gameStarted() changes it.
    m_gameEnded = true;
    // A game without a solved letter or a bet has no row, so there is no outcome to store.
    if (!m_gameHasRow)
        return;
    // The id and the kind of game are copied, because startGame() may reset both before the job
    // runs. The queue keeps order, so the row is written before its outcome.
    post(0, [id = m_game->id, outcome, bets = m_gameBets](Record &store) {
        return bets ? store.setBetOutcome(id, outcome) : store.setOutcome(id, outcome);
    });
}

void Recorder::startGame()
{
    // A new object brings a new UUID and leaves the previous game to the jobs that still hold it.
    auto game = std::make_shared<GameStart>();
    game->player = m_player;
    game->started = m_clock();
    m_game = std::move(game);
    m_gameHasRow = false;
    m_gameEnded = false;
    m_gameNamed = false;
    m_gameBets = false;
}

} // namespace velmora::store
