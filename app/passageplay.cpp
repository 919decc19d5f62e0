#include "passageplay.h"
#include "passagedeck.h"
#include "passagefile.h"
#include "passagereport.h"
#include "recorder.h"

#include <QFileInfo>
#include <QPointer>

#include <cstdio>

namespace velmora::app {

namespace {

void note(const QString &message)
{
    std::fputs(QStringLiteral("velmora: %1\n").arg(message).toLocal8Bit().constData(), stderr);
}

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
        // The keys of the passages, worked out once.
        std::vector<QString> keys;
        for (const passages::Passage &passage : deck->passages())
            keys.push_back(store::textKey(passage.text.whole()));
        QPointer<store::Recorder> guarded(recorder);
        deck->setPlayCounts([guarded, keys](const std::vector<passages::Passage> &) {
            std::vector<std::int64_t> counts;
            // Read after every game recorded so far; no record: at random.
            std::optional<std::map<QString, std::int64_t>> played;
            if (guarded)
                played = guarded->playCounts();
            if (!played)
                return counts;
            for (const QString &key : keys) {
                const auto found = played->find(key);
                counts.push_back(found == played->end() ? 0 : found->second);
            }
            return counts;
        });
    }
    environment.nextPassage = [deck]() -> std::optional<PlayText> {
        return deck->next().text;
    };
    return deck;
}

} // namespace velmora::app
