#pragma once

#include "recordentry.h"
#include "storemaker.h"

#include <QLibrary>
#include <QString>

#include <memory>
#include <mutex>

namespace velmora::app {

// The record module: everything that works on a database, with Qt SQL and
// its drivers, which the program loads only when it first needs one (the
// first solved letter, the statistics, a command on the record, a class
// server), so that starting and playing until then load none of it. Loaded
// once and never unloaded; a module of another build (its stamp is not
// this build's) is refused, naming it, before anything of it runs, and
// unloaded. The statistics module links it. May be used from any thread.
class RecordModule
{
public:
    explicit RecordModule(const QString &path);
    RecordModule(const RecordModule &) = delete;
    RecordModule &operator=(const RecordModule &) = delete;

    // The module's entry, loading the module at the first call; null, with
    // the reason (naming the file) in `whyNot`, when it cannot be loaded.
    const RecordEntry *entry(QString *whyNot = nullptr);

    // Stores made by the module, loading it with the first.
    static store::StoreMaker stores(std::shared_ptr<RecordModule> module);

private:
    std::mutex m_mutex;
    QLibrary m_library;
    bool m_tried = false;
    const RecordEntry *m_entry = nullptr;
    QString m_whyNot;
};

} // namespace velmora::app
