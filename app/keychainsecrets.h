#pragma once

#include <QString>

#include <optional>

namespace velmora::app {

// The desktop's secret store (through QtKeychain), for the password of a
// player's login on the class server. Used only where a desktop session bus
// runs; elsewhere reading finds nothing and writing fails at once, and the
// password goes to the password file instead.
class KeychainSecrets
{
public:
    static std::optional<QString> read(const QString &key);
    static bool write(const QString &key, const QString &secret);
    // True when a secret was kept under `key` and is now gone.
    static bool remove(const QString &key);
};

} // namespace velmora::app
