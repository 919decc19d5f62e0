#pragma once

#include "environment.h"

#include <memory>

namespace velmora::store {
class Recorder;
}
namespace velmora::server {
class ServerLink;
}

namespace velmora::ui {

class StatisticsWindow;
class TForm1;
class TForm2;
class TForm3;

// The three windows of the program, created and wired in start-up order:
// the main window first (its reset runs, and may report an error, before
// any window is visible), then the result and About windows, both hidden.
// The secondary windows are owned by, and transient for, the main window.
class Program
{
public:
    // With a recorder, every right guess is recorded and the statistics
    // cover every recorded game; without one nothing is recorded.
    explicit Program(Environment environment, store::Recorder *recorder = nullptr);
    ~Program();

    TForm1 *form1() const { return m_form1.get(); }
    TForm2 *form2() const { return m_form2; }
    TForm3 *form3() const { return m_form3; }
    // The shared server, shown in the statistics window; set before it
    // is first opened.
    void setServerLink(server::ServerLink *link) { m_serverLink = link; }
    // The statistics window, made by the environment at first use; throws
    // when it cannot be made.
    StatisticsWindow *statistics();

    // Shows the main window at its designed place.
    void show();

private:
    std::unique_ptr<TForm1> m_form1;
    TForm2 *m_form2;
    TForm3 *m_form3;
    Environment m_environment;
    store::Recorder *m_recorder;
    StatisticsWindow *m_statistics = nullptr;
    server::ServerLink *m_serverLink = nullptr;
};

} // namespace velmora::ui
