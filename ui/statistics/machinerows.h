#pragma once

#include "figuretext.h"
#include "velmora/machinegame.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora::store {
struct PlayedGame;
} // namespace velmora::store

namespace velmora::machine {
class ModelTrainer;
struct ScoredGame;
} // namespace velmora::machine

namespace velmora::ui {

// The machine's figures as the statistics window shows them, computed and
// written out off the windows' thread, in two stages: first the rows of
// the record's groups (all games, texts 0 to 2, then each passage set),
// with the games scored for the second; then the rows by the number of
// letters known before the guess, whose many bootstraps take longer, with
// the points of their chart and the top of its axis.
struct MachineRows
{
    // The rows' figures, one a column.
    std::vector<std::vector<FigureText>> rows;
    std::vector<QString> setNames; // the passage sets' rows, in order
    bool byContext = false; // the second stage
    std::array<QList<QPointF>, 4> contextPoints; // people's U, L, the machine's U, L
    double contextTop = 0;
    PressCounts allCounts{};
    std::int64_t trainingLetters = 0; // of the model that scored them
    // What the second stage reads.
    std::shared_ptr<const std::vector<store::PlayedGame>> games;
    std::shared_ptr<const std::vector<machine::ScoredGame>> machine;

    // The first stage: the record's games played by the model for their
    // texts (`texts`: those known whole), grouped and resampled.
    static MachineRows ofRecord(machine::ModelTrainer &trainer,
                                std::shared_ptr<const std::vector<store::PlayedGame>> games,
                                const std::map<QString, std::u32string> &texts, char32_t separator,
                                const std::function<void(double)> &progress);
    // The second stage, from the first's games.
    static MachineRows byLettersKnown(const std::vector<store::PlayedGame> &games,
                                      const std::vector<machine::ScoredGame> &machine,
                                      char32_t separator);

    // A group's row: letters, U, L, U's interval, bits per letter and their
    // interval; `why` is the tooltip of a missing interval.
    static std::vector<FigureText> groupRow(const MachineFigures &figures, const QString &why,
                                            char32_t separator);
};

// This game as the machine plays it, by the model for its text.
struct MachineGameRow
{
    std::vector<FigureText> row;
    MachineFigures figures;
    std::vector<Bounds> series; // the bounds after each letter
    QString versus; // after a finished game: the player against the machine

    static MachineGameRow of(machine::ModelTrainer &trainer, const std::vector<int> &presses,
                             const std::u32string &text, bool finished, char32_t separator);
};

} // namespace velmora::ui
