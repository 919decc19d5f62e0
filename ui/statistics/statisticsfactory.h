#pragma once

#include "environment.h"

namespace velmora::ui {

// Makes the statistics window as CreateStatisticsWindow says: a child
// window of `mainWindow`, refreshed when a letter is solved and when a new
// game begins.
StatisticsWindow *createStatisticsWindow(const Environment &environment, TForm1 *mainWindow,
                                         store::Recorder *recorder, server::ServerLink *serverLink);

} // namespace velmora::ui
