#pragma once

#include "store.h"

#include <QObject>

#include <functional>
#include <memory>

namespace velmora::store {

// Keeps the record of the games played in one window: connect the window's
// signals to the slots. The store is opened at the first right guess, or
// earlier through open(), so that start-up does not wait for it.
//
// A game gets its row with its first solved letter; it starts (its UUID and
// start time) at the reset before it. The first failure is reported once,
// through `reportError`, and recording stops for the rest of the run while
// play goes on; what was committed before stays in the file.
class Recorder : public QObject
{
    Q_OBJECT
public:
    Recorder(std::unique_ptr<Store> store, QString player,
             std::function<void(const QString &)> reportError, QObject *parent = nullptr);
    ~Recorder() override;

    // The clock that dates a game's start; the system's UTC clock unless set.
    void setClock(std::function<QDateTime()> clock);

    // The open store, or null once recording has failed.
    Store *store();
    bool isRecording() const { return !m_failed; }
    const QString &player() const { return m_player; }
    // The game being played now.
    const GameStart &currentGame() const { return m_game; }

public slots:
    // Opens the store now; a failure is reported as during play.
    void open();
    // A right guess: the letter at `position` (from 0) of text `textIndex`
    // took `attempts` presses.
    void letterSolved(int textIndex, int position, const QString &letter, int attempts);
    // The letter before the closing full stop was solved.
    void gameFinished();
    // RESET or "play again": the game ends, a new one starts.
    void gameReset();
    // The window was closed.
    void gameClosed();

signals:
    // A guess was committed to the file.
    void guessRecorded();

private:
    void endGame(Outcome outcome);
    void startGame();
    void failed();

    std::unique_ptr<Store> m_store;
    QString m_player;
    std::function<void(const QString &)> m_reportError;
    std::function<QDateTime()> m_clock;
    GameStart m_game;
    bool m_gameHasRow = false;
    bool m_gameEnded = false;
    bool m_failed = false;
};

} // namespace velmora::store
