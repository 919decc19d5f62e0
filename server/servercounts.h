#pragma once

#include "machinerecord.h"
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
// the games' start then position. Fails as fetchServerCounts does.
Result<>
fetchServerGuesses(QSqlDatabase &database,
                   const std::function<void(const GameRecord &, const GuessRecord &)> &row);

} // namespace velmora::server

Q_DECLARE_METATYPE(velmora::server::ServerCounts)
