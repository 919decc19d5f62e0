#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <vector>

namespace velmora::server {

// A game as recorded on the player's machine.
struct GameRecord
{
    QUuid game;
    QString player;
    QDateTime started; // UTC
    int textIndex = 0; // -1: not known
    QString passage; // the key of the text played; empty: not known
    // A passage's whole text (its full stop included), which the server
    // keeps to check the game's letters; empty for a built-in text.
    QString passageText;
    bool betting = false; // a game of the betting game: it has bets, no guesses
};

// How a game ended: "finished", "reset" or "closed".
struct GameEndRecord
{
    QUuid game;
    QString outcome;
};

// One right guess: the letter at this position (from 0) of the game's text
// took this many presses (1 to 25).
struct GuessRecord
{
    QUuid game;
    int position = 0;
    QString letter;
    int attempts = 1;
};

// One bet of a betting game: the chips on each of the 25 symbols, in the
// alphabet's order, before the letter at this position (from 0) was shown.
struct BetRecord
{
    QUuid game;
    int position = 0;
    QString letter;
    std::array<int, 25> chips{};
};

// What one upload sends in one transaction. Every game that a guess or an
// end refers to is among the games, so that a batch stands on its own even
// on a server that has lost earlier ones.
struct UploadBatch
{
    std::vector<GameRecord> games;
    std::vector<GameEndRecord> ends;
    std::vector<GuessRecord> guesses;
    std::vector<BetRecord> bets;

    bool isEmpty() const
    {
        return games.empty() && ends.empty() && guesses.empty() && bets.empty();
    }
};

// A game of a batch that the server did not take, and why: "malformed"
// (a row breaks the tables' rules or cannot be sent), "another login's game"
// or "conflict" (the server holds a row of it with other values). Nothing
// else of the batch is held back by it.
struct RefusedGame
{
    QUuid game;
    QString problem;
};

} // namespace velmora::server
