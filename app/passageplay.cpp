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
// The counts change only when a game gets its row, with its first letter:
// they are read again on the record's thread once that letter is written,
// so that a reset takes them without waiting. A reset that comes before
// that read is back (or at the first game) reads them itself, after
// everything handed to the record, and waits.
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
        if (!recorder)
            return {};
        if (!known || gamesCounted != recorder->gamesHandedOver()) {
            const std::uint64_t games = recorder->gamesHandedOver();
            const std::optional<std::map<QString, std::int64_t>> played = recorder->playCounts();
            counts = byPassage(played);
            // A record that cannot be read now is asked again next time;
            // without it the passages are taken at random.
            known = played.has_value();
            gamesCounted = games;
        }
        return counts;
    }

    // A guess was written: when a game has begun since the counts were
    // read, they are read again.
    static void guessRecorded(const std::shared_ptr<PlayCountCache> &cache)
    {
        if (!cache->recorder || cache->reading)
            return;
        const std::uint64_t games = cache->recorder->gamesHandedOver();
        if (cache->known && cache->gamesCounted == games)
            return;
        cache->reading = true;
        const QString player = cache->recorder->player();
        cache->recorder->read(cache->recorder, [cache, games, player](store::Store *record) {
            std::optional<std::map<QString, std::int64_t>> played;
            if (record) {
                if (auto counts = record->playCounts(player))
                    played = std::move(*counts);
            }
            // Back on the recorder's thread; a reset that read for itself
            // meanwhile has counts as new.
            return [cache, games, played = std::move(played)] {
                cache->reading = false;
                if (!played || (cache->known && cache->gamesCounted >= games))
                    return;
                cache->counts = cache->byPassage(played);
                cache->known = true;
                cache->gamesCounted = games;
            };
        });
    }

    QPointer<store::Recorder> recorder;
    std::vector<QString> keys;
    std::vector<std::int64_t> counts;
    bool known = false;
    bool reading = false;
    std::uint64_t gamesCounted = 0; // the recorder's games handed over, as read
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
        QObject::connect(recorder, &store::Recorder::guessRecorded, recorder,
                         [counts] { PlayCountCache::guessRecorded(counts); });
        deck->setPlayCounts(
                [counts](const std::vector<passages::Passage> &) { return counts->forReset(); });
    }
    environment.nextPassage = [deck]() -> std::optional<PlayText> {
        return deck->next().text;
    };
    return deck;
}

} // namespace velmora::app
