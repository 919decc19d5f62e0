#pragma once

// Records kept in memory, handed to the uploader as if they were this
// machine's record of play: what is sent and what is confirmed can be
// looked at from the test.
#include "pendingrecords.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <set>

namespace velmora::testing {

class MemoryRecords
{
public:
    void addGame(const server::GameRecord &game)
    {
        QMutexLocker lock(&m_mutex);
        m_games.push_back({game, false});
    }
    void addGuess(const server::GuessRecord &guess)
    {
        QMutexLocker lock(&m_mutex);
        m_guesses.push_back({guess, false});
    }
    void addEnd(const server::GameEndRecord &end)
    {
        QMutexLocker lock(&m_mutex);
        m_ends.push_back({end, false});
    }
    qint64 pending()
    {
        QMutexLocker lock(&m_mutex);
        qint64 n = 0;
        for (const auto &guess : m_guesses)
            n += guess.second ? 0 : 1;
        return n;
    }
    std::vector<server::GuessRecord> guesses()
    {
        QMutexLocker lock(&m_mutex);
        std::vector<server::GuessRecord> all;
        for (const auto &guess : m_guesses)
            all.push_back(guess.first);
        return all;
    }
    // How many times the uploader has read the records: once a try.
    int reads() const { return m_reads; }
    // Makes the next reading of the records fail, as a locked file would.
    void failNextRead() { m_failNextRead = true; }

    // The view the uploader gets, made in its thread.
    server::PendingRecordsFactory factory(std::shared_ptr<MemoryRecords> self)
    {
        return [self]() -> std::unique_ptr<server::PendingRecords> {
            return std::make_unique<View>(self);
        };
    }

private:
    class View : public server::PendingRecords
    {
    public:
        explicit View(std::shared_ptr<MemoryRecords> records) : m_records(std::move(records)) { }

        server::Result<server::UploadBatch> next(int maxGuesses) override
        {
            MemoryRecords &r = *m_records;
            ++r.m_reads;
            QMutexLocker lock(&r.m_mutex);
            server::UploadBatch batch;
            if (r.m_failNextRead.exchange(false))
                return server::Error{server::Failure::Record,
                                     QStringLiteral("the record is locked")};
            // The bookmark of the batch, kept until it is confirmed (as the
            // record keeps its last backlog): guesses as indexes, then -1,
            // then ends, then -2, then games.
            QList<qint64> &token = m_lastToken;
            token.clear();
            std::set<QUuid> referenced;
            for (std::size_t i = 0;
                 i < r.m_guesses.size() && int(batch.guesses.size()) < maxGuesses; ++i) {
                if (!r.m_guesses[i].second && !m_setAside.count(r.m_guesses[i].first.game)) {
                    batch.guesses.push_back(r.m_guesses[i].first);
                    token.append(qint64(i));
                    referenced.insert(r.m_guesses[i].first.game);
                }
            }
            token.append(-1);
            for (std::size_t i = 0; i < r.m_ends.size(); ++i) {
                if (!r.m_ends[i].second && !m_setAside.count(r.m_ends[i].first.game)) {
                    batch.ends.push_back(r.m_ends[i].first);
                    token.append(qint64(i));
                    referenced.insert(r.m_ends[i].first.game);
                }
            }
            token.append(-2);
            for (std::size_t i = 0; i < r.m_games.size(); ++i) {
                if ((!r.m_games[i].second && !m_setAside.count(r.m_games[i].first.game))
                    || referenced.count(r.m_games[i].first.game)) {
                    batch.games.push_back(r.m_games[i].first);
                    token.append(qint64(i));
                }
            }
            return batch;
        }

        server::Result<> markUploaded(const server::UploadBatch &,
                                      const std::vector<server::RefusedGame> &refused,
                                      const QString &) override
        {
            MemoryRecords &r = *m_records;
            QMutexLocker lock(&r.m_mutex);
            std::set<QUuid> kept;
            for (const server::RefusedGame &game : refused)
                kept.insert(game.game);
            int part = 0;
            for (const qint64 index : m_lastToken) {
                if (index < 0) {
                    part = int(-index);
                    continue;
                }
                const QUuid game = part == 0   ? r.m_guesses[std::size_t(index)].first.game
                                   : part == 1 ? r.m_ends[std::size_t(index)].first.game
                                               : r.m_games[std::size_t(index)].first.game;
                if (kept.count(game))
                    continue;
                if (part == 0)
                    r.m_guesses[std::size_t(index)].second = true;
                else if (part == 1)
                    r.m_ends[std::size_t(index)].second = true;
                else
                    r.m_games[std::size_t(index)].second = true;
            }
            return {};
        }

        void setAside(const server::RefusedGame &game) override { m_setAside.insert(game.game); }
        qint64 pendingGuesses() override { return m_records->pending(); }

    private:
        std::shared_ptr<MemoryRecords> m_records;
        std::set<QUuid> m_setAside;
        QList<qint64> m_lastToken;
    };

    QMutex m_mutex;
    std::vector<std::pair<server::GameRecord, bool>> m_games;
    std::vector<std::pair<server::GuessRecord, bool>> m_guesses;
    std::vector<std::pair<server::GameEndRecord, bool>> m_ends;
    std::atomic<bool> m_failNextRead{false};
    std::atomic<int> m_reads{0};
};

} // namespace velmora::testing
