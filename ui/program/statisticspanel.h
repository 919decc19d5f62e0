#pragma once

#include <QtGlobal>

class QWidget;

namespace velmora {
class Game;
namespace store {
class Recorder;
}
namespace server {
class ServerLink;
}
} // namespace velmora

namespace velmora::ui {

struct Environment;

// What the program asks of the statistics window, whose code lives in a
// module of its own: the program reaches it through this interface alone.
class StatisticsPanel
{
public:
    virtual ~StatisticsPanel() = default;

    // The window itself, a child window of the main window.
    virtual QWidget *widget() = 0;
    // Shows the window, or brings it to the front, with fresh figures.
    virtual void showStatistics() = 0;
    // Recomputes every figure when the window is open.
    virtual void refreshIfVisible() = 0;
};

// Makes the statistics window of `game` as a child window of `parent`, with
// the record and the shared server when there are any (either may be null);
// null, with the reason reported through the environment, when the window
// cannot be made. The statistics module's one entry point has this type.
using CreateStatisticsPanel = StatisticsPanel *(const Environment &environment, const Game &game,
                                                store::Recorder *recorder,
                                                server::ServerLink *serverLink, QWidget *parent);

} // namespace velmora::ui
