#include "recorder.h"

namespace velmora::store {

Recorder::Recorder(std::unique_ptr<Store> store, QString player,
                   std::function<void(const QString &)> reportError, QObject *parent)
    : QObject(parent),
      m_store(std::move(store)),
      m_player(std::move(player)),
      m_reportError(std::move(reportError)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    startGame();
}

Recorder::~Recorder() = default;

void Recorder::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    m_game.started = m_clock();
}

Store *Recorder::store()
{
    if (m_failed)
        return nullptr;
    if (!m_store->open()) {
        failed();
        return nullptr;
    }
    return m_store.get();
}

void Recorder::open()
{
    store();
}

void Recorder::letterSolved(int textIndex, int position, const QString &letter, int attempts)
{
    Store *s = store();
    if (!s)
        return;
    m_game.textIndex = textIndex;
    if (!s->recordGuess(m_game, position, letter, attempts)) {
        failed();
        return;
    }
    m_gameHasRow = true;
    emit guessRecorded();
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
    if (!m_gameHasRow || m_failed)
        return;
    if (!m_store->setOutcome(m_game.id, outcome))
        failed();
}

void Recorder::startGame()
{
    m_game = GameStart{};
    m_game.player = m_player;
    m_game.started = m_clock();
    m_gameHasRow = false;
    m_gameEnded = false;
}

void Recorder::failed()
{
    if (m_failed)
        return;
    m_failed = true;
    const QString message = m_store->errorMessage();
    m_store->close();
    if (m_reportError)
        m_reportError(QStringLiteral("The game is not being recorded: %1. Play goes on without "
                                     "recording, and the file is left as it was")
                              .arg(message));
}

} // namespace velmora::store
