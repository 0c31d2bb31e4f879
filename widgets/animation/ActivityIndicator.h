#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The kit's busy spinner: a ring of sixteen white bars that turns by one bar (22.5
    degrees) every 50 ms while it runs, about its own centre in its parent. Message thread.
*/
class ActivityIndicator : public juce::Component,
                          private juce::Timer
{
public:
    /** Decodes both rings (thin bars, and thick bars for the alternate style); stopped. */
    ActivityIndicator();
    ~ActivityIndicator() override;

    /** Starts turning from the unrotated ring. */
    void start();

    /** Stops turning; the ring keeps its current rotation. */
    void stop();

    /** Chooses the thick-barred ring (which does not turn) or the thin one; shown from the
        next repaint.
    */
    void setAlternateStyle (bool alternate);

    void paint (juce::Graphics& g) override;

    /** The step the next tick shows (0 to 15). */
    int getStep() const noexcept { return step; }

private:
    void timerCallback() override;

    juce::Image thinRing, thickRing;
    int step = 0;
    bool alternateStyle = false;
};
