#pragma once

#include "machinerecord.h"

#include <QSqlError>

#include <vector>

class QSqlDatabase;

namespace velmora::server {

// Every game on the server with at least one guess, its letters in the
// order played: what the machine plays beside the class. A game is known
// by its passage key, else (older rows) by its built-in text's; the server
// keeps no passage set, so games of passages form one group "passages".
// False with *error set when the server did not answer.
bool fetchServerPlayed(QSqlDatabase &database, std::vector<store::PlayedGame> *games,
                       QSqlError *error);

} // namespace velmora::server
