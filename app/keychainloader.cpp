#include "keychainloader.h"

#include "keychainentry.h"

#include <QLibrary>

#include <memory>

namespace velmora::app {

namespace {

// The module, loaded at the first call; never unloaded.
struct SecretModule
{
    QLibrary library;
    std::function<void(const QString &)> report;
    bool tried = false;
    ReadSecret *read = nullptr;
    WriteSecret *write = nullptr;
    RemoveSecret *remove = nullptr;

    // Whether the module's functions can be called: loads it at the first
    // call, and reports a failure then only.
    bool load()
    {
        if (tried)
            return read && write && remove;
        tried = true;
        const auto fail = [this](const QString &reason) {
            report(QStringLiteral("velmora: the desktop's secret store cannot be used: %1")
                           .arg(reason));
            return false;
        };
        // Every symbol resolved at loading, so that a module that does not
        // fit the program fails here with a message.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load())
            return fail(library.errorString()); // names the file
        read = reinterpret_cast<ReadSecret *>(library.resolve(kReadSecretEntryPoint));
        write = reinterpret_cast<WriteSecret *>(library.resolve(kWriteSecretEntryPoint));
        remove = reinterpret_cast<RemoveSecret *>(library.resolve(kRemoveSecretEntryPoint));
        if (!read || !write || !remove) {
            read = nullptr;
            write = nullptr;
            remove = nullptr;
            return fail(QStringLiteral("%1 is not the secret-store module of this program")
                                .arg(library.fileName()));
        }
        return true;
    }
};

} // namespace

SecretStore secretsFromModule(const QString &modulePath,
                              std::function<void(const QString &)> report)
{
    // Shared by the copies of the two functions.
    auto module = std::make_shared<SecretModule>();
    module->library.setFileName(modulePath);
    module->report = std::move(report);
    return {[module](const QString &key) -> std::optional<QString> {
                if (!module->load())
                    return std::nullopt;
                return module->read(key);
            },
            [module](const QString &key, const QString &secret) {
                return module->load() && module->write(key, secret);
            },
            [module](const QString &key) {
                return module->load() && module->remove(key);
            }};
}

} // namespace velmora::app
