#pragma once

#include <QString>

#include <optional>

namespace velmora::app {

// The functions the secret-store module exports (keychainentry.cpp), under
// these names: reading a secret (nothing when none is kept or the store
// cannot be reached) and writing one (false when it could not be kept).
using ReadSecret = std::optional<QString>(const QString &key);
using WriteSecret = bool(const QString &key, const QString &secret);

inline constexpr char kReadSecretEntryPoint[] = "velmora_read_secret";
inline constexpr char kWriteSecretEntryPoint[] = "velmora_write_secret";

} // namespace velmora::app
