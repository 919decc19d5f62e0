#pragma once

#include <QObject>

class QWindow;

namespace velmora::app {

// Ends the event loop with status 0 once a window is exposed, that is, once
// it is actually on screen. Owned by the window it watches.
class QuitWhenShown : public QObject
{
    Q_OBJECT

public:
    explicit QuitWhenShown(QWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void quitOnce();

    QWindow *m_window;
    bool m_quitting = false;
};

} // namespace velmora::app
