/*
 * Builds the statistics window and returns it as a StatisticsPanel; the server link is set after
 * construction, because the constructor does not take one.
 */
#include "statisticsfactory.h"
#include "statisticswindow.h"

namespace velmora::ui {

StatisticsPanel *createStatisticsWindow(const Environment &environment, const Game &game,
                                        store::Recorder *recorder, server::ServerLink *serverLink,
                                        QWidget *parent)
{
    auto *window = new StatisticsWindow(environment, game, recorder, parent);
    window->setServerLink(serverLink);
    return window;
}

} // namespace velmora::ui
