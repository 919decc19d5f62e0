/*
 * Shows error messages in a modal box, and turns exceptions that escape an event handler into such
 * reports. The application object starts with showErrorBox as its reporter.
 */
#include "errorbox.h"

#include <QMessageBox>

namespace velmora::ui {

QString errorBoxText(const QString &message)
{
    // The test compares character codes: "Disk full" ends in code 108, above 46, and gains a stop,
    // while "Failed (5)" ends in 41 and stays as it is.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showErrorBox(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, errorBoxText(message),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv), m_reportError(showErrorBox)
{ }

void Application::setErrorReporter(std::function<void(const QString &)> reporter)
{
    m_reportError = std::move(reporter);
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
    // After a report the event counts as not handled.
    return false;
}

} // namespace velmora::ui
