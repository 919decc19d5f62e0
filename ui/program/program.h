#pragma once

#include "environment.h"
#include "velmora/gameevents.h"

#include <memory>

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

// The three windows of the program, created and wired in start-up order:
// the main window first (its reset runs, and may report an error, before
// any window is visible), then the result and About windows, both hidden.
// The secondary windows are owned by, and transient for, the main window.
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
    ResultWindow *resultWindow() const { return m_resultWindow; }
    AboutWindow *aboutWindow() const { return m_aboutWindow; }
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
    ResultWindow *m_resultWindow;
    AboutWindow *m_aboutWindow;
    Environment m_environment;
    store::Recorder *m_recorder;
    StatisticsPanel *m_statistics = nullptr;
    server::ServerLink *m_serverLink = nullptr;
};

} // namespace velmora::ui
