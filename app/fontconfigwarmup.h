#pragma once

#include <thread>

namespace velmora::app {

// Lets fontconfig read its configuration and its font caches on a thread of
// its own, started before the application connects to the display, so that
// the main thread does not do it when the first window asks for a font.
// That reading (dozens of XML files) is most of what the first font costs.
// Fontconfig may be used from several threads at once: a thread that asks
// for the configuration while it is being read reads it too, and one of the
// two is kept.
class FontconfigWarmUp
{
public:
    FontconfigWarmUp();
    // Waits for the reading; once is enough, later calls return at once.
    void wait();
    // Waits too, if wait() was not called.
    ~FontconfigWarmUp() = default;

private:
    std::jthread m_thread;
};

} // namespace velmora::app
