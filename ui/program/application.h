#pragma once

#include <QApplication>
#include <QLocale>
#include <QString>

#include <functional>

namespace velmora::ui {

// The application object. The windows' handlers do not throw: what can
// fail gives its failure as a value, which they report. This is the one
// last resort for what no handler expects (memory running out, a fault in
// a library): an exception that escapes an event handler is reported
// through `reportError` (the environment's reporter, so that one path shows
// every error) and the event loop goes on.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv, std::function<void(const QString &)> reportError);

    bool notify(QObject *receiver, QEvent *event) override;

    // Qt's own texts (file dialogs, standard buttons, context menus) in the
    // language of `locale`, from Qt's translations (Debian's
    // qt6-translations-l10n); the number of catalogues installed, 0 where
    // Qt has none for that language, which leaves them in English.
    static int loadQtTranslations(const QLocale &locale);

private:
    std::function<void(const QString &)> m_reportError;
};

} // namespace velmora::ui
