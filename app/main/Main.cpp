// Vantroke: turns a photograph into folded, creased or crumpled paper.

#include "app/SxStartupTrace.h"
#include "app/VantrokeApp.h"

#include <csignal>

namespace
{
#if defined(SIGPIPE)
/** A peer that drops a connection (a download, the display server, a script that stopped
    reading our output) must give the writer an error to handle, not end the program: JUCE's
    downloads ask curl not to guard their writes, and a debug build of JUCE prints its version
    from a static object, before main. So this runs first of all the program's initialisers.
*/
__attribute__ ((constructor (101))) void ignoreBrokenPipes()
{
    std::signal (SIGPIPE, SIG_IGN);
}
#endif

juce::JUCEApplicationBase* createVantrokeApp()
{
    return new VantrokeApp();
}
} // namespace

int main (int argc, char* argv[])
{
    SxStartupTrace::mark ("main");
    juce::JUCEApplicationBase::createInstance = &createVantrokeApp;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
