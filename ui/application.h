#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace velmora::ui {

// The application object: catches any exception that escapes an event
// handler, reports it and lets the event loop go on.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);

    void setErrorReporter(std::function<void(const QString &)> reporter);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    std::function<void(const QString &)> m_reportError;
};

} // namespace velmora::ui
