// A module as another build of the program makes it: it answers the
// build's question with another stamp (or, built with NO_STAMP, as a build
// from before stamps, not at all), and its entries, whose layout the
// program cannot know, end the process if they are ever run.
#include <cstdlib>

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef NO_STAMP
MODULE_EXPORT const char *velmora_record_build()
{
    return "0.9+another";
}

MODULE_EXPORT const char *velmora_statistics_build()
{
    return "0.9+another";
}
#endif

MODULE_EXPORT const void *velmora_record_entry()
{
    std::abort();
}

MODULE_EXPORT void *velmora_create_statistics_window()
{
    std::abort();
}

MODULE_EXPORT void *velmora_save_report_pdf()
{
    std::abort();
}
