#include "environment.h"
#include "errorbox.h"
#include "regionalsettings.h"

#include <QLocale>
#include <QTime>

namespace velmora::ui {

Environment Environment::system()
{
    Environment environment;
    environment.clock = [] {
        const QTime now = QTime::currentTime();
        return ClockTime{now.hour(), now.minute(), now.second()};
    };
    environment.regionalSettings = [] {
        return regionalSettingsFor(QLocale::system());
    };
    environment.reportError = showErrorBox;
    return environment;
}

} // namespace velmora::ui
