#include "storerecords.h"

#include <QFileInfo>

#include <algorithm>

namespace velmora::server {

StoreRecords::StoreRecords(const QString &databasePath)
    : m_store(std::make_unique<store::Store>(databasePath))
{ }

PendingRecordsFactory StoreRecords::factory(const QString &databasePath)
{
    return [databasePath]() -> std::unique_ptr<PendingRecords> {
        return std::make_unique<StoreRecords>(databasePath);
    };
}

bool StoreRecords::recordExists() const
{
    // The uploader never makes the record: the program that plays does,
    // with its first solved letter. Two openers making one new file at once
    // compete for it; until it is there, nothing waits.
    return m_store->isOpen() || QFileInfo::exists(m_store->path());
}

Result<UploadBatch> StoreRecords::next(int maxGuesses)
{
    UploadBatch batch;
    if (!recordExists())
        return batch;
    auto backlog = m_store->uploadBacklog(maxGuesses, m_setAside);
    if (!backlog)
        return Error{Failure::Record, backlog.message()};
    m_last = std::move(*backlog);
    for (const store::UploadGame &game : m_last.games) {
        batch.games.push_back({game.start.id, game.start.player, game.start.started,
                               game.start.textIndex, game.passage,
                               game.start.textIndex < 0 ? game.passageText : QString(),
                               game.betting});
        if (game.outcome != store::outcomeName(store::Outcome::Playing))
            batch.ends.push_back({game.start.id, game.outcome});
    }
    batch.guesses.reserve(m_last.guesses.size());
    for (const store::ExportRow &row : m_last.guesses)
        batch.guesses.push_back({row.game, row.position, row.letter, row.attempts});
    batch.bets.reserve(m_last.bets.size());
    for (const store::BetRow &row : m_last.bets) {
        BetRecord bet{row.game, row.position, row.letter, {}};
        std::copy(row.chips.begin(), row.chips.end(), bet.chips.begin());
        batch.bets.push_back(bet);
    }
    return batch;
}

Result<> StoreRecords::markUploaded(const UploadBatch &, const std::vector<RefusedGame> &refused,
                                    const QString &login)
{
    store::UploadBacklog held = m_last;
    std::erase_if(held.games, [&](const store::UploadGame &game) {
        return std::any_of(refused.begin(), refused.end(),
                           [&](const RefusedGame &r) { return r.game == game.start.id; });
    });
    if (const auto marked = m_store->markUploaded(held, login); !marked)
        return Error{Failure::Record, marked.message()};
    return {};
}

void StoreRecords::setAside(const RefusedGame &game)
{
    m_setAside.insert(game.game);
    // When the mark cannot be written, the game is still left out for
    // this run and set aside again on the next.
    if (game.problem == QLatin1String("malformed"))
        (void)m_store->setAsideUpload(game.game, game.problem);
}

qint64 StoreRecords::pendingGuesses()
{
    if (!recordExists())
        return 0;
    return m_store->pendingUploadCount().value_or(-1);
}

} // namespace velmora::server
