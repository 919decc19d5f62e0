#pragma once

// Plays letters through the main window's keys, as a player would: for
// each letter some wrong keys, then the right one.
#include "unit1.h"
#include "velmora/alphabet.h"
#include "velmora/texts.h"

#include <QPushButton>

namespace velmora::test {

// How many presses the letter at `position` takes when played by solve().
inline int pressesFor(int position)
{
    return 1 + (position * 7) % 4;
}

// Solves the current letter of the main window's game with `presses`
// presses, the last one right. Returns the letter solved.
inline char32_t solve(ui::TForm1 *form, int presses)
{
    const Game &game = form->game();
    const char32_t letter
            = fullText(game.textIndex()).at(static_cast<std::size_t>(game.position()));
    int wrong = presses - 1;
    for (std::size_t i = 0; wrong > 0 && i < kAlphabetSize; ++i) {
        if (kAlphabet[i].letter == letter || !form->key(i)->isEnabled())
            continue;
        form->key(i)->click();
        --wrong;
    }
    form->key(*letterIndex(letter))->click();
    return letter;
}

} // namespace velmora::test
