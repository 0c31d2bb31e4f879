/*
 * Cross-fades stacked pages in two steps. update refreshes the pages and calls showSelectedPage,
 * which fades the old page out and arms a timer; timerCallback then fades the new page in.
 * shownIndex is set in timerCallback, not when the change is noticed, so until the timer fires the
 * old page still counts as shown.
 */
#include "widgets/layout/SxTabController.h"

#include "widgets/layout/SxLayoutComponent.h"
#include "widgets/layout/SxLayoutController.h"

SxTabController::SxTabController (int* bound, const juce::String& name)
    : SxComponent (name), boundIndex (bound)
{
}

SxTabController::~SxTabController()
{
    stopTimer (fadeInTimer);
    animator.cancelAllAnimations (false);
}

SxLayoutComponent* SxTabController::pageAt (int index) const
{
    // Stored indices come from settings and presets: one that names no page shows none.
    return juce::isPositiveAndBelow (index, (int) pages.size()) ? pages[(size_t) index] : nullptr;
}

void SxTabController::createPages (int count, int pageSpacing, int pageTopOffset)
{
    pages.clear();
    spacing = pageSpacing;
    topOffset = pageTopOffset;

    for (int i = 0; i < count; ++i)
    {
        auto* page = new SxLayoutComponent (1, 0);
        page->rebuild (spacing, topOffset);
        page->setBounds ("0, 0, left + parent.width, top + parent.height");
        addAndMakeVisible (page);
        page->setAlpha (0.0f);
        pages.push_back (page);
    }
}

void SxTabController::showSelectedPage()
{
    if (boundIndex == nullptr || shownIndex == *boundIndex)
        return;

    if (auto* shown = pageAt (shownIndex))
        animator.fadeOut (shown, 200);

    if (*boundIndex >= 0)
        startTimer (fadeInTimer, 210);
}

void SxTabController::timerCallback (int timerId)
{
    // A MultiTimer repeats until stopped, and this is a single delayed step. The bound index is
    // read afresh below, so a change made during the wait fades in the latest page.
    stopTimer (timerId);

    if (boundIndex == nullptr || *boundIndex < 0)
        return;

    if (timerId == fadeInTimer)
        if (auto* page = pageAt (*boundIndex))
            animator.fadeIn (page, 200);

    shownIndex = *boundIndex;
}

void SxTabController::resized()
{
    for (auto* page : pages)
    {
        // A positioner left in place could later reapply its expression over these fixed bounds.
        page->setPositioner (nullptr);
        page->setBounds (0, 0, getWidth(), getHeight());
    }
}

void SxTabController::update()
{
    for (auto* page : pages)
        page->update();

    showSelectedPage();

    auto* page = boundIndex != nullptr ? pageAt (*boundIndex) : nullptr;

    if (page == nullptr)
        return;

    const int h = page->layoutController->contentHeight;
    const auto parts = juce::StringArray::fromTokens (lastBoundsExpression, ",", {});

    // Only the fourth part is replaced: with height 520, "0, 40, left + 300, top + 10" is applied
    // as "0, 40, left+300, top + 520".
    if (parts.size() == 4)
    {
        // The template goes back afterwards, so the next change starts from the same text.
        const auto previous = lastBoundsExpression;
        setBounds (parts[0].removeCharacters (" ") + ", " + parts[1].removeCharacters (" ") + ", " + parts[2].removeCharacters (" ") + ", top + " + juce::String (h));
        lastBoundsExpression = previous;
    }

    setSize (getWidth(), h);
}
