#pragma once

#include "pendingrecords.h"
#include "store.h"

#include <QSet>

#include <memory>

namespace velmora::server {

// This machine's record of play as the uploader sees it: what the server
// lacks, read from the record's file, and marked there once the server has
// confirmed it. Opens its own connection to the file, in the thread that
// makes it.
class StoreRecords : public PendingRecords
{
public:
    explicit StoreRecords(const QString &databasePath);

    Result<UploadBatch> next(int maxGuesses) override;
    Result<> markUploaded(const UploadBatch &batch, const std::vector<RefusedGame> &refused,
                          const QString &login) override;
    void setAside(const RefusedGame &game) override;
    qint64 pendingGuesses() override;

    // A factory for the uploader, for the record at `databasePath`.
    static PendingRecordsFactory factory(const QString &databasePath);

private:
    bool recordExists() const;

    std::unique_ptr<store::Store> m_store;
    store::UploadBacklog m_last;
    QSet<QUuid> m_setAside;
};

} // namespace velmora::server
