#pragma once

#include <QString>

#include <optional>

namespace velmora::app {

// The functions the secret-store module exports (keychainentry.cpp), under
// these names: reading a secret (nothing when none is kept or the store
// cannot be reached), writing one (false when it could not be kept) and
// removing one (false when none was removed).
using ReadSecret = std::optional<QString>(const QString &key);
using WriteSecret = bool(const QString &key, const QString &secret);
using RemoveSecret = bool(const QString &key);

inline constexpr char kReadSecretEntryPoint[] = "velmora_read_secret";
inline constexpr char kWriteSecretEntryPoint[] = "velmora_write_secret";
inline constexpr char kRemoveSecretEntryPoint[] = "velmora_remove_secret";

} // namespace velmora::app
