#pragma once

#include "serveroptions.h"

#include <QString>

#include <functional>

namespace velmora::app {

// The desktop's secret store from the module at `modulePath`, loaded when a
// secret is first read or written: QtKeychain, and the D-Bus and secret
// service libraries it brings, are not loaded by a program that never needs
// a secret. A module that is missing or does not load is reported once
// through `report`, naming it; then reading finds nothing and writing
// fails, so that the password goes to the password file instead.
SecretStore secretsFromModule(const QString &modulePath,
                              std::function<void(const QString &)> report);

} // namespace velmora::app
