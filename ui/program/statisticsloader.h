#pragma once

#include "environment.h"

#include <QString>

namespace velmora::ui {

// The name under which the statistics module exports its
// CreateStatisticsPanel.
inline constexpr char kStatisticsEntryPoint[] = "velmora_create_statistics_window";

// Makes the statistics window from the module at `modulePath`, loaded when
// the window is first asked for: Qt Charts, which only this window uses,
// loads with it. A module that is missing or does not load is reported
// through the environment, naming it, each time the window is asked for
// (and no window is made); the program goes on.
std::function<CreateStatisticsPanel> statisticsFromModule(const QString &modulePath);

} // namespace velmora::ui
