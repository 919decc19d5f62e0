#pragma once

#include "statisticspanel.h"

namespace velmora::ui {

// Makes the statistics window as CreateStatisticsPanel says.
StatisticsPanel *createStatisticsWindow(const Environment &environment, const Game &game,
                                        store::Recorder *recorder, server::ServerLink *serverLink,
                                        QWidget *parent);

} // namespace velmora::ui
