/*
 * Turns an ordered list of rows into vertical positions, either at once (layoutComponents) or as a
 * timed sequence (relayout). Adding, inserting and removing only edit the list; a new row becomes
 * a child when layoutComponents next runs. For fades, requestVisibility fills a queue first, and
 * relayout then works through it with one-shot timers that fade out, move, fade in and clean up.
 * Rows are held as raw pointers in several lists, and the component listener strikes a deleted row
 * from all of them.
 */
#include "widgets/layout/SxLayoutController.h"

#include "widgets/animation/SxEasing.h"
#include "widgets/layout/SxLayoutComponent.h"
#include "widgets/sliders/SxSlider.h"

#include <algorithm>

namespace
{
// Both tests are needed: an immediate relayout hides a row by alpha alone and leaves its visible
// flag set.
bool isShowingInStack (const juce::Component* c)
{
    return c->isVisible() && c->getAlpha() > 0.0f;
}
} // namespace

//==============================================================================
SxLayoutControllerCombinedComponent::SxLayoutControllerCombinedComponent()
    : SxComponent ({})
{
}

//==============================================================================
SxLayoutController::SxLayoutController (int spacingBetweenEntries)
    : spacing (spacingBetweenEntries)
{
}

SxLayoutController::~SxLayoutController()
{
    // Timers stop first, so no phase can start a new animation while the rows are torn down.
    for (const int id : { 100, placeAfterHideTimer, fadeInTimer, placeTimer, cleanUpTimer })
        stopTimer (id);

    animator.cancelAllAnimations (true);

    // Without this, each delete below would call componentBeingDeleted, which edits items while
    // the loop walks it.
    for (auto* c : watched)
        c->removeComponentListener (this);

    watched.clear();

    // Rows listed but never laid out have no parent yet; they are ours all the same.
    for (auto* c : items)
        if (c->getParentComponent() == nullptr)
            delete c;

    items.clear();
    // Also deletes rows that were taken off the list but are still children.
    deleteAllChildren();
}

void SxLayoutController::watch (juce::Component* c)
{
    // Inserting, setting extras and queuing a fade all come here, so the same component may arrive
    // several times.
    if (std::find (watched.begin(), watched.end(), c) == watched.end())
    {
        watched.push_back (c);
        c->addComponentListener (this);
    }
}

void SxLayoutController::componentBeingDeleted (juce::Component& c)
{
    // A later component at the same address must not inherit this one's extras.
    extras.erase (&c);
    // A component may be listed more than once, so every instance has to go.
    items.removeAllInstancesOf (&c);
    appearing.removeAllInstancesOf (&c);
    disappearing.removeAllInstancesOf (&c);
    pendingHidden.removeAllInstancesOf (&c);
    visibilityQueue.erase (std::remove_if (visibilityQueue.begin(), visibilityQueue.end(), [&c] (const VisibilityRequest& r)
                                           { return r.component == &c; }),
                           visibilityQueue.end());
    watched.erase (std::remove (watched.begin(), watched.end(), &c), watched.end());
}

// Gives zero spaces and no mark for a row without an entry, and does not create one.
SxLayoutController::RowExtras SxLayoutController::extrasOf (juce::Component* c) const
{
    const auto found = extras.find (c);
    return found == extras.end() ? RowExtras() : found->second;
}

SxLayoutController::RowExtras& SxLayoutController::extrasFor (juce::Component* c)
{
    // Watching first ties the entry's life to the component: its deletion erases the extras.
    watch (c);
    return extras[c];
}

void SxLayoutController::insertAt (int index, juce::Component* component, bool keepHorizontal)
{
    // A negative index appends, as juce::Array::insert defines it.
    items.insert (index, component);
    watch (component);

    // The mark is set here and not cleared, so adding a marked component again with false leaves
    // it marked.
    if (keepHorizontal)
        extrasFor (component).keepHorizontal = true;
}

void SxLayoutController::appendComponent (juce::Component* component)
{
    insertAt (-1, component, false);
}

void SxLayoutController::addComponent (juce::Component* component, bool keepHorizontal)
{
    insertAt (-1, component, keepHorizontal);
}

void SxLayoutController::removeComponent (juce::Component* component)
{
    // Runs backwards so that a removal does not shift the indexes still to be visited.
    for (int i = items.size(); --i >= 0;)
        if (items.getUnchecked (i) == component)
            items.remove (i);
}

void SxLayoutController::addComponentAtFullWidth (juce::Component* component, bool keepHorizontal)
{
    // A positioner left by an earlier expression would go on deriving the size from the parent.
    component->setPositioner (nullptr);

    if (component->getHeight() == 0)
        component->setSize (getWidth(), 45);

    // In a controller 300 wide, a row of 120 by 0 ends as 300 by 45, and one of 120 by 60 as 300
    // by 60.
    component->setSize (getWidth(), component->getHeight());
    addComponent (component, keepHorizontal);
}

// The entry gets the height of its tallest part, so the parts need their heights before they are
// combined.
juce::Component* SxLayoutController::makeCombined (std::initializer_list<juce::Component*> parts)
{
    auto* combined = new SxLayoutControllerCombinedComponent();
    int height = 0;

    for (auto* part : parts)
    {
        height = juce::jmax (height, part->getHeight());
        combined->addAndMakeVisible (part);
    }

    combined->setSize (253, height);
    return combined;
}

void SxLayoutController::addComponentPair (juce::Component* left, juce::Component* right, bool keepHorizontal)
{
    auto* combined = makeCombined ({ left, right });
    // At a parent width of 300 the left part spans 0 to 145 and the right one 155 to 300. Each
    // keeps the height it has at this call.
    left->setBounds ("0, 0, left + (parent.width/2) - 5, top + " + juce::String (left->getHeight()));
    right->setBounds ("(parent.width/2) + 5, 0, left + parent.width - left, top + " + juce::String (right->getHeight()));
    addComponent (combined, keepHorizontal);
}

void SxLayoutController::addComponentTriple (juce::Component* first, juce::Component* second, juce::Component* third, bool keepHorizontal)
{
    auto* combined = makeCombined ({ first, second, third });
    // At a parent width of 300 the parts span 0 to 105, 105 to 200 and 200 to 300, with y from 10
    // to 44.
    first->setBounds ("0, 10, left + parent.width - (parent.width / 3 * 2) + 5, top + 34");
    second->setBounds ("5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top +\t34");
    third->setBounds ("(parent.width / 3 * 2), 10, left + parent.width - (parent.width / 3 * 2), top + 34");
    addComponent (combined, keepHorizontal);
}

void SxLayoutController::insertComponentAfter (juce::Component* component, juce::Component* existing, bool keepHorizontal)
{
    const int index = items.indexOf (existing);
    // An unlisted component has index -1, and adding 1 to that would insert at the front, hence
    // the separate test.
    insertAt (index < 0 ? -1 : index + 1, component, keepHorizontal);
}

void SxLayoutController::insertComponentBefore (juce::Component* component, juce::Component* existing, bool keepHorizontal)
{
    insertAt (items.indexOf (existing), component, keepHorizontal); // -1 appends
}

void SxLayoutController::insertComponentAtTop (juce::Component* component, bool keepHorizontal)
{
    insertAt (0, component, keepHorizontal);
}

void SxLayoutController::removeAllComponents()
{
    // The rows stay children until the next layoutComponents detaches them; after that this
    // controller no longer deletes them.
    items.clearQuick();
    items.minimiseStorageOverheads();

    for (auto& entry : extras)
        entry.second.spaceAbove = entry.second.spaceBelow = 0;
}

void SxLayoutController::setSpaceAbove (juce::Component* component, int pixels)
{
    extrasFor (component).spaceAbove = pixels;
}

void SxLayoutController::setSpaceBelow (juce::Component* component, int pixels)
{
    extrasFor (component).spaceBelow = pixels;
}

juce::Component* SxLayoutController::findSlider (const juce::String& text)
{
    // Only the rows themselves are searched, so a slider inside a pair or triple is not found.
    for (auto* c : items)
        if (c->getName().contains (text) && dynamic_cast<SxSlider*> (c) != nullptr)
            return c;

    return nullptr;
}

juce::Component* SxLayoutController::findComponent (const juce::String& text)
{
    for (auto* c : items)
        if (c->getName().contains (text))
            return c;

    return nullptr;
}

void SxLayoutController::layoutComponents()
{
    // Detaches rows that are no longer listed, and lets the loop below rebuild the child order
    // from the list order.
    removeAllChildren();
    contentHeight = 0;
    // Brings nested stacks up to date; the sum it stores is replaced by the y reached at the end.
    calculateContentHeight (true);

    int y = topOffset;

    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked (i);
        const int remembered = y;
        // This sets the visible flag on every listed row, so alpha 0 is what keeps a row hidden
        // through a layout.
        addAndMakeVisible (item);
        const auto ex = extrasOf (item);
        const int top = y + ex.spaceAbove;
        item->setTopLeftPosition (0, top);

        // A marked row without a bounds expression has no horizontal template to keep and is
        // stretched like an unmarked one.
        if (! ex.keepHorizontal || item->lastBoundsExpression.isEmpty())
        {
            item->setPositioner (nullptr);

            if (item->getHeight() == 0)
                item->setSize (item->getWidth(), 45);

            // The right edge stays relative, so the row follows later width changes of the
            // controller, while top and height are fixed numbers.
            item->setBounds ("0, " + juce::String (top) + ", left + parent.width, top + " + juce::String (item->getHeight()));
        }
        else
        {
            // Only the second field is replaced: "5, 0, left + 100, top + 20" at top 65 is applied
            // as "5, 65, left + 100, top + 20".
            const auto parts = juce::StringArray::fromTokens (item->lastBoundsExpression, ",", {});

            if (parts.size() == 4)
            {
                // The template goes back afterwards, so every layout starts from the same text.
                const auto previous = item->lastBoundsExpression;
                item->setBounds (parts[0].trim() + ", " + juce::String (top) + ", " + parts[2].trim() + ", " + parts[3].trim());
                item->lastBoundsExpression = previous;
            }
        }

        y = top + item->getHeight();

        // The last row adds no gap. With topOffset 10, spacing 10, heights 40 and 30 and 5 extra
        // below the first, the rows start at 10 and 65 and contentHeight becomes 95.
        if (i < items.size() - 1)
            y += spacing + ex.spaceBelow;

        if (item->getAlpha() == 0.0f)
            y = remembered;
    }

    contentHeight = y;
}

// Sums heights without moving this controller's own rows. A row at alpha 0 counts in full unless
// it is skipped as pending.
void SxLayoutController::calculateContentHeight (bool skipPendingHidden)
{
    int height = topOffset;

    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked (i);

        if (skipPendingHidden && pendingHidden.contains (item))
            continue;

        int h = item->getHeight();

        if (auto* stack = dynamic_cast<SxLayoutComponent*> (item))
        {
            // A nested stack with rows counts by its content; an empty one falls back to the
            // component's own height.
            if (stack->layoutController != nullptr && ! stack->layoutController->items.isEmpty())
            {
                stack->relayout();
                h = stack->layoutController->contentHeight;
            }
        }
        else if (auto* nested = dynamic_cast<SxLayoutController*> (item))
        {
            nested->calculateContentHeight (true);
            h = nested->contentHeight;
        }

        const auto ex = extrasOf (item);
        height += ex.spaceAbove + h;

        if (i < items.size() - 1)
            height += ex.spaceBelow + spacing;
    }

    contentHeight = height;
}

// An appearing row takes part while still at alpha 0, so its space opens before it fades in. A
// disappearing row gives up its space while it can still be seen.
bool SxLayoutController::takesPartInAnimatedPlacement (juce::Component* c) const
{
    if (dynamic_cast<SxLayoutControllerCombinedComponent*> (c) != nullptr)
    {
        // Parts of a pair or triple can fade singly. If one part is disappearing and none is
        // appearing, the whole entry gives up its place.
        bool anyShowing = false, anyDisappearing = false, anyAppearing = false;

        for (auto* child : c->getChildren())
        {
            anyShowing = anyShowing || isShowingInStack (child);
            anyDisappearing = anyDisappearing || disappearing.contains (child);
            anyAppearing = anyAppearing || appearing.contains (child);
        }

        if (! ((anyShowing && ! anyDisappearing) || anyAppearing))
            return false;
    }

    return appearing.contains (c) || (isShowingInStack (c) && ! disappearing.contains (c));
}

void SxLayoutController::layoutAnimated (int ms, int easing)
{
    contentHeight = 0;
    calculateContentHeight (true);
    int y = topOffset;

    for (auto* item : items)
    {
        if (! takesPartInAnimatedPlacement (item))
            continue;

        const auto ex = extrasOf (item);
        const int top = y + ex.spaceAbove;
        juce::Rectangle<int> target;

        if (! ex.keepHorizontal || item->lastBoundsExpression.isEmpty())
        {
            // The positioner set by layoutComponents would pull the row back to its old expression
            // when the controller is resized.
            item->setPositioner (nullptr);

            if (item->getHeight() == 0)
                item->setSize (item->getWidth(), 45);

            target = { 0, top, getWidth(), item->getHeight() };
        }
        else
        {
            // The horizontal placement comes from the current bounds; the expression is not
            // evaluated here.
            target = { item->getX(), top, item->getWidth(), item->getHeight() };
        }

        // relayout and finishAnimations pass 0 to have the bounds set at once.
        if (ms <= 5)
            item->setBounds (target);
        else
            animator.animateComponent (item, target, item->getAlpha(), ms, false, 0.5, 0.5, easing);

        // The gap follows the last row too: with topOffset 10, spacing 10 and heights 40 and 30,
        // the rows start at 10 and 60 and contentHeight becomes 100.
        y = ex.spaceBelow + item->getHeight() + top + spacing;
    }

    contentHeight = y;
}

void SxLayoutController::setShownAlpha()
{
    for (const auto& r : visibilityQueue)
    {
        if (r.visible)
        {
            r.component->setAlpha (1.0f);
            r.component->setVisible (true);
        }
    }
}

void SxLayoutController::relayout (int ms, bool force)
{
    for (const int id : { 100, placeAfterHideTimer, fadeInTimer, placeTimer, cleanUpTimer })
        stopTimer (id);

    animationDuration = ms;
    // From 300 ms on, the next phase starts 250 ms before the current animation ends, so they
    // overlap: 400 gives a gap of 150, while 200 gives 200 and no overlap.
    phaseGap = ms < 300 ? ms : ms - 250;

    if (visibilityQueue.empty())
    {
        if (force)
            startTimer (placeTimer, juce::jmax (1, phaseGap));

        return;
    }

    appearing.clearQuick();
    disappearing.clearQuick();
    bool anyHide = false, anyShow = false;

    for (const auto& r : visibilityQueue)
    {
        // Compared again here because the row may have changed since its request was queued.
        const bool showing = isShowingInStack (r.component);
        anyHide = anyHide || ! r.visible;
        anyShow = anyShow || r.visible;

        if (r.visible && ! showing)
        {
            appearing.add (r.component);
            r.component->setAlpha (0.0f);
        }
        else if (! r.visible && showing)
        {
            disappearing.add (r.component);
        }
    }

    if (ms <= 5)
    {
        // Alphas are settled before placing, since layoutAnimated reads them to decide which rows
        // get space.
        for (const auto& r : visibilityQueue)
            if (! r.visible)
                r.component->setAlpha (0.0f);

        setShownAlpha();
        layoutAnimated (0, (int) SxEasingCurve::backIn);
        return;
    }

    if (anyHide)
        for (const auto& r : visibilityQueue)
            if (! r.visible)
                animator.fadeOut (r.component, ms);

    // For 400 ms with both hides and shows, rows move after 350 ms, fade in 150 ms later and the
    // queue is emptied 150 ms after that. With shows only, the move starts after 1 ms; with hides
    // only, after 155 ms.
    if (anyShow)
        startTimer (placeAfterHideTimer, anyHide ? juce::jmax (1, ms - 50) : 1);
    else
        startTimer (placeTimer, phaseGap + 5);
}

void SxLayoutController::requestVisibility (juce::Component* component, bool visible)
{
    if (component == nullptr)
        return;

    // The component may be a part inside a pair or triple and so not be listed itself, yet the
    // queue will hold its pointer.
    watch (component);

    // Noted even when the row is already hidden and no fade is queued, so that the height leaves
    // it out.
    if (! visible)
        pendingHidden.addIfNotAlreadyThere (component);

    if (isShowingInStack (component) != visible)
        visibilityQueue.push_back ({ component, visible });
}

void SxLayoutController::finishAnimations()
{
    animationDuration = 0;
    // The running timers tell which phases are still to come, so they are read before being
    // stopped.
    const bool placing = isTimerRunning (placeAfterHideTimer);
    const bool fading = isTimerRunning (fadeInTimer);
    const bool finalPlacing = isTimerRunning (placeTimer);
    animator.cancelAllAnimations (true);

    // cleanUpTimer is left out, so a clean-up that is already due still empties the queue.
    for (const int id : { 100, placeAfterHideTimer, fadeInTimer, placeTimer })
        stopTimer (id);

    if (placing)
        layoutAnimated (0, (int) SxEasingCurve::backOut);

    if (placing || fading)
        setShownAlpha();

    if (finalPlacing)
        layoutAnimated (0, (int) SxEasingCurve::backIn);

    animator.cancelAllAnimations (true);
}

void SxLayoutController::paint (juce::Graphics&)
{
}

void SxLayoutController::timerCallback (int timerId)
{
    // A MultiTimer repeats until stopped; stopping here makes each phase run once and start its
    // successor itself.
    stopTimer (timerId);

    switch (timerId)
    {
        case placeAfterHideTimer:
            layoutAnimated (animationDuration, (int) SxEasingCurve::backOut);
            startTimer (fadeInTimer, juce::jmax (1, phaseGap));
            break;

        case fadeInTimer:
            for (const auto& r : visibilityQueue)
            {
                if (! r.visible)
                    continue;

                if (animationDuration <= 0)
                {
                    r.component->setAlpha (1.0f);
                    r.component->setVisible (true);
                }
                else
                {
                    animator.fadeIn (r.component, animationDuration);
                }
            }

            startTimer (cleanUpTimer, juce::jmax (1, phaseGap));
            break;

        case placeTimer:
            layoutAnimated (animationDuration, (int) SxEasingCurve::backIn);
            startTimer (cleanUpTimer, juce::jmax (1, phaseGap));
            break;

        case cleanUpTimer:
            // The queue has to last until now because the fade-in phase reads it, and
            // pendingHidden keeps hidden rows out of the height meanwhile.
            visibilityQueue.clear();
            pendingHidden.clearQuick();
            break;

        default:
            break;
    }
}
