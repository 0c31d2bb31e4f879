// Vantroke: turns a photograph into folded, creased or crumpled paper.

#include "app/SxStartupTrace.h"
#include "app/VantrokeApp.h"

namespace
{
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
