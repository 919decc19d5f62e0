#pragma once

#include "playedgames.h"
#include "serverresult.h"
#include "uploadbatch.h"

#include "velmora/statistics.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <map>
#include <vector>

class QSqlDatabase;

namespace velmora::server {

// The attempt counts of one game on the server.
struct GameCounts
{
    QUuid game;
    QString player;
    int textIndex = 0;
    QString passage; // the key of the text played; empty: not known
    PressCounts counts{};
    std::int32_t letters = 0;
};

// Every game on the server that has at least one guess, with its counts:
// what the statistics of the class are computed from (whole games, so that
// an interval can resample them).
struct ServerCounts
{
    std::vector<GameCounts> games;
    // The same games' letters in the order played, for the machine to play
    // them too: read when the counts changed since the last reading
    // (`playedRead`), since a class's every guess is a large read.
    std::vector<store::PlayedGame> played;
    bool playedRead = false;
    // Rows that the server gave and that could not be read (a text this
    // program does not know, a count that cannot be, a name that no login
    // has): left out of everything and only counted.
    qint64 unreadable = 0;

    qint64 letters() const;
    QStringList players() const;
    PressCounts total() const;
    // Each player's games, by name.
    std::map<QString, std::vector<PressCounts>> gamesByPlayer() const;
};

// Reads the counts of every game, sorted by player then game. Fails when
// the server did not answer: Failure::Lost when the connection is gone,
// else Failure::Server; the message is the driver's, not yet scrubbed of
// the address's secrets (ServerUrl::scrub).
Result<ServerCounts> fetchServerCounts(QSqlDatabase &database);

// Calls `row` for every guess on the server with its game, in the order of
// the games' start then position; rows that cannot be read are skipped and
// counted in *unreadable when given. Fails as fetchServerCounts does.
Result<> fetchServerGuesses(QSqlDatabase &database,
                            const std::function<void(const GameRecord &, const GuessRecord &)> &row,
                            qint64 *unreadable = nullptr);

// Whether a game and a guess read from the server are ones this program can
// use: a known built-in text or a passage, a login's name, a position within
// a text, a letter of the alphabet, 1 to 25 presses.
bool isReadableGame(const QString &player, int textIndex, const QString &passage);
bool isReadableGuess(int position, const QString &letter, int attempts);

// The line that says how many rows were left out, or an empty string.
QString unreadableRowsLine(qint64 unreadable);

} // namespace velmora::server

Q_DECLARE_METATYPE(velmora::server::ServerCounts)
