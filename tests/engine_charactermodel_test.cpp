#include "velmora/charactermodel.h"
#include "velmora/contextlength.h"
#include "velmora/groupinterval.h"
#include "velmora/machinegame.h"
#include "velmora/passage.h"
#include "velmora/texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <tuple>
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
            // None shares 20 symbols in a row with another or a built-in text.
            U"ΟΙ ΑΓΡΟΤΕΣ ΚΛΕΙΝΟΥΝ ΤΑ ΜΠΛΟΚΑ ΤΟΥΣ", U"ΤΑ ΜΠΛΟΚΑ ΤΩΝ ΑΓΡΟΤΩΝ ΣΤΟΥΣ ΔΡΟΜΟΥΣ",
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

// A corpus that shares a stretch of 20 symbols or more with a scored text:
// the stretch is cut out before training, so the text scores as with the
// corpus pieces around it alone.
struct CorpusCopy
{
    const char *name;
    // Corpus pieces; a leading '+' continues the last one, a leading '~'
    // folds it to the alphabet first.
    std::vector<std::u32string> with;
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
        else if (!piece.empty() && piece.front() == U'~')
            training.addCorpus(foldToAlphabet(std::u32string_view(piece).substr(1)).symbols);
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
        testing::Values(
                CorpusCopy{"inside_a_piece",
                           {U"ΟΙ ΦΥΣΙΚΟΙ ΛΕΝΕ " + kPassage + U" ΚΑΙ ΣΤΟΥΣ ΔΡΟΜΟΥΣ"},
                           // The space before is text 0's: " ΟΙ ΑΓΡΟΤΕΣ".
                           {U"ΟΙ ΦΥΣΙΚΟΙ ΛΕΝΕ", U" ΚΑΙ ΣΤΟΥΣ ΔΡΟΜΟΥΣ"}},
                CorpusCopy{"whole_piece_and_twice",
                           {kPassage, U"ΑΓΡΟΤΕΣ " + kPassage + kPassage + U" ΦΥΣΙΚΟΙ"},
                           {U"ΑΓΡΟΤΕΣ", U" ΦΥΣΙΚΟΙ"}},
                CorpusCopy{
                        "two_texts_in_a_row_after_the_start_of_one",
                        {U"ΚΑΙ " + kPassage.substr(0, 10) + U" " + kOther + kPassage + U" ΤΕΛΟΣ"},
                        {U"ΚΑΙ " + kPassage.substr(0, 10) + U" ", U" ΤΕΛΟΣ"}},
                CorpusCopy{"built_in_text",
                           {U"ΠΡΙΝ " + withoutFullStop(0) + U" ΜΕΤΑ"},
                           {U"ΠΡΙΝ ", U" ΜΕΤΑ"}},
                CorpusCopy{"across_pieces_of_one_file",
                           {U"ΚΑΙ ΟΙ ΑΓΡΟΤΕΣ", U"+ΕΝΙΣΧΥΟΥΝ ΤΑ ΜΠΛΟΚΑ ΤΟΥΣ ΞΑΝΑ"},
                           // "Ι ΟΙ ΑΓΡΟΤΕΣ" is text 0's too ("ΑΝΥΠΟΧΩΡΗΤΟΙ ΟΙ").
                           {U"ΚΑ", U" ΞΑΝΑ"}},
                // 34 of the passage's 37 symbols: every run of 20 goes.
                CorpusCopy{"part_of_a_text_is_cut", {U"ΟΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ ΤΑ ΜΠΛΟΚΑ ΤΟΥ"}, {}},
                // Inside other words, as a corpus quotes: the stretch
                // shared reaches as far as the symbols agree ("Ι " of
                // "ΟΙ " and the space after "ΜΠΛΟΚΑ").
                CorpusCopy{"quoted_stretch_inside_other_words",
                           {U"ΕΙΠΑΝ ΟΤΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ ΤΑ ΜΠΛΟΚΑ ΚΑΙ ΦΕΥΓΟΥΝ"},
                           {U"ΕΙΠΑΝ ΟΤ", U"ΚΑΙ ΦΕΥΓΟΥΝ"}},
                CorpusCopy{"corpus_piece_inside_a_passage",
                           {U"ΕΝΙΣΧΥΟΥΝ ΤΑ ΜΠΛΟΚΑ ΤΟΥΣ", U"ΑΛΛΟ ΚΕΙΜΕΝΟ"},
                           {U"ΑΛΛΟ ΚΕΙΜΕΝΟ"}},
                // Folded as passages are: small letters and a final
                // sigma compare as the capitals.
                CorpusCopy{"quoted_in_small_letters",
                           {U"~ειπαν οτι αγροτες ενισχυουν τα μπλοκα και φευγουν"},
                           {U"ΕΙΠΑΝ ΟΤ", U"ΚΑΙ ΦΕΥΓΟΥΝ"}},
                // 19 symbols shared, "ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ Τ": too few to
                // be a quotation.
                CorpusCopy{"stretch_of_19_symbols_is_kept",
                           {U"ΞΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ ΤΖ"},
                           {U"ΞΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ ΤΖ"}}),
        [](const testing::TestParamInfo<CorpusCopy> &info) {
            return std::string(info.param.name);
        });

// A text that shares a run of 20 symbols with another text of the training
// (lies inside it, holds it or overlaps it), or a shorter text that lies
// inside another, is scored by the model trained on neither.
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
// Thirty symbols of text 2 end one text and begin the other.
const std::u32string kThirty = kText2.substr(0, 30);
const std::u32string kOverlapFirst = U"ΠΡΩΤΑ ΕΙΠΑΝ " + kThirty;
const std::u32string kOverlapSecond = kThirty + U" ΚΑΙ ΜΕΤΑ";
const std::u32string kNearFirst = U"ΠΡΩΤΑ ΕΙΠΑΝ " + kThirty.substr(0, 19);
const std::u32string kNearSecond = kThirty.substr(0, 19) + U" ΚΑΙ ΜΕΤΑ";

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
                        Inside{"the_longer_text_leaves_out_the_shorter",
                               {kText1, kPassage, kLonger, kOther},
                               {},
                               {},
                               kLonger,
                               {kText1, kOther},
                               {}},
                        Inside{"first_of_two_overlapping_by_30_symbols",
                               {kText1, kOverlapFirst, kOverlapSecond, kOther},
                               {},
                               {},
                               kOverlapFirst,
                               {kText1, kOther},
                               {}},
                        Inside{"second_of_two_overlapping_by_30_symbols",
                               {kText1, kOverlapFirst, kOverlapSecond, kOther},
                               {},
                               {},
                               kOverlapSecond,
                               {kText1, kOther},
                               {}},
                        Inside{"overlapping_by_19_symbols_is_no_quotation",
                               {kText1, kNearFirst, kNearSecond, kOther},
                               {},
                               {},
                               kNearFirst,
                               {kText1, kNearSecond, kOther},
                               {}},
                        Inside{"short_text_of_the_record_inside_two_passages",
                               {kText1, kPassage, kOther},
                               {U"ΤΑ ΜΠΛΟΚΑ"},
                               {},
                               U"ΤΑ ΜΠΛΟΚΑ",
                               {kText1},
                               {}},
                        Inside{"text_of_the_record_inside_a_built_in_text_and_in_the_corpus",
                               {kText0, kText1, kText2},
                               {kSentence},
                               {U"ΠΡΙΝ " + kSentence + U" ΜΕΤΑ " + kOther},
                               kSentence,
                               {kText1, kText2},
                               // The space after the sentence is text 0's too.
                               {U"ΠΡΙΝ ", U"ΜΕΤΑ " + kOther}},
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
    // Far fewer than 30 games: no intervals.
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
    // Per game 20 letters: 18 first choices, 2 second, as people's
    // U = 0.468995593589281 and L = 0.2; 1.5 bits a letter. Thirty games
    // (600 letters) are the fewest with intervals; every game alike, the
    // bits' replicates all equal the estimate.
    MachineGame game;
    game.counts[0] = 18;
    game.counts[1] = 2;
    game.bits = 30;
    for (const std::size_t count : {std::size_t{29}, std::size_t{30}}) {
        const std::vector<MachineGame> games(count, game);
        const std::vector<std::vector<double>> bits(count, std::vector<double>(20, 1.5));
        const MachineFigures figures = machineFigures(games, bits);
        EXPECT_NEAR(static_cast<double>(figures.bounds.upper), 0.468995593589281, 1e-14);
        EXPECT_NEAR(static_cast<double>(figures.bounds.lower), 0.2, 1e-15);
        EXPECT_NEAR(static_cast<double>(figures.crossEntropy), 1.5, 1e-15);
        if (count < kMinGamesForInterval) {
            EXPECT_FALSE(figures.intervals);
            EXPECT_FALSE(figures.crossEntropyInterval);
            continue;
        }
        ASSERT_TRUE(figures.intervals);
        ASSERT_TRUE(figures.crossEntropyInterval);
        EXPECT_NEAR(static_cast<double>(figures.crossEntropyInterval->low), 1.5, 1e-15);
        EXPECT_NEAR(static_cast<double>(figures.crossEntropyInterval->high), 1.5, 1e-15);
    }
    EXPECT_FALSE(machineFigures({}).intervals);
    EXPECT_EQ(machineFigures({}).bounds.letters, 0);
}

// An interval only where the coverage study found it to cover: 30 games and
// 600 letters, whatever the group (one long game alone has none).
struct IntervalGroup
{
    const char *name;
    std::size_t games;
    std::int64_t lettersEach;
    bool shown;
};

void PrintTo(const IntervalGroup &c, std::ostream *os)
{
    *os << c.name;
}

class GroupOfGames : public testing::TestWithParam<IntervalGroup>
{
};

TEST_P(GroupOfGames, HasAnIntervalFrom30GamesAnd600Letters)
{
    const IntervalGroup &c = GetParam();
    PressCounts game{};
    game[0] = c.lettersEach - c.lettersEach / 4;
    game[2] = c.lettersEach / 4;
    std::vector<PressCounts> games(c.games, game);
    games.push_back(PressCounts{}); // a game without letters counts for nothing
    EXPECT_EQ(groupUpperInterval(games).has_value(), c.shown);
    EXPECT_EQ(groupIntervals(games).has_value(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Groups, GroupOfGames,
                         testing::Values(IntervalGroup{"one_game_of_600_letters", 1, 600, false},
                                         IntervalGroup{"one_game_of_ten_letters", 1, 10, false},
                                         IntervalGroup{"29_games_of_40_letters", 29, 40, false},
                                         IntervalGroup{"30_games_of_19_letters", 30, 19, false},
                                         IntervalGroup{"30_games_of_20_letters", 30, 20, true}),
                         [](const testing::TestParamInfo<IntervalGroup> &info) {
                             return std::string(info.param.name);
                         });

// The one interval of U, L and the bits: replicates 1 .. 1999. With the
// estimate 1000 at their middle (ties counted half) half lie below it,
// z0 = 0, and the points are the percentile interval's, the 50th and the
// 1950th; with the estimate below them all, z0 = Phi^-1(0.5/1999) = -3.48
// and both points fall to the first replicate: the interval lies beside
// its estimate.
TEST(Interval95, MovesWithTheShareOfReplicatesBelowTheEstimate)
{
    const std::vector<std::tuple<long double, IntervalMethod, long double, long double>> cases{
            {1000, IntervalMethod::BiasCorrected, 50, 1950},
            {1000, IntervalMethod::Percentile, 50, 1950},
            {0, IntervalMethod::BiasCorrected, 1, 1},
            {0, IntervalMethod::Percentile, 50, 1950},
    };
    for (const auto &[estimate, method, low, high] : cases) {
        std::vector<long double> values;
        for (int i = 1999; i >= 1; --i)
            values.push_back(i);
        const Interval interval = interval95(values, estimate, method);
        EXPECT_EQ(interval.low, low) << static_cast<double>(estimate);
        EXPECT_EQ(interval.high, high) << static_cast<double>(estimate);
    }
    std::vector<long double> none;
    EXPECT_EQ(interval95(none, 1.25L).low, 1.25L);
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
