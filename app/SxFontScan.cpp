#include "app/SxFontScan.h"

#include "app/SxStartupTrace.h"
#include "core/base/SxJoiningThread.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
struct FontScan
{
    SxJoiningThread worker;
    bool started = false;
};

FontScan& fontScan()
{
    static FontScan scan;
    return scan;
}
} // namespace

void SxFontScan::startInBackground()
{
    auto& scan = fontScan();

    if (scan.started)
        return;

    scan.started = true;
    scan.worker.start ([]
                       {
                           // Listing the families builds JUCE's font list; it reaches no
                           // look-and-feel, so nothing of the desktop is touched here.
                           juce::ignoreUnused (juce::Font::findAllTypefaceNames());
                           SxStartupTrace::mark ("fonts scanned"); });
}

void SxFontScan::waitUntilDone()
{
    fontScan().worker.join();
}
