#include "velmora/charactermodel.h"
#include "velmora/contextlength.h"
#include "velmora/groupinterval.h"
#include "velmora/machinegame.h"
#include "velmora/texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

using namespace velmora;

namespace {

constexpr std::size_t kA = 0; // Α
constexpr std::size_t kB = 1; // Β
constexpr std::size_t kSpace = 24;

TrainingText trainingOf(const std::vector<std::u32string> &texts)
{
    TrainingText training;
    for (const std::u32string &text : texts)
        training.addScorable(text);
    return training;
}

// The training text "ΑΒΑ" counts Α twice and Β once; Α is followed by Β
// once, Β by Α once, and "ΑΒ" by Α once. Below the longest context,
// Kneser-Ney counts distinct contexts: Α follows one context (Β), Β one (Α),
// and after Β, Α follows one longer context (ΑΒ).
struct HandWorked
{
    const char *name;
    Smoothing smoothing;
    std::u32string before;
    double a;
    double b;
    double other; // each of the other 23 symbols
};

void PrintTo(const HandWorked &c, std::ostream *os)
{
    *os << c.name;
}

class ModelOnATinyText : public testing::TestWithParam<HandWorked>
{
};

TEST_P(ModelOnATinyText, GivesTheHandWorkedProbabilities)
{
    const HandWorked &c = GetParam();
    const CharacterModel model = CharacterModel::train(trainingOf({U"ΑΒΑ"}), c.smoothing);
    const SymbolProbabilities p = model.probabilities(c.before);
    EXPECT_NEAR(p[kA], c.a, 1e-12);
    EXPECT_NEAR(p[kB], c.b, 1e-12);
    for (std::size_t w = 2; w < p.size(); ++w)
        EXPECT_NEAR(p[w], c.other, 1e-12) << w;
}

// Discounts 0.75 for a count of 1, 1.2 for 2.
// No context: (2 - 1.2)/3 + 0.65/25 and (1 - 0.75)/3 + 0.65/25, the rest
// 1.95/3 * 1/25 = 0.026.
// After Α: distinct contexts give Α and Β (1 - 0.75)/2 + 0.75/25 = 0.155,
// others 0.03; then Α's own count of Β: 0.25 + 0.75 * 0.155 = 0.36625.
// After ΑΒ: after Β the distinct count of Α gives 0.25 + 0.75 * 0.155 =
// 0.36625 for Α, 0.75 * 0.155 for Β, 0.75 * 0.03 for the others; then
// ΑΒ's own count of Α: 0.25 + 0.75 * 0.36625 = 0.5246875.
// After ΒΑ, a context never seen: Α saw no longer context before it, so
// only the distinct counts without context are left.
// PPM, no context: (2*2 - 1)/6, (2*1 - 1)/6, escape 2/6 over 23 symbols.
// PPM after Α: Β (2 - 1)/2, escape 1/2; then without Β, Α (4 - 1)/4 of
// that, escape 1/4 of it over the 23 left.
INSTANTIATE_TEST_SUITE_P(KneserNeyAndPpm, ModelOnATinyText,
                         testing::Values(HandWorked{"kn_no_context", Smoothing::KneserNey, U"",
                                                    0.8 / 3 + 0.026, 0.25 / 3 + 0.026, 0.026},
                                         HandWorked{"kn_after_alpha", Smoothing::KneserNey, U"Α",
                                                    0.11625, 0.36625, 0.0225},
                                         HandWorked{"kn_after_alpha_beta", Smoothing::KneserNey,
                                                    U"ΑΒ", 0.5246875, 0.0871875, 0.016875},
                                         HandWorked{"kn_after_unseen_context", Smoothing::KneserNey,
                                                    U"ΒΑ", 0.155, 0.155, 0.03},
                                         HandWorked{"ppm_no_context", Smoothing::PpmExclusion, U"",
                                                    0.5, 1.0 / 6, 1.0 / 3 / 23},
                                         HandWorked{"ppm_after_alpha", Smoothing::PpmExclusion,
                                                    U"Α", 0.375, 0.5, 0.125 / 23}),
                         [](const testing::TestParamInfo<HandWorked> &info) {
                             return std::string(info.param.name);
                         });

std::u32string randomText(Xoshiro256 &random, std::size_t length)
{
    std::u32string text;
    for (std::size_t i = 0; i < length; ++i)
        text += kAlphabet[random.below(kAlphabetSize)].letter;
    return text;
}

TEST(CharacterModel, ProbabilitiesOfAllSymbolsSumToOneAtRandomContexts)
{
    TrainingText training;
    for (int t = 0; t < kTextCount; ++t)
        training.addScorable(fullText(t));
    for (Smoothing smoothing : {Smoothing::KneserNey, Smoothing::PpmExclusion}) {
        const CharacterModel model = CharacterModel::train(training, smoothing);
        Xoshiro256 random(7);
        for (int i = 0; i < 300; ++i) {
            // Random contexts, and contexts taken from the texts themselves.
            std::u32string before = randomText(random, random.below(9));
            if (i % 2 == 1) {
                const std::u32string text = fullText(static_cast<int>(random.below(3)));
                const std::size_t end = random.below(static_cast<std::uint32_t>(text.size() - 1));
                before = text.substr(end > 8 ? end - 8 : 0, end > 8 ? 8 : end);
            }
            const SymbolProbabilities p = model.probabilities(before);
            EXPECT_NEAR(std::accumulate(p.begin(), p.end(), 0.0), 1.0, 1e-12);
            for (double share : p)
                EXPECT_GT(share, 0.0);
        }
    }
}

TEST(CharacterModel, UntrainedGivesEverySymbolOneIn25)
{
    const CharacterModel model;
    const auto scored = model.score(U"ΑΒ Γ");
    ASSERT_EQ(scored.size(), 4u);
    // Ties in alphabet order: Α first, Β second, the space last.
    EXPECT_EQ(scored[0].rank, 1);
    EXPECT_EQ(scored[1].rank, 2);
    EXPECT_EQ(scored[2].rank, 25);
    EXPECT_DOUBLE_EQ(scored[3].bits, std::log2(25.0));
}

TEST(CharacterModel, RanksBreakTiesInAlphabetOrder)
{
    SymbolProbabilities p;
    p.fill(0.03);
    p[kSpace] = 0.28;
    EXPECT_EQ(CharacterModel::rankOf(p, kSpace), 1);
    EXPECT_EQ(CharacterModel::rankOf(p, kA), 2);
    EXPECT_EQ(CharacterModel::rankOf(p, kB), 3);
    EXPECT_EQ(CharacterModel::rankOf(p, 23), 25);
}

TEST(CharacterModel, ScoresATextAsIfItHadNeverBeenTrainedOnIt)
{
    const std::vector<std::u32string> passages{
            U"ΟΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ ΤΑ ΜΠΛΟΚΑ ΤΟΥΣ", U"ΤΑ ΜΠΛΟΚΑ ΤΩΝ ΑΓΡΟΤΩΝ ΣΤΟΥΣ ΔΡΟΜΟΥΣ",
            U"ΟΙ ΦΥΣΙΚΟΙ ΕΝΙΣΧΥΟΥΝ ΤΗΝ ΕΠΙΚΟΙΝΩΝΙΑ", U"ΑΓΡΟΤΕΣ ΚΑΙ ΦΥΣΙΚΟΙ ΣΤΟΥΣ ΔΡΟΜΟΥΣ"};
    for (Smoothing smoothing : {Smoothing::KneserNey, Smoothing::PpmExclusion}) {
        for (std::size_t left = 0; left < passages.size(); ++left) {
            TrainingText with, without;
            for (int t = 0; t < kTextCount; ++t) {
                with.addScorable(fullText(t));
                without.addScorable(fullText(t));
            }
            for (std::size_t i = 0; i < passages.size(); ++i) {
                with.addScorable(passages[i]);
                if (i != left)
                    without.addScorable(passages[i]);
            }
            // Twice in the training: both copies are taken out.
            with.addScorable(passages[left]);
            const auto a = CharacterModel::train(with, smoothing).score(passages[left]);
            const auto b = CharacterModel::train(without, smoothing).score(passages[left]);
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].rank, b[i].rank) << left << " at " << i;
                EXPECT_EQ(a[i].bits, b[i].bits) << left << " at " << i;
            }
        }
    }
}

// A corpus that holds a scored text: the copy is cut out before training,
// so the text scores as with the corpus pieces around it alone.
struct CorpusCopy
{
    const char *name;
    std::vector<std::u32string> with; // corpus pieces; a leading '+' continues the last one
    std::vector<std::u32string> without;
};

void PrintTo(const CorpusCopy &c, std::ostream *os)
{
    *os << c.name;
}

class CorpusHoldingAScoredText : public testing::TestWithParam<CorpusCopy>
{
};

const std::u32string kPassage = U"ΟΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ ΤΑ ΜΠΛΟΚΑ ΤΟΥΣ";
const std::u32string kOther = U"ΤΑ ΜΠΛΟΚΑ ΤΩΝ ΑΓΡΟΤΩΝ ΣΤΟΥΣ ΔΡΟΜΟΥΣ";

void addPieces(TrainingText &training, const std::vector<std::u32string> &pieces)
{
    for (const std::u32string &piece : pieces) {
        if (!piece.empty() && piece.front() == U'+')
            training.continueCorpus(std::u32string_view(piece).substr(1));
        else
            training.addCorpus(piece);
    }
}

TEST_P(CorpusHoldingAScoredText, ScoresItAsACorpusWithoutIt)
{
    const CorpusCopy &c = GetParam();
    // The passage trained on, or only scored (such as a passage of the
    // record from a passage file no longer in use): its copies are cut out
    // either way.
    const std::vector<std::pair<bool, Smoothing>> kinds{{false, Smoothing::KneserNey},
                                                        {false, Smoothing::PpmExclusion},
                                                        {true, Smoothing::KneserNey},
                                                        {true, Smoothing::PpmExclusion}};
    for (const auto &[heldOut, smoothing] : kinds) {
        SCOPED_TRACE(heldOut ? "held out" : "trained on");
        TrainingText with, without;
        for (TrainingText *training : {&with, &without}) {
            for (int t = 0; t < kTextCount; ++t)
                training->addScorable(fullText(t));
            if (heldOut)
                training->addHeldOut(kPassage);
            else
                training->addScorable(kPassage);
            training->addScorable(kOther);
        }
        addPieces(with, c.with);
        addPieces(without, c.without);
        const CharacterModel a = CharacterModel::train(with, smoothing);
        const CharacterModel b = CharacterModel::train(without, smoothing);
        EXPECT_EQ(a.trainingLetters(), b.trainingLetters());
        for (const std::u32string &text : {kPassage, kOther, fullText(0), fullText(1)}) {
            const auto x = a.score(text);
            const auto y = b.score(text);
            ASSERT_EQ(x.size(), y.size());
            for (std::size_t i = 0; i < x.size(); ++i) {
                EXPECT_EQ(x[i].rank, y[i].rank) << i;
                EXPECT_EQ(x[i].bits, y[i].bits) << i;
            }
        }
    }
}

std::u32string withoutFullStop(int text)
{
    std::u32string whole = fullText(text);
    whole.pop_back();
    return whole;
}

// A built-in text arrives in a corpus folded as passages are: its full
// stop becomes a space before what follows.
INSTANTIATE_TEST_SUITE_P(
        Copies, CorpusHoldingAScoredText,
        testing::Values(CorpusCopy{"inside_a_piece",
                                   {U"ΟΙ ΦΥΣΙΚΟΙ ΛΕΝΕ " + kPassage + U" ΚΑΙ ΣΤΟΥΣ ΔΡΟΜΟΥΣ"},
                                   {U"ΟΙ ΦΥΣΙΚΟΙ ΛΕΝΕ ", U" ΚΑΙ ΣΤΟΥΣ ΔΡΟΜΟΥΣ"}},
                        CorpusCopy{"whole_piece_and_twice",
                                   {kPassage, U"ΑΓΡΟΤΕΣ " + kPassage + kPassage + U" ΦΥΣΙΚΟΙ"},
                                   {U"ΑΓΡΟΤΕΣ ", U" ΦΥΣΙΚΟΙ"}},
                        CorpusCopy{"two_texts_in_a_row_after_the_start_of_one",
                                   {U"ΚΑΙ " + kPassage.substr(0, 10) + U" " + kOther + kPassage
                                    + U" ΤΕΛΟΣ"},
                                   {U"ΚΑΙ " + kPassage.substr(0, 10) + U" ", U" ΤΕΛΟΣ"}},
                        CorpusCopy{"built_in_text",
                                   {U"ΠΡΙΝ " + withoutFullStop(0) + U" ΜΕΤΑ"},
                                   {U"ΠΡΙΝ ", U" ΜΕΤΑ"}},
                        CorpusCopy{"across_pieces_of_one_file",
                                   {U"ΚΑΙ ΟΙ ΑΓΡΟΤΕΣ", U"+ΕΝΙΣΧΥΟΥΝ ΤΑ ΜΠΛΟΚΑ ΤΟΥΣ ΞΑΝΑ"},
                                   {U"ΚΑΙ ", U" ΞΑΝΑ"}},
                        CorpusCopy{"part_of_a_text_is_kept",
                                   {U"ΟΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ ΤΑ ΜΠΛΟΚΑ ΤΟΥ"},
                                   {U"ΟΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ", U"+ΤΑ ΜΠΛΟΚΑ ΤΟΥ"}}),
        [](const testing::TestParamInfo<CorpusCopy> &info) {
            return std::string(info.param.name);
        });

// A text that lies inside another text of the training is scored by the
// model trained on neither (nor on any text that holds it).
struct Inside
{
    const char *name;
    std::vector<std::u32string> scorable;
    std::vector<std::u32string> heldOut;
    std::vector<std::u32string> corpus;
    std::u32string scored;
    // The training of the model that never saw `scored`.
    std::vector<std::u32string> neverSaw;
    std::vector<std::u32string> neverSawCorpus;
};

void PrintTo(const Inside &c, std::ostream *os)
{
    *os << c.name;
}

class TextInsideAnother : public testing::TestWithParam<Inside>
{
};

TEST_P(TextInsideAnother, ScoresAsTheTrainingWithoutEither)
{
    const Inside &c = GetParam();
    for (Smoothing smoothing : {Smoothing::KneserNey, Smoothing::PpmExclusion}) {
        TrainingText with, without;
        for (const std::u32string &text : c.scorable)
            with.addScorable(text);
        for (const std::u32string &text : c.heldOut)
            with.addHeldOut(text);
        addPieces(with, c.corpus);
        for (const std::u32string &text : c.neverSaw)
            without.addScorable(text);
        addPieces(without, c.neverSawCorpus);
        const auto x = CharacterModel::train(with, smoothing).score(c.scored);
        const auto y = CharacterModel::train(without, smoothing).score(c.scored);
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(x[i].rank, y[i].rank) << i;
            EXPECT_EQ(x[i].bits, y[i].bits) << i;
        }
    }
}

const std::u32string kText0 = fullText(0);
const std::u32string kText1 = fullText(1);
const std::u32string kText2 = fullText(2);
// Forty symbols from the middle of text 0.
const std::u32string kSentence = kText0.substr(40, 40);
const std::u32string kLonger = U"ΚΑΙ " + kPassage + U" ΞΑΝΑ";
const std::u32string kLongest = U"ΕΙΠΑΝ ΟΤΙ " + kLonger + U" ΤΕΛΟΣ";

INSTANTIATE_TEST_SUITE_P(
        Texts, TextInsideAnother,
        testing::Values(Inside{"passage_inside_a_built_in_text",
                               {kText0, kText1, kText2, kSentence, kOther},
                               {},
                               {},
                               kSentence,
                               {kText1, kText2, kOther},
                               {}},
                        Inside{"passage_repeated_in_a_longer_passage_trained_twice",
                               {kText1, kPassage, kLonger, kOther, kLonger},
                               {},
                               {},
                               kPassage,
                               {kText1, kOther},
                               {}},
                        Inside{"inside_a_text_inside_a_third",
                               {kText1, kPassage, kLonger, kLongest, kOther},
                               {},
                               {},
                               kPassage,
                               {kText1, kOther},
                               {}},
                        Inside{"the_longer_text_keeps_the_shorter",
                               {kText1, kPassage, kLonger, kOther},
                               {},
                               {},
                               kLonger,
                               {kText1, kPassage, kOther},
                               {}},
                        Inside{"text_of_the_record_inside_a_built_in_text_and_in_the_corpus",
                               {kText0, kText1, kText2},
                               {kSentence},
                               {U"ΠΡΙΝ " + kSentence + U" ΜΕΤΑ " + kOther},
                               kSentence,
                               {kText1, kText2},
                               {U"ΠΡΙΝ ", U" ΜΕΤΑ " + kOther}},
                        Inside{"copy_of_the_longer_text_in_the_corpus",
                               {kText1, kPassage, kLonger},
                               {},
                               {U"ΑΓΡΟΤΕΣ " + kLonger + U" ΦΥΣΙΚΟΙ"},
                               kPassage,
                               {kText1},
                               {U"ΑΓΡΟΤΕΣ ", U" ΦΥΣΙΚΟΙ"}}),
        [](const testing::TestParamInfo<Inside> &info) { return std::string(info.param.name); });

TEST(CharacterModel, ATextItWasNotTrainedOnScoresWithTheWholeModel)
{
    const CharacterModel model = CharacterModel::train(trainingOf({U"ΑΒΑ"}));
    // "ΑΒ" is only part of a training text: nothing is taken out.
    const auto scored = model.score(U"ΑΒ");
    EXPECT_DOUBLE_EQ(scored[0].bits, -std::log2(0.8 / 3 + 0.026));
    EXPECT_DOUBLE_EQ(scored[1].bits, -std::log2(0.36625));
    EXPECT_EQ(scored[1].rank, 1);
}

TEST(CharacterModel, RanksAreTheSameOnEveryRun)
{
    TrainingText training;
    for (int t = 0; t < kTextCount; ++t)
        training.addScorable(fullText(t));
    const std::u32string text = fullText(1);
    const auto first = CharacterModel::train(training).score(text);
    const auto second = CharacterModel::train(training).score(text);
    std::vector<int> ranks;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].rank, second[i].rank);
        ranks.push_back(first[i].rank);
    }
    // Left out of its own training, text 1 is scored by texts 0 and 2 alone.
    EXPECT_EQ(ranks.back(), 0); // the full stop
}

TEST(CharacterModel, TrainingCountsLettersAndSpacesAndSplitsAtOtherCharacters)
{
    TrainingText training;
    training.addScorable(U"ΑΒ.");
    training.addCorpus(U"Α Β");
    EXPECT_EQ(training.letters(), 5);
    const std::vector<std::uint8_t> expected{0, 1, TrainingText::kBreak, 0, 24, 1};
    EXPECT_EQ(training.symbols(), expected);
    EXPECT_EQ(training.scorable().size(), 1u);
}

// The machine's game over "ΑΒ" after training on "ΑΒΑ": Α is the first
// choice without context (0.29267), Β the first after Α (0.36625).
TEST(MachineGame, CountsTheRanksOfTheLettersPlayedAndTheirBits)
{
    const CharacterModel model = CharacterModel::train(trainingOf({U"ΑΒΑ"}));
    const auto scored = model.score(U"ΑΒ");
    const MachineGame both = machineGame(scored, 2);
    EXPECT_EQ(both.counts[0], 2);
    EXPECT_NEAR(static_cast<double>(both.bits), 3.2217689912003618, 1e-12);
    const MachineGame first = machineGame(scored, 1);
    EXPECT_EQ(letterCount(first.counts), 1);
}

// The machine's rows for a fixed corpus and game, worked by hand. The
// corpus "ΑΒΑ" gives the probabilities worked out above; the game's text
// "ΑΒΓΑ" is not in it, so nothing is taken out:
// - Α with no context: 0.8/3 + 0.026 = 0.2926667, the most probable: rank
//   1, -log2 0.2926667 = 1.772669655847885 bits;
// - Β after Α: 0.36625, the most probable: rank 1, 1.449099335352477 bits;
// - Γ after ΑΒ: 0.016875, as every symbol never seen after ΑΒ; behind Α
//   (0.5246875) and Β (0.0871875), the first of those in alphabet order:
//   rank 3, 5.888968687611256 bits;
// - Α after ΑΒΓ: Γ was never seen, so only the distinct counts without
//   context are left, Α and Β 0.155 each; Α first: rank 1,
//   2.689659879387849 bits.
struct MachineRow
{
    const char *name;
    std::vector<std::size_t> played; // letters played in each game
    double upper;
    double lower;
    double bits;
};

void PrintTo(const MachineRow &c, std::ostream *os)
{
    *os << c.name;
}

class MachineRowsOfAFixedCorpus : public testing::TestWithParam<MachineRow>
{
};

TEST_P(MachineRowsOfAFixedCorpus, AreTheHandWorkedFigures)
{
    const MachineRow &c = GetParam();
    TrainingText corpus;
    corpus.addCorpus(U"ΑΒΑ");
    const auto scored = CharacterModel::train(corpus).score(U"ΑΒΓΑ");
    const std::vector<int> ranks{1, 1, 3, 1};
    const std::vector<double> bits{1.772669655847885, 1.449099335352477, 5.888968687611256,
                                   2.689659879387849};
    ASSERT_EQ(scored.size(), ranks.size());
    for (std::size_t i = 0; i < scored.size(); ++i) {
        EXPECT_EQ(scored[i].rank, ranks[i]) << i;
        EXPECT_NEAR(scored[i].bits, bits[i], 1e-12) << i;
    }
    std::vector<MachineGame> games;
    std::vector<std::vector<double>> bitsByGame;
    for (std::size_t letters : c.played) {
        games.push_back(machineGame(scored, letters));
        bitsByGame.emplace_back(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(letters));
    }
    const MachineFigures figures = machineFigures(games, bitsByGame);
    EXPECT_EQ(figures.bounds.letters,
              static_cast<std::int64_t>(std::accumulate(c.played.begin(), c.played.end(), 0)));
    EXPECT_NEAR(static_cast<double>(figures.bounds.upper), c.upper, 1e-14);
    EXPECT_NEAR(static_cast<double>(figures.bounds.lower), c.lower, 1e-14);
    EXPECT_NEAR(static_cast<double>(figures.crossEntropy), c.bits, 1e-12);
    // Fewer than ten letters: no intervals.
    EXPECT_FALSE(figures.intervals);
    EXPECT_FALSE(figures.crossEntropyInterval);
}

// One game of all four letters: ranks {1: 3, 3: 1},
// U = -(3/4 log2 3/4 + 1/4 log2 1/4) = 0.811278124459133,
// L = 2 (0 - 1/4) log2 2 + 3 (1/4 - 0) log2 3 = 0.688721875540867,
// bits (1.772669655847885 + 1.449099335352477 + 5.888968687611256 +
// 2.689659879387849) / 4 = 2.950099389549867.
// With a second game that stopped after two letters (ranks 1, 1): {1: 5,
// 3: 1} over 6 letters, U = 5/6 log2 6/5 + 1/6 log2 6 = 0.650022421648354,
// L = 2 (0 - 1/6) + 3 (1/6) log2 3 = 0.459147917027245, bits (the four
// above + 1.772669655847885 + 1.449099335352477) / 6 = 2.503694424899972.
INSTANTIATE_TEST_SUITE_P(Games, MachineRowsOfAFixedCorpus,
                         testing::Values(MachineRow{"one_game",
                                                    {4},
                                                    0.811278124459133,
                                                    0.688721875540867,
                                                    2.950099389549867},
                                         MachineRow{"two_games",
                                                    {4, 2},
                                                    0.650022421648354,
                                                    0.459147917027245,
                                                    2.503694424899972}),
                         [](const testing::TestParamInfo<MachineRow> &info) {
                             return std::string(info.param.name);
                         });

TEST(MachineGame, FiguresOfAFixedGroupOfGames)
{
    // Ten letters: nine first choices, one second, as people's
    // U = 0.468995593589281 and L = 0.2; 1.5 bits a letter.
    MachineGame game;
    game.counts[0] = 9;
    game.counts[1] = 1;
    game.bits = 15;
    const std::vector<MachineGame> games{game};
    const std::vector<std::vector<double>> bits{std::vector<double>(10, 1.5)};
    const MachineFigures figures = machineFigures(games, bits);
    EXPECT_NEAR(static_cast<double>(figures.bounds.upper), 0.468995593589281, 1e-14);
    EXPECT_NEAR(static_cast<double>(figures.bounds.lower), 0.2, 1e-15);
    EXPECT_NEAR(static_cast<double>(figures.crossEntropy), 1.5, 1e-15);
    ASSERT_TRUE(figures.intervals);
    EXPECT_NEAR(static_cast<double>(figures.intervals->upper.low), 0, 1e-15);
    EXPECT_NEAR(static_cast<double>(figures.intervals->upper.high), 0.881290899230693, 1e-14);
    ASSERT_TRUE(figures.crossEntropyInterval);
    EXPECT_NEAR(static_cast<double>(figures.crossEntropyInterval->low), 1.5, 1e-15);
    EXPECT_NEAR(static_cast<double>(figures.crossEntropyInterval->high), 1.5, 1e-15);

    EXPECT_FALSE(machineFigures({}).intervals);
    EXPECT_EQ(machineFigures({}).bounds.letters, 0);
}

TEST(GroupInterval, OneGameOfTenLettersHasItsLettersResampledAndFewerNone)
{
    PressCounts ten{};
    ten[0] = 9;
    ten[1] = 1;
    PressCounts nine{};
    nine[0] = 8;
    nine[1] = 1;
    const PressCounts empty{};
    // 9 first presses and 1 second: the resamples run from 0 (no second
    // press) to 0.881290899230693 (three of ten), at the 97.5% point.
    const std::vector<PressCounts> one{ten, empty};
    const auto interval = groupUpperInterval(one);
    ASSERT_TRUE(interval);
    EXPECT_NEAR(static_cast<double>(interval->low), 0, 1e-15);
    EXPECT_NEAR(static_cast<double>(interval->high), 0.881290899230693, 1e-14);
    EXPECT_FALSE(groupUpperInterval(std::vector<PressCounts>{nine}));
    EXPECT_FALSE(groupUpperInterval(std::vector<PressCounts>{ten, ten}));
    EXPECT_FALSE(groupUpperInterval(std::vector<PressCounts>{}));
}

TEST(ContextLength, RangesCoverEveryLengthOnce)
{
    const std::vector<std::pair<int, const char *>> cases{{0, "0"},      {4, "4"},    {5, "5-7"},
                                                          {7, "5-7"},    {8, "8-15"}, {31, "16-31"},
                                                          {63, "32-63"}, {64, "64+"}, {130, "64+"}};
    for (const auto &[known, name] : cases)
        EXPECT_EQ(contextRangeName(contextRangeOf(known)), name) << known;
}

TEST(ContextLength, GroupsAFixedRecordByLettersKnown)
{
    // Two games: the first of 12 letters, the second of 6.
    const std::vector<int> first{3, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1};
    const std::vector<int> second{5, 1, 2, 1, 1, 1};
    ContextTable table;
    table.addGame(first);
    table.addGame(second);
    table.addGame({});
    const auto rows = table.rows();
    // Position 0: presses 3 and 5; 5-7: positions 5..7 of the first game
    // (1, 1, 1) and position 5 of the second (1); 8-15: positions 8..11.
    EXPECT_EQ(rows[0].bounds.letters, 2);
    EXPECT_EQ(table.games(0).size(), 2u);
    EXPECT_EQ(rows[5].bounds.letters, 4);
    EXPECT_EQ(rows[6].bounds.letters, 4);
    EXPECT_EQ(rows[7].bounds.letters, 0);
    EXPECT_EQ(table.games(6).size(), 1u);
    for (const ContextRow &row : rows)
        EXPECT_FALSE(row.shown); // fewer than 10 letters each
    ContextTable many;
    for (int g = 0; g < 10; ++g)
        many.addGame(first);
    const auto manyRows = many.rows();
    // Ten letters at position 0, all of 3 presses: U = 0; of L only k = 2
    // and k = 3 add, 2 (0 - 1) log2 2 + 3 (1 - 0) log2 3.
    EXPECT_TRUE(manyRows[0].shown);
    EXPECT_NEAR(static_cast<double>(manyRows[0].bounds.upper), 0, 1e-15);
    EXPECT_NEAR(static_cast<double>(manyRows[0].bounds.lower), 2.754887502163468, 1e-13);
}

} // namespace
