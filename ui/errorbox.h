#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace velmora::ui {

inline const QString kApplicationTitle = QStringLiteral("Velmora");

// The message as the error box shows it: a full stop is added when the last
// character has a code above that of the full stop.
QString errorBoxText(const QString &message);

// A modal error box over all of the program's windows, captioned with the
// application title, with an error icon and OK.
void showErrorBox(const QString &message);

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
