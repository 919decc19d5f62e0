/*
 * Runs FcInit on its own thread from construction on; wait joins that thread.
 */
#include "fontconfigwarmup.h"

#include <fontconfig/fontconfig.h>

namespace velmora::app {

FontconfigWarmUp::FontconfigWarmUp() : m_thread([] { FcInit(); }) { }

void FontconfigWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace velmora::app
