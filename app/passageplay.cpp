#include "passageplay.h"
#include "passagedeck.h"
#include "passagefile.h"
#include "passagereport.h"
#include "recorder.h"

#include <QFileInfo>
#include <QPointer>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace velmora::app {

namespace {

void note(const QString &message)
{
    std::fputs(QStringLiteral("velmora: %1\n").arg(message).toLocal8Bit().constData(), stderr);
}

// How often the player has played each passage, read from the record
// without waiting: once at the start, before the first passage is chosen,
// and again on the record's thread whenever a game has got its row since,
// so that the games of other programs on the same record count too. The
// games of this run that got their row after the last read are counted
// here, so that a reset that comes before the read is back chooses as if
// it had waited. Until a read has succeeded (a record locked at the start,
// or missing) the passages are taken at random.
struct PlayCountCache
{
    explicit PlayCountCache(store::Recorder *recorder) : recorder(recorder) { }

    // Reads the counts again unless a read is on its way.
    static void read(const std::shared_ptr<PlayCountCache> &cache)
    {
        if (!cache->recorder || cache->reading)
            return;
        cache->reading = true;
        const std::uint64_t games = cache->recorder->gamesHandedOver();
        cache->recorder->readPlayCounts(
                cache->recorder, [cache, games](const std::optional<PlayCounts> &played) {
                    cache->reading = false;
                    if (played) {
                        cache->played = played;
                        cache->gamesRead = games;
                    }
                    for (const std::function<void()> &ready : std::exchange(cache->waiting, {}))
                        ready();
                });
    }

    // `ready` is called once no read is on its way: at once, or when the
    // read comes back.
    void whenRead(std::function<void()> ready)
    {
        if (reading)
            waiting.push_back(std::move(ready));
        else
            ready();
    }

    // The counts by passage, in the deck's order; empty while no read has
    // succeeded.
    std::vector<std::int64_t> forReset()
    {
        if (!recorder)
            return {};
        // The game that ends got its row when it has been handed over.
        const std::uint64_t games = recorder->gamesHandedOver();
        if (games > gamesSeen && current >= 0)
            runGames.push_back({games, current});
        gamesSeen = games;
        std::vector<std::int64_t> result;
        if (!played)
            return result;
        for (const QString &key : keys) {
            const auto found = played->find(key);
            result.push_back(found == played->end() ? 0 : found->second);
        }
        for (const auto &[game, passage] : runGames) {
            if (game > gamesRead)
                ++result[static_cast<std::size_t>(passage)];
        }
        return result;
    }

    using PlayCounts = store::Recorder::PlayCounts;
    QPointer<store::Recorder> recorder;
    std::vector<QString> keys; // of the deck's passages
    std::optional<PlayCounts> played; // as the record last said
    std::uint64_t gamesRead = 0; // the recorder's games handed over before that read
    bool reading = false;
    std::vector<std::function<void()>> waiting;
    // The games of this run that got their row: their number among the
    // games handed over, and the passage they played.
    std::vector<std::pair<std::uint64_t, std::ptrdiff_t>> runGames;
    std::uint64_t gamesSeen = 0;
    std::ptrdiff_t current = -1; // the passage being played
};

} // namespace

std::shared_ptr<passages::PassageDeck> usePassageFile(const QString &path,
                                                      ui::Environment &environment,
                                                      store::Recorder *recorder,
                                                      std::function<void()> ready)
{
    if (path.isEmpty()) {
        ready();
        return nullptr;
    }
    passages::PassageFile file = passages::readPassageFile(path);
    const QString skipped = passages::skippedNote(file);
    if (!skipped.isEmpty())
        note(skipped);
    if (!file.usable()) {
        note(file.error);
        environment.reportError(file.error
                                + QStringLiteral(". The game goes on with its built-in texts."));
        ready();
        return nullptr;
    }

    auto deck = std::make_shared<passages::PassageDeck>(std::move(file.passages));
    auto counts = std::make_shared<PlayCountCache>(recorder);
    if (recorder) {
        recorder->setPassageSet(QFileInfo(path).fileName());
        for (const passages::Passage &passage : deck->passages())
            counts->keys.push_back(store::textKey(passage.text.whole()));
        // A game has got its row: the counts are read again, with it.
        QObject::connect(recorder, &store::Recorder::guessRecorded, recorder, [counts] {
            if (counts->recorder && counts->recorder->gamesHandedOver() > counts->gamesRead)
                PlayCountCache::read(counts);
        });
        deck->setPlayCounts(
                [counts](const std::vector<passages::Passage> &) { return counts->forReset(); });
        PlayCountCache::read(counts);
    }
    environment.nextPassage = [deck, counts]() -> std::optional<PlayText> {
        const passages::Passage &passage = deck->next();
        counts->current = &passage - deck->passages().data();
        return passage.text;
    };
    counts->whenRead(std::move(ready));
    return deck;
}

} // namespace velmora::app
