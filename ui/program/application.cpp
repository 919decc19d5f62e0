#include "application.h"
#include "groupboxframestyle.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace velmora::ui {

Application::Application(int &argc, char **argv, std::function<void(const QString &)> reportError)
    : QApplication(argc, argv), m_reportError(std::move(reportError))
{
    // The style Qt chose, with group-box frames that need no image plugin.
    setStyle(new GroupBoxFrameStyle(style()->name()));
    loadQtTranslations(QLocale::system());
}

int Application::loadQtTranslations(const QLocale &locale)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int loaded = 0;
    // Qt Base's texts, and those of the other Qt modules the windows use.
    for (const char *catalogue : {"qtbase", "qtcharts"}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator)) {
            ++loaded;
        } else {
            delete translator;
        }
    }
    return loaded;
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
