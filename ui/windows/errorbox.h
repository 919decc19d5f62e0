#pragma once

#include <QString>

namespace velmora::ui {

inline const QString kApplicationTitle = QStringLiteral("Velmora");

// The message as the error box shows it: a full stop is added when the last
// character has a code above that of the full stop.
QString errorBoxText(const QString &message);

// A modal error box over all of the program's windows, captioned with the
// application title, with an error icon and OK.
void showErrorBox(const QString &message);

} // namespace velmora::ui
