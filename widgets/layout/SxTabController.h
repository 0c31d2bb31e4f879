#pragma once

#include "widgets/base/SxComponent.h"

#include <vector>

class SxLayoutComponent;

//==============================================================================
/** A stack of full-width pages (scrolling layouts without bars) that shows the page a
    bound model int names, cross-fading on change, and takes that page's content height.
    An index that names no page shows none. Message thread only.
*/
class SxTabController : public SxComponent,
                        private juce::MultiTimer
{
public:
    /** Pages follow *boundIndex (owned by the model; must outlive the controller). */
    SxTabController (int* boundIndex, const juce::String& name);
    ~SxTabController() override;

    /** Creates count empty pages laid out with the given spacing and top offset, each
        invisible (alpha 0). Pages of an earlier call stay as hidden children.
    */
    virtual void createPages (int count, int spacing, int topOffset);

    /** When the bound index changed: fades the shown page out over 200 ms and the bound
        page in 210 ms later.
    */
    virtual void showSelectedPage();

    /** Every page fills the controller. */
    void resized() override;

    /** Refreshes every page, switches to the bound page and takes its content height (the
        stored bounds expression gets the new height, then keeps its template).
    */
    void update() override;

    int* boundIndex;
    int shownIndex = -1;
    std::vector<SxLayoutComponent*> pages; // children
    juce::ComponentAnimator animator;
    int topOffset = 0, spacing = 0;

    static constexpr int fadeInTimer = 100;

private:
    void timerCallback (int timerId) override;
    SxLayoutComponent* pageAt (int index) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTabController)
};
