#pragma once

#include "app/GenericAppComponent.h"

//==============================================================================
/** The layers variant of the main component, which products derive from. It defers the
    first screen's panel restore by 100 ms (timer 1000) so the window has settled and
    painted first. Message thread.
*/
class GenericAppComponentLayers : public GenericAppComponent
{
public:
    static constexpr int restorePanelStateTimerId = 1000;

    GenericAppComponentLayers();

    /** Starts timer 1000 with 100 ms; the framework's restore runs when it fires. */
    void restorePanelState() override;

    void timerCallback (int timerId) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponentLayers)
};
