#pragma once

#include "record.h"

#include <QString>

#include <functional>
#include <memory>

namespace velmora::store {

// Makes the stores a recorder works with: its record, and the read-only
// looks before it. The program's are made by the record module, loaded
// when the first is made; a store that cannot be made is null, with the
// reason in `whyNot`.
using StoreMaker = std::function<std::unique_ptr<Record>(
        const QString &path, const Record::Options &options, QString *whyNot)>;

// Stores made by the code linked in with the caller (the record module's
// and the tests').
StoreMaker directStores();

} // namespace velmora::store
