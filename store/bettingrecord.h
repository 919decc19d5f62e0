#pragma once

#include "record.h"
#include "velmora/charactermodel.h"
#include "velmora/statistics.h"

#include <map>
#include <optional>
#include <vector>

namespace velmora::store {

// The bets of one recorded betting game.
struct BetGame
{
    QString passage; // the text's key
    int textIndex = -1; // -1 for a passage of the player's
    QString passageSet;
    std::vector<long double> bits; // -log2 of the true letter's share, per letter bet on
    std::vector<int> positions;
};

// What the betting figures are made of: every betting game in the order
// they started, and people's presses in the guessing games on the letters
// bet on (the same positions of the same texts), by text.
struct BettingRecord
{
    std::vector<BetGame> games;
    std::map<QString, PressCounts> peopleOnBetLetters;
};

// Reads the betting record; empty for a record without bets.
Result<BettingRecord> readBettingRecord(Record &record);

// One group of betting games: all texts, each built-in text, each passage
// file.
struct BettingRow
{
    QString name;
    std::size_t games = 0;
    std::int64_t letters = 0;
    long double estimate = 0; // -mean log2 share, bits per letter; 0 without letters
    std::optional<Interval> interval; // meanBitsInterval(), as U's
    Bounds people; // people's U and L on the same letters
    std::optional<long double> machine; // the machine's bits per letter on them
};

// The rows of the betting figures; `machine`, when given, holds the
// machine's scores of each text by its key.
std::vector<BettingRow> bettingRows(const BettingRecord &record,
                                    const std::map<QString, std::vector<ScoredSymbol>> *machine
                                    = nullptr);

} // namespace velmora::store
