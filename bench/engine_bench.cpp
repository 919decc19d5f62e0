// Cost of a guess in the engine, beside the floor of the work a right guess
// cannot avoid: 25 base-2 logarithms in extended precision and one
// formatting of a long double.
#include "velmora/game.h"
#include "velmora/numberformat.h"
#include "velmora/texts.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace velmora;

namespace {

RegionalSettings greekLike()
{
    RegionalSettings s;
    s.decimalSeparator = U',';
    return s;
}

// The 5 seconds select text 0. The benchmarks take their letters from fullText(0), so another time
// here could make their right keys wrong ones.
void startGame(Game &game)
{
    game.setRegionalSettings(greekLike());
    (void)game.reset({14, 7, 5}); // text 0
}

// Each letter is solved at its first press, so the press counts never vary as they do in
// BM_RightGuessVariedCounts.
void BM_RightGuess(benchmark::State &state)
{
    Game game;
    startGame(game);
    const std::u32string text = fullText(0);
    int letter = 0;
    for (auto _ : state) {
        if (game.finished()) {
            state.PauseTiming();
            startGame(game);
            // Keep the estimate away from the trivial all-ones case.
            state.ResumeTiming();
        }
        const auto key = *letterIndex(text[static_cast<std::size_t>(game.position())]);
        benchmark::DoNotOptimize(game.pressKey(key));
        benchmark::DoNotOptimize(game.entropyText().data());
        ++letter;
    }
}
BENCHMARK(BM_RightGuess);

// Right guesses late in a game whose letters took varied numbers of
// presses, so the estimate sums over twelve counters. The game is prepared
// untimed; only its last 22 letters are timed.
void BM_RightGuessVariedCounts(benchmark::State &state)
{
    Game game;
    const std::u32string text = fullText(0);
    auto prepare = [&] {
        startGame(game);
        while (game.position() < 100) {
            const char32_t letter = text[static_cast<std::size_t>(game.position())];
            // Gives 0 to 11 wrong presses before the right one, so letters take 1 to 12 presses:
            // position 0 takes 1, position 11 takes 12, position 12 takes 1 again. Over the 100
            // letters, counts 1 to 4 occur nine times and 5 to 12 eight times.
            int wrong = game.position() % 12;
            for (std::size_t k = 0; k < kAlphabetSize && wrong > 0; ++k) {
                // Pressing the right letter here would solve it too early and spoil its count.
                if (kAlphabet[k].letter != letter) {
                    game.pressKey(k);
                    --wrong;
                }
            }
            game.pressKey(*letterIndex(letter));
        }
    };
    prepare();
    for (auto _ : state) {
        if (game.finished()) {
            state.PauseTiming();
            prepare();
            state.ResumeTiming();
        }
        const auto key = *letterIndex(text[static_cast<std::size_t>(game.position())]);
        benchmark::DoNotOptimize(game.pressKey(key));
        benchmark::DoNotOptimize(game.entropyText().data());
    }
}
BENCHMARK(BM_RightGuessVariedCounts);

void BM_WrongGuess(benchmark::State &state)
{
    Game game;
    startGame(game);
    const std::u32string text = fullText(0);
    // The next key to try for the current letter. It only rises until the letter changes, so no
    // wrong key is pressed twice for one letter.
    std::size_t next = 0;
    for (auto _ : state) {
        const char32_t letter = text[static_cast<std::size_t>(game.position())];
        if (next < kAlphabetSize && kAlphabet[next].letter == letter)
            ++next;
        // Comes after the step over the right letter, which can itself reach the end of the
        // alphabet. With the wrong keys used up, the right one is pressed untimed to move on to a
        // new letter.
        if (next >= kAlphabetSize) {
            state.PauseTiming();
            if (game.pressKey(*letterIndex(letter)) == GuessResult::Finished)
                startGame(game);
            next = 0;
            // The position is read again because the guess or a new game has changed it. If the
            // new letter is kAlphabet[0], `next` starts at 1, so the timed press below is still a
            // wrong one.
            if (kAlphabet[next].letter == text[static_cast<std::size_t>(game.position())])
                ++next;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(game.pressKey(next));
        ++next;
    }
}
BENCHMARK(BM_WrongGuess);

void BM_Floor_25Log2lAndOneFormat(benchmark::State &state)
{
    std::vector<long double> shares;
    // The shares add up to 325/126, so the sum is no real entropy; they serve only as 25 nonzero
    // inputs for the logarithm.
    for (int k = 1; k <= 25; ++k)
        shares.push_back(static_cast<long double>(k) / 126.0L);
    char buffer[64];
    for (auto _ : state) {
        long double sum = 0;
        for (long double p : shares)
            sum -= std::log2(p) * p;
        benchmark::DoNotOptimize(sum);
        std::snprintf(buffer, sizeof buffer, "%.15Lg", sum);
        benchmark::DoNotOptimize(buffer);
        // Together with the line above, makes the compiler treat the buffer as read, so that the
        // formatting is not dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Floor_25Log2lAndOneFormat);

// Times the formatting alone, to set against the whole guess.
void BM_FormatEstimate(benchmark::State &state)
{
    const long double value = 1.459147917027244L;
    for (auto _ : state)
        benchmark::DoNotOptimize(formatGeneral(value, U','));
}
BENCHMARK(BM_FormatEstimate);

} // namespace

BENCHMARK_MAIN();
