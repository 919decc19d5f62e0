#include "recordmodule.h"

namespace velmora::app {

RecordModule::RecordModule(const QString &path) : m_library(path)
{
    // Every symbol resolved at loading, so that a module that does not fit
    // the program fails here with a message; its symbols seen by the
    // statistics module, which takes the record's classes from it.
    m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::ExportExternalSymbolsHint);
}

const RecordEntry *RecordModule::entry(QString *whyNot)
{
    const std::lock_guard lock(m_mutex);
    if (!m_tried) {
        m_tried = true;
        if (!m_library.load()) {
            m_whyNot = QStringLiteral("the record module cannot be loaded: %1")
                               .arg(m_library.errorString()); // names the file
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
    return [module = std::move(module)](const QString &path, const store::Store::Options &options,
                                        QString *whyNot) -> std::unique_ptr<store::Store> {
        const RecordEntry *entry = module->entry(whyNot);
        return entry ? entry->makeStore(path, options) : nullptr;
    };
}

} // namespace velmora::app
