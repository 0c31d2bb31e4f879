// Vantroke: turns a photograph into folded, creased or crumpled paper.

#include "app/SxStartupTrace.h"
#include "app/VantrokeApp.h"

#include <csignal>

namespace
{
juce::JUCEApplicationBase* createVantrokeApp()
{
    return new VantrokeApp();
}
} // namespace

int main (int argc, char* argv[])
{
#if defined(SIGPIPE)
    // A peer that drops a connection (a download, the display server, a script that stopped
    // reading our output) must give the writer an error to handle, not end the program:
    // JUCE's downloads ask curl not to guard its writes, and JUCE writes before any of our
    // set-up runs.
    std::signal (SIGPIPE, SIG_IGN);
#endif

    SxStartupTrace::mark ("main");
    juce::JUCEApplicationBase::createInstance = &createVantrokeApp;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
