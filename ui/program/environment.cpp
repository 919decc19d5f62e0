/*
 * Fills an Environment with the system's clock, locale and error box.
 */
#include "environment.h"
#include "errorbox.h"
#include "regionalsettings.h"

#include <QLocale>
#include <QTime>

namespace velmora::ui {

Environment Environment::system()
{
    // Members not set below stay empty, which their users take as "not provided".
    Environment environment;
    environment.clock = []() -> SourceResult<ClockTime> {
        const QTime now = QTime::currentTime();
        // An invalid QTime gives -1 for its hour, so it becomes a failure instead of a ClockTime.
        if (!now.isValid())
            return Error<SourceFailure>{SourceFailure::Unavailable,
                                        QStringLiteral("The clock cannot be read")};
        return ClockTime{now.hour(), now.minute(), now.second()};
    };
    environment.regionalSettings = []() -> SourceResult<RegionalSettings> {
        return regionalSettingsFor(QLocale::system());
    };
    environment.reportError = showErrorBox;
    return environment;
}

} // namespace velmora::ui
