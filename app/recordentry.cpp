// The record module's entry (recordentry.h): built into the module only.
#include "recordentry.h"

#include "recordcommands.h"
#include "servercommands.h"
#include "serverlink.h"
#include "velmora/buildstamp.h"

namespace {

using namespace velmora;

// Filled by position, so the order here must follow the fields of RecordEntry.
const app::RecordEntry kEntry{
        [](const QString &path,
           const store::Record::Options &options) -> std::unique_ptr<store::Record> {
            return std::make_unique<store::Store>(path, options);
        },
        &app::runRecordCommand,
        &app::signInToServer,
        [](const app::ServerOptions &options, const QString &database, store::Recorder *recorder) {
            // Ownership leaves as a raw pointer; the next function takes it back, stops the link
            // and then deletes it.
            return app::startServerLink(options, database, recorder).release();
        },
        [](server::ServerLink *link) {
            if (!link)
                return;
            link->stop();
            delete link;
        },
        &app::signOutOfServer,
        &app::reportDocument,
};

} // namespace

extern "C" Q_DECL_EXPORT const char *velmora_record_build()
{
    return VELMORA_BUILD_STAMP;
}

// The program finds the function by name and casts its address, so a differing signature would go
// unnoticed there; it is checked here instead.
static_assert(std::is_same_v<decltype(velmora_record_build), velmora::BuildStampFunction>);

extern "C" Q_DECL_EXPORT const app::RecordEntry *velmora_record_entry()
{
    return &kEntry;
}
