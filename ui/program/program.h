#pragma once

#include "environment.h"
#include "velmora/gameevents.h"

#include <QString>

#include <memory>
#include <optional>

namespace velmora::store {
class Recorder;
}
namespace velmora::server {
class ServerLink;
}

namespace velmora::ui {

class MainWindow;
class ResultWindow;
class AboutWindow;
class StatisticsPanel;

// The three windows of the program: the main window is created and wired
// first (its reset runs, and may report an error, before any window is
// visible); the result and About windows are made hidden when first needed,
// so that nothing of theirs is built or measured before the main window
// shows. The secondary windows are owned by, and transient for, the main
// window.
// Every connection between the windows, the record and the statistics is
// made here.
class Program
{
public:
    // With a recorder, every right guess is recorded and the statistics
    // cover every recorded game; without one nothing is recorded.
    explicit Program(Environment environment, store::Recorder *recorder = nullptr);
    ~Program();

    MainWindow *mainWindow() const { return m_mainWindow.get(); }
    // Made, hidden, at the first call.
    ResultWindow *resultWindow();
    AboutWindow *aboutWindow();
    // Whether the result window is showing, without making it.
    bool resultShown() const;
    // The shared server, shown in the statistics window; set before it
    // is first opened.
    void setServerLink(server::ServerLink *link) { m_serverLink = link; }
    // The statistics window, made by the environment at first use; null,
    // with the reason reported, when it cannot be made.
    StatisticsPanel *statistics();

    // Shows the main window at its designed place.
    void show();

private:
    // The record first, then the statistics, which read what it holds.
    void gameStarted(const NewGame &game);
    void letterSolved(const SolvedLetter &letter);

    std::unique_ptr<MainWindow> m_mainWindow;
    ResultWindow *m_resultWindow = nullptr;
    AboutWindow *m_aboutWindow = nullptr;
    // The estimate after the latest right guess, for a result window made
    // later; none before the first.
    std::optional<QString> m_resultValue;
    Environment m_environment;
    store::Recorder *m_recorder;
    StatisticsPanel *m_statistics = nullptr;
    server::ServerLink *m_serverLink = nullptr;
};

} // namespace velmora::ui
