#include "application.h"
#include "groupboxframestyle.h"

namespace velmora::ui {

Application::Application(int &argc, char **argv, std::function<void(const QString &)> reportError)
    : QApplication(argc, argv), m_reportError(std::move(reportError))
{
    // The style Qt chose, with group-box frames that need no image plugin.
    setStyle(new GroupBoxFrameStyle(style()->name()));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        m_reportError(QString::fromUtf8(error.what()));
    } catch (...) {
        m_reportError(QStringLiteral("Unexpected error"));
    }
    return false;
}

} // namespace velmora::ui
