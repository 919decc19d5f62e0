#include "statisticsfactory.h"
#include "statisticswindow.h"
#include "unit1.h"

namespace velmora::ui {

StatisticsWindow *createStatisticsWindow(const Environment &environment, TForm1 *mainWindow,
                                         store::Recorder *recorder, server::ServerLink *serverLink)
{
    auto *window = new StatisticsWindow(environment, mainWindow->game(), recorder, mainWindow);
    QObject::connect(mainWindow, &TForm1::letterSolved, window,
                     &StatisticsWindow::refreshIfVisible);
    QObject::connect(mainWindow, &TForm1::gameReset, window, &StatisticsWindow::refreshIfVisible);
    window->setServerLink(serverLink);
    return window;
}

} // namespace velmora::ui
