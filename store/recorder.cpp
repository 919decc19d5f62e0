#include "recorder.h"
#include "recordthread.h"

#include <QAbstractEventDispatcher>
#include <QPointer>

namespace velmora::store {

Recorder::Recorder(std::unique_ptr<Store> store, QString player,
                   std::function<void(const QString &)> reportError, QObject *parent)
    : QObject(parent),
      m_player(std::move(player)),
      m_reportError(std::move(reportError)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); }),
      m_store(std::move(store))
{
    startGame();
}

Recorder::~Recorder()
{
    // Everything handed over is committed before the thread stops, and a
    // failure of the last of it is still told.
    m_thread.reset();
    reportFailure();
}

void Recorder::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    auto game = std::make_shared<GameStart>(*m_game);
    game->started = m_clock();
    m_game = std::move(game);
}

void Recorder::setText(const std::u32string &wholeText, bool builtIn)
{
    auto game = std::make_shared<GameStart>(*m_game);
    game->text = builtIn ? std::u32string() : wholeText;
    game->passageSet = builtIn ? QString() : m_passageSet;
    m_game = std::move(game);
}

bool Recorder::usable(Shared &shared, Store &store)
{
    if (shared.failed)
        return false;
    if (!store.open()) {
        noteFailure(shared, store);
        return false;
    }
    return true;
}

void Recorder::noteFailure(Shared &shared, Store &store)
{
    {
        const std::lock_guard lock(shared.mutex);
        shared.message = store.errorMessage();
    }
    shared.failed = true;
    store.close();
}

void Recorder::post(std::function<void(Store &)> job)
{
    if (m_shared->failed)
        return;
    ++m_handedOver;
    // The recorder outlives its thread's jobs: its destructor waits for them.
    recordThread().post([this, shared = m_shared, job = std::move(job)](Store &store) {
        if (usable(*shared, store))
            job(store);
        if (shared->failed)
            QMetaObject::invokeMethod(this, &Recorder::reportFailure, Qt::QueuedConnection);
    });
}

RecordThread &Recorder::recordThread()
{
    // Started with the first thing to record or read, not at start-up.
    if (!m_thread) {
        m_thread = std::make_unique<RecordThread>(std::move(m_store));
        // What the windows hand over is committed once they have answered
        // the click and wait for the next event; or, when events keep them
        // busy, after kLongestDelay.
        m_startLater.setSingleShot(true);
        m_startLater.setInterval(kLongestDelay);
        connect(&m_startLater, &QTimer::timeout, this, [this] { m_thread->start(); });
        if (auto *dispatcher = QAbstractEventDispatcher::instance(QObject::thread()))
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                    [this] { m_thread->start(); });
    }
    if (!m_startLater.isActive())
        m_startLater.start();
    return *m_thread;
}

void Recorder::reportFailure()
{
    if (m_reported || !m_shared->failed)
        return;
    m_reported = true;
    QString message;
    {
        const std::lock_guard lock(m_shared->mutex);
        message = m_shared->message;
    }
    if (m_reportError)
        m_reportError(QStringLiteral("The game is not being recorded: %1. Play goes on without "
                                     "recording, and the file is left as it was")
                              .arg(message));
}

void Recorder::flush()
{
    if (m_thread)
        m_thread->wait();
    reportFailure();
}

bool Recorder::withStore(const std::function<void(Store &)> &work)
{
    bool ran = false;
    recordThread().post([&, shared = m_shared](Store &store) {
        if (!usable(*shared, store))
            return;
        work(store);
        ran = true;
    });
    flush();
    return ran;
}

void Recorder::read(QObject *context, std::function<ReadResult(Store *)> read)
{
    recordThread().post([this, shared = m_shared, read = std::move(read),
                         context = QPointer<QObject>(context)](Store &store) {
        const bool open = usable(*shared, store);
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
    });
    // Somebody waits for what it reads.
    m_thread->start();
}

void Recorder::open()
{
    withStore([](Store &) {});
}

void Recorder::letterSolved(int textIndex, int position, const QString &letter, int attempts)
{
    if (m_shared->failed)
        return;
    if (m_game->textIndex != textIndex) {
        auto game = std::make_shared<GameStart>(*m_game);
        game->textIndex = textIndex;
        m_game = std::move(game);
    }
    post([this, game = m_game, position, letter, attempts, shared = m_shared](Store &store) {
        if (!store.recordGuess(*game, position, letter, attempts)) {
            noteFailure(*shared, store);
            return;
        }
        QMetaObject::invokeMethod(this, &Recorder::guessRecorded, Qt::QueuedConnection);
    });
    m_gameHasRow = true;
}

void Recorder::gameFinished()
{
    endGame(Outcome::Finished);
}

void Recorder::gameReset()
{
    endGame(Outcome::Reset);
    startGame();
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
    m_gameEnded = true;
    if (!m_gameHasRow)
        return;
    post([id = m_game->id, outcome, shared = m_shared](Store &store) {
        if (!store.setOutcome(id, outcome))
            noteFailure(*shared, store);
    });
}

void Recorder::startGame()
{
    auto game = std::make_shared<GameStart>();
    game->player = m_player;
    game->started = m_clock();
    m_game = std::move(game);
    m_gameHasRow = false;
    m_gameEnded = false;
}

} // namespace velmora::store
