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

namespace velmora::app {

namespace {

void note(const QString &message)
{
    std::fputs(QStringLiteral("velmora: %1\n").arg(message).toLocal8Bit().constData(), stderr);
}

// How often the player has played each passage, as the record last said.
// A reset takes the counts read after the last game's first letter was
// recorded; only when that read has not come back yet (a reset within
// moments of it), or at the first game, does it read them itself and wait.
struct PlayCountCache
{
    explicit PlayCountCache(store::Recorder *recorder) : recorder(recorder) { }

    // The counts by passage, in the deck's order; empty without a record.
    std::vector<std::int64_t>
    byPassage(const std::optional<std::map<QString, std::int64_t>> &played)
    {
        std::vector<std::int64_t> result;
        if (!played)
            return result;
        for (const QString &key : keys) {
            const auto found = played->find(key);
            result.push_back(found == played->end() ? 0 : found->second);
        }
        return result;
    }

    std::vector<std::int64_t> forReset()
    {
        if (!current && recorder) {
            // Read after every game recorded so far; no record: at random.
            std::optional<std::map<QString, std::int64_t>> played;
            recorder->withStore(
                    [&](store::Store &record) { played = record.playCounts(recorder->player()); });
            counts = byPassage(played);
            // A record that cannot be read now is asked again next time.
            current = played.has_value();
        }
        // The game now beginning has no letter recorded yet.
        gameCounted = false;
        return counts;
    }

    // A guess was committed: the first one of a game adds the game to the
    // counts, which are read again.
    static void gameRecorded(const std::shared_ptr<PlayCountCache> &cache)
    {
        if (cache->gameCounted || !cache->recorder)
            return;
        cache->gameCounted = true;
        cache->current = false;
        const std::uint64_t read = ++cache->reads;
        const QString player = cache->recorder->player();
        cache->recorder->read(cache->recorder, [cache, read, player](store::Store *record) {
            std::optional<std::map<QString, std::int64_t>> played;
            if (record)
                played = record->playCounts(player);
            // Back on the recorder's thread: a later read, or a reset that
            // read for itself, wins.
            return [cache, read, played = std::move(played)] {
                if (read != cache->reads || cache->current)
                    return;
                cache->counts = cache->byPassage(played);
                cache->current = played.has_value();
            };
        });
    }

    QPointer<store::Recorder> recorder;
    std::vector<QString> keys;
    std::vector<std::int64_t> counts;
    bool current = false; // the counts include every game with a letter
    bool gameCounted = true; // the game being played is in the counts
    std::uint64_t reads = 0;
};

} // namespace

std::shared_ptr<passages::PassageDeck>
usePassageFile(const QString &path, ui::Environment &environment, store::Recorder *recorder)
{
    if (path.isEmpty())
        return nullptr;
    passages::PassageFile file = passages::readPassageFile(path);
    const QString skipped = passages::skippedNote(file);
    if (!skipped.isEmpty())
        note(skipped);
    if (!file.usable()) {
        note(file.error);
        environment.reportError(file.error
                                + QStringLiteral(". The game goes on with its built-in texts."));
        return nullptr;
    }

    auto deck = std::make_shared<passages::PassageDeck>(std::move(file.passages));
    if (recorder) {
        recorder->setPassageSet(QFileInfo(path).fileName());
        auto counts = std::make_shared<PlayCountCache>(recorder);
        for (const passages::Passage &passage : deck->passages())
            counts->keys.push_back(store::textKey(passage.text.whole()));
        // Read again on the record's thread once a game's first letter is
        // in the record, so that the next reset need not wait for it.
        QObject::connect(recorder, &store::Recorder::guessRecorded, recorder,
                         [counts] { PlayCountCache::gameRecorded(counts); });
        deck->setPlayCounts(
                [counts](const std::vector<passages::Passage> &) { return counts->forReset(); });
    }
    environment.nextPassage = [deck]() -> std::optional<PlayText> {
        return deck->next().text;
    };
    return deck;
}

} // namespace velmora::app
