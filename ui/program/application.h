#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace velmora::ui {

// The application object: catches any exception that escapes an event
// handler, reports it through `reportError` (the environment's reporter, so
// that one path shows every error) and lets the event loop go on.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv, std::function<void(const QString &)> reportError);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    std::function<void(const QString &)> m_reportError;
};

} // namespace velmora::ui
