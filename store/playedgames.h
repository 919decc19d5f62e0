#pragma once

#include "record.h"

#include <QString>
#include <QUuid>

#include <string>
#include <vector>

namespace velmora::store {

// One recorded game with its letters in the order played.
struct PlayedGame
{
    QUuid game;
    int textIndex = 0; // -1 for a passage
    QString passage; // the text's key
    QString passageSet; // empty for the built-in texts
    std::u32string letters; // the letters solved, from position 0
    std::vector<int> presses; // per position
};

// Every recorded game with at least one letter, in the record's order.
Result<std::vector<PlayedGame>> playedGames(Record &record);

} // namespace velmora::store
