#include "recordmodule.h"
#include "velmora/buildstamp.h"

namespace velmora::app {

RecordModule::RecordModule(const QString &path) : m_library(path)
{
    // Every symbol resolved at loading, so that a module that does not fit
    // the program fails here with a message.
    m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
}

const RecordEntry *RecordModule::entry(QString *whyNot)
{
    const std::lock_guard lock(m_mutex);
    if (!m_tried) {
        m_tried = true;
        const auto stamp = reinterpret_cast<BuildStampFunction *>(
                m_library.load() ? m_library.resolve(kRecordBuildPoint) : nullptr);
        if (!m_library.isLoaded()) {
            m_whyNot = QStringLiteral("the record module cannot be loaded: %1")
                               .arg(m_library.errorString()); // names the file
        } else if (!isThisBuild(stamp ? stamp() : nullptr)) {
            // Its entry may not have this program's layout: nothing more of
            // it is run. A library with neither the stamp nor the entry is
            // no module of this program at all.
            m_whyNot = !stamp && !m_library.resolve(kRecordEntryPoint)
                               ? QStringLiteral("%1 is not the record module of this program")
                                         .arg(m_library.fileName())
                               : QStringLiteral("%1 is the record module of another build of "
                                                "Velmora (this program is %2); install the "
                                                "program and its modules together")
                                         .arg(m_library.fileName(),
                                              QString::fromLatin1(VELMORA_BUILD_STAMP));
            m_library.unload();
        } else if (const auto entry
                   = reinterpret_cast<RecordEntryFunction *>(m_library.resolve(kRecordEntryPoint));
                   !entry || !entry()) {
            m_whyNot = QStringLiteral("%1 is not the record module of this program")
                               .arg(m_library.fileName());
        } else {
            m_entry = entry();
        }
    }
    if (!m_entry && whyNot)
        *whyNot = m_whyNot;
    return m_entry;
}

store::StoreMaker RecordModule::stores(std::shared_ptr<RecordModule> module)
{
    return [module = std::move(module)](const QString &path, const store::Record::Options &options,
                                        QString *whyNot) -> std::unique_ptr<store::Record> {
        const RecordEntry *entry = module->entry(whyNot);
        return entry ? entry->makeStore(path, options) : nullptr;
    };
}

} // namespace velmora::app
