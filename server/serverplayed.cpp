/*
 * Folds the guess rows that fetchServerGuesses hands over one at a time into a list of played
 * games, growing the last entry until a row of another game arrives.
 */
#include "serverplayed.h"

#include "servercounts.h"

namespace velmora::server {

Result<std::vector<store::PlayedGame>> fetchServerPlayed(QSqlDatabase &database, qint64 *unreadable)
{
    std::vector<store::PlayedGame> result;
    const Result<> read = fetchServerGuesses(
            database,
            [&](const GameRecord &game, const GuessRecord &guess) {
                // Only the last entry is compared, so a game's rows must arrive together; split
                // rows would make a second entry.
                if (result.empty() || result.back().game != game.game) {
                    store::PlayedGame added;
                    added.game = game.game;
                    added.textIndex = game.textIndex;
                    added.passage = game.passage.isEmpty() && game.textIndex >= 0
                                            ? store::builtInTextKey(game.textIndex)
                                            : game.passage;
                    if (game.textIndex < 0)
                        added.passageSet = QStringLiteral("passages");
                    result.push_back(std::move(added));
                }
                // With positions 0, 1, 3, 4, the size stays 2 after the second row, so 3 and 4 are
                // both dropped.
                store::PlayedGame &current = result.back();
                // Positions come in order; a gap ends what the machine can
                // follow.
                if (guess.position < 0
                    || static_cast<std::size_t>(guess.position) != current.letters.size())
                    return;
                const QList<uint> code = guess.letter.toUcs4();
                // Anything but exactly one code point becomes '?', so letters and presses stay
                // equally long.
                current.letters += code.size() == 1 ? static_cast<char32_t>(code[0]) : U'?';
                current.presses.push_back(guess.attempts);
            },
            unreadable);
    if (!read)
        return read.error();
    return result;
}

} // namespace velmora::server
