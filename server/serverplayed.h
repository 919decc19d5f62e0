#pragma once

#include "playedgames.h"
#include "serverresult.h"

#include <vector>

class QSqlDatabase;

namespace velmora::server {

// Every game on the server with at least one guess, its letters in the
// order played: what the machine plays beside the class. A game is known
// by its passage key, else (older rows) by its built-in text's; the server
// keeps no passage set, so games of passages form one group "passages".
// Fails as fetchServerCounts does when the server did not answer.
Result<std::vector<store::PlayedGame>> fetchServerPlayed(QSqlDatabase &database,
                                                         qint64 *unreadable = nullptr);

} // namespace velmora::server
