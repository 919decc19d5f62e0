// The entry points of the secret-store module, which the program loads when
// a secret is first needed (see keychainloader.h): QtKeychain, which only
// the secret store uses, loads with it.
#include "keychainentry.h"
#include "keychainsecrets.h"

extern "C" Q_DECL_EXPORT std::optional<QString> velmora_read_secret(const QString &key)
{
    return velmora::app::KeychainSecrets::read(key);
}

extern "C" Q_DECL_EXPORT bool velmora_write_secret(const QString &key, const QString &secret)
{
    return velmora::app::KeychainSecrets::write(key, secret);
}

extern "C" Q_DECL_EXPORT bool velmora_remove_secret(const QString &key)
{
    return velmora::app::KeychainSecrets::remove(key);
}

// The loader takes the entry points for these types.
static_assert(std::is_same_v<decltype(velmora_read_secret), velmora::app::ReadSecret>);
static_assert(std::is_same_v<decltype(velmora_write_secret), velmora::app::WriteSecret>);
static_assert(std::is_same_v<decltype(velmora_remove_secret), velmora::app::RemoveSecret>);
