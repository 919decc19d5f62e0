// The machine's model: training on a 10 MiB corpus (time and peak memory),
// cutting from it every stretch of 20 symbols or more shared with 10,000
// passages (and finding the passages that share such a stretch), the cost
// of ranking all 25 symbols at one position, and scoring 10,000
// distinct passages of 131 letters, each left out of its own training. Each
// time is also given as a ratio to a floor measured in the same run: one
// pass over the same symbols that only counts them.
//
// With a file argument, it compares the two ways of smoothing on held-out
// passages of that file (UTF-8 Greek text, folded as passage files are):
// every tenth piece of 131 symbols is held out, the rest trains, and the
// cross-entropy of each way on the held-out pieces is printed.
#include "passagefile.h"
#include "velmora/charactermodel.h"
#include "velmora/passage.h"
#include "velmora/statistics.h"
#include "velmora/texts.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

using namespace velmora;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time of this thread: on a machine shared with other work
// it says more than the time on the clock.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The process's peak resident memory in MiB, and its reset, so that the
// peak of one step can be read.
double peakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return 0;
}
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Greek-like text: words made by a chain of letter pairs taken from the
// built-in texts, drawn with Zipf's law from a vocabulary of 50,000, so
// that the corpus has about as many distinct contexts as running text.
std::u32string syntheticCorpus(std::size_t symbols)
{
    std::u32string source;
    for (int t = 0; t < kTextCount; ++t) {
        std::u32string text = fullText(t);
        text.pop_back();
        source += text + U' ';
    }
    Xoshiro256 random(20260216);
    const auto nextAfter = [&](char32_t c) {
        // A random symbol that follows c somewhere in the source.
        for (;;) {
            const std::size_t i = random.below(static_cast<std::uint32_t>(source.size() - 1));
            if (source[i] == c)
                return source[i + 1];
        }
    };
    std::vector<std::u32string> words;
    while (words.size() < 50000) {
        std::u32string word;
        char32_t c = U' ';
        while (word.size() < 14) {
            c = nextAfter(c);
            if (c == U' ')
                break;
            word += c;
        }
        if (!word.empty())
            words.push_back(word);
    }
    // Zipf: the word of rank r with weight 1/r, drawn through the cumulative
    // weights.
    std::vector<double> cumulative(words.size());
    double sum = 0;
    for (std::size_t r = 0; r < words.size(); ++r)
        cumulative[r] = sum += 1.0 / static_cast<double>(r + 1);
    std::u32string corpus;
    corpus.reserve(symbols + 20);
    while (corpus.size() < symbols) {
        const double u = static_cast<double>(random.next() >> 11) / 9007199254740992.0 * sum;
        const auto r = static_cast<std::size_t>(
                std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
        corpus += words[std::min(r, words.size() - 1)];
        corpus += U' ';
    }
    return corpus;
}

// The floor: one pass that counts each symbol.
double countingPass(const std::vector<std::uint8_t> &symbols)
{
    const double start = threadSeconds();
    std::array<std::uint64_t, 32> counts{};
    for (std::uint8_t s : symbols)
        ++counts[s];
    volatile std::uint64_t keep = counts[0];
    (void)keep;
    return threadSeconds() - start;
}

std::vector<std::u32string> passagesFrom(const std::u32string &corpus, std::size_t count,
                                         std::size_t length, std::size_t step)
{
    std::vector<std::u32string> passages;
    for (std::size_t i = 0; passages.size() < count && i + length <= corpus.size(); i += step)
        passages.push_back(corpus.substr(i, length));
    return passages;
}

int benchmarks()
{
    // About 10 MiB of UTF-8: two bytes a letter, one a space.
    const std::u32string corpus = syntheticCorpus(5'800'000);
    std::size_t bytes = 0;
    for (char32_t c : corpus)
        bytes += c == U' ' ? 1 : 2;
    TrainingText training;
    for (int t = 0; t < kTextCount; ++t)
        training.addScorable(fullText(t));
    training.addCorpus(corpus);

    resetPeak();
    const double base = peakMiB();
    auto start = Clock::now();
    double cpu = threadSeconds();
    CharacterModel model = CharacterModel::train(training);
    const double trainSeconds = secondsSince(start);
    const double trainCpu = threadSeconds() - cpu;
    const double peak = peakMiB();
    const double floor = countingPass(training.symbols());
    (void)model;
    std::printf("training on %.1f MiB (%lld symbols): %.3f s (%.3f s of processor time), %.1f "
                "times a counting pass; peak memory %.0f MiB (%.0f MiB before training)\n",
                static_cast<double>(bytes) / 1048576.0, static_cast<long long>(training.letters()),
                trainSeconds, trainCpu, trainCpu / floor, peak, base);

    // 10,000 distinct passages of 131 symbols: the passage file of the
    // training, each scored without its own counts. They are pieces of the
    // corpus, so with the corpus their copies there are cut out first.
    const std::vector<std::u32string> passages = passagesFrom(corpus, 10000, 131, 577);
    // The cut: every stretch of the corpus that shares 20 symbols or more
    // with one of the 10,000 passages, found before training. Its floor is
    // the counting pass over the same symbols.
    {
        TrainingText cut;
        for (int t = 0; t < kTextCount; ++t)
            cut.addScorable(fullText(t));
        for (const std::u32string &p : passages)
            cut.addScorable(p);
        cut.addCorpus(corpus);
        cpu = threadSeconds();
        start = Clock::now();
        const std::vector<TrainingText::Stretch> stretches = cut.scorableCopies();
        const double cutSeconds = secondsSince(start);
        const double cutCpu = threadSeconds() - cpu;
        std::size_t symbols = 0;
        for (const TrainingText::Stretch &stretch : stretches)
            symbols += stretch.end - stretch.begin;
        cpu = threadSeconds();
        start = Clock::now();
        const auto holders = cut.holders();
        const double holdersSeconds = secondsSince(start);
        const double holdersCpu = threadSeconds() - cpu;
        std::size_t pairs = 0;
        for (const auto &[key, list] : holders)
            pairs += list.size();
        std::printf("cutting from the %.1f MiB corpus every stretch of %zu symbols or more shared "
                    "with %zu passages: %.3f s (%.3f s of processor time), %.1f times a counting "
                    "pass; %zu stretches, %zu symbols, %.2f%% of the corpus (the passages' own "
                    "copies %zu symbols)\n",
                    static_cast<double>(bytes) / 1048576.0, kSharedSymbols, passages.size(),
                    cutSeconds, cutCpu, cutCpu / floor, stretches.size(), symbols,
                    100.0 * static_cast<double>(symbols) / static_cast<double>(corpus.size()),
                    passages.size() * 131);
        std::printf("finding the passages that share such a stretch with another: %.3f s (%.3f s "
                    "of processor time); %zu passages share, %zu pairs\n",
                    holdersSeconds, holdersCpu, holders.size(), pairs);
    }
    for (const bool withCorpus : {false, true}) {
        TrainingText withPassages;
        for (int t = 0; t < kTextCount; ++t)
            withPassages.addScorable(fullText(t));
        for (const std::u32string &p : passages)
            withPassages.addScorable(p);
        if (withCorpus)
            withPassages.addCorpus(corpus);
        const CharacterModel m = CharacterModel::train(withPassages);
        start = Clock::now();
        cpu = threadSeconds();
        long double bits = 0;
        std::size_t positions = 0;
        std::uint64_t ranks = 0;
        for (const std::u32string &p : passages) {
            for (const ScoredSymbol &s : m.score(p)) {
                bits += s.bits;
                ranks = ranks * 31 + static_cast<std::uint64_t>(s.rank);
            }
            positions += p.size();
        }
        // Printed so that two builds can be compared: they score alike when
        // these agree.
        const double scoredBits = static_cast<double>(bits);
        const double seconds = secondsSince(start);
        const double scoreCpu = threadSeconds() - cpu;
        const CharacterModel untrained;
        cpu = threadSeconds();
        for (const std::u32string &p : passages)
            for (const ScoredSymbol &s : untrained.score(p))
                bits += s.bits;
        const double uniform = threadSeconds() - cpu;
        std::printf("scoring %zu passages of 131 symbols, each left out (%s): %.3f s (%.3f s of "
                    "processor time), %.0f ns a position, %.1f times the untrained model\n",
                    passages.size(),
                    withCorpus ? "passages and the 10 MiB corpus" : "passages only", seconds,
                    scoreCpu, scoreCpu * 1e9 / static_cast<double>(positions), scoreCpu / uniform);
        std::printf("  their bits add up to %.17g; a hash of their ranks %016llx\n", scoredBits,
                    static_cast<unsigned long long>(ranks));
    }
    return 0;
}

int compare(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    const std::u32string folded
            = foldToAlphabet(passages::withoutMarks(QString::fromUtf8(file.readAll()))).symbols;
    std::vector<std::u32string> heldOut;
    TrainingText training;
    for (int t = 0; t < kTextCount; ++t)
        training.addScorable(fullText(t));
    std::size_t piece = 0;
    for (std::size_t i = 0; i + 131 <= folded.size(); i += 131, ++piece) {
        if (piece % 10 == 0)
            heldOut.push_back(folded.substr(i, 131));
        else
            training.addCorpus(folded.substr(i, 131));
    }
    std::printf("%lld symbols of training, %zu held-out pieces\n",
                static_cast<long long>(training.letters()), heldOut.size());
    for (const Smoothing smoothing : {Smoothing::KneserNey, Smoothing::PpmExclusion}) {
        const CharacterModel model = CharacterModel::train(training, smoothing);
        long double bits = 0;
        std::size_t n = 0;
        std::array<std::size_t, 25> ranks{};
        for (const std::u32string &p : heldOut)
            for (const ScoredSymbol &s : model.score(p)) {
                bits += s.bits;
                ++n;
                ++ranks[static_cast<std::size_t>(s.rank - 1)];
            }
        double upper = 0;
        for (std::size_t c : ranks)
            if (c > 0) {
                const double q = static_cast<double>(c) / static_cast<double>(n);
                upper -= q * std::log2(q);
            }
        std::printf("%s: cross-entropy %.4f bits a symbol, U of the ranks %.4f, first choice "
                    "right %.1f%%\n",
                    smoothing == Smoothing::KneserNey ? "Kneser-Ney" : "PPM with exclusion",
                    static_cast<double>(bits / static_cast<long double>(n)), upper,
                    100.0 * static_cast<double>(ranks[0]) / static_cast<double>(n));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return argc > 1 ? compare(argv[1]) : benchmarks();
}
