#include "quitwhenshown.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace velmora::app {

QuitWhenShown::QuitWhenShown(QWindow *window) : QObject(window), m_window(window)
{
    m_window->installEventFilter(this);
    if (m_window->isExposed())
        quitOnce();
}

bool QuitWhenShown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed())
        quitOnce();
    return false;
}

void QuitWhenShown::quitOnce()
{
    if (m_quitting)
        return;
    m_quitting = true;
    // Queued: the window may be exposed before the event loop has started,
    // and a quit outside the loop would be lost.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

} // namespace velmora::app
