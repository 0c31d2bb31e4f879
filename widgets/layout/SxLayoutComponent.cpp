/*
 * Stacks rows inside a vertical scroller and keeps a list of the controls that update() refreshes.
 * The scroller owns the content component, which holds the layout controller, which arranges the
 * rows; the row methods here mostly pair a controller call with an entry in the update list. They
 * set no content bounds themselves: relayout, layoutNow and relayoutAnimated measure the rows and
 * size the content and controller to match. rebuild starts again with a new scroller and no rows.
 */
#include "widgets/layout/SxLayoutComponent.h"

#include "widgets/layout/SxLayoutController.h"
#include "widgets/layout/SxScroller.h"

#include <algorithm>

SxLayoutComponent::SxLayoutComponent (int fullWidth, int showBar)
    : SxComponent ({}), fullWidthContent (fullWidth), showScrollBar (showBar)
{
    rebuild (10, 10);
}

SxLayoutComponent::~SxLayoutComponent()
{
    animator.cancelAllAnimations (false);
}

void SxLayoutComponent::rebuild (int spacing, int topMargin)
{
    animator.cancelAllAnimations (false);
    delete scroller; // deletes the content, which deletes the controller and the rows
    scroller = nullptr;
    contentComponent = nullptr;
    layoutController = nullptr;
    // Emptied before the new scroller is added, because addAndMakeVisible below may register it.
    // Controls added directly to this component leave the list too and must be registered again.
    updateList.clear();

    scroller = new SxScroller ("SxLayoutComponentScroller");
    scroller->addMouseListener (this, true);
    scroller->setInterceptsMouseClicks (true, true);
    addAndMakeVisible (scroller);
    scroller->setBounds ("0, 0, left + parent.width, top +parent.height");

    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->horizontalDrag = false;

    // Zero switches off drag scrolling as well as the bar.
    if (showScrollBar == 0)
    {
        scroller->setScrollBarsShown (false, false);
        scroller->dragScrollEnabled = false;
    }

    contentComponent = new SxComponent ("SxLayoutComponentScrollerInsideComponent");
    scroller->setViewedComponent (contentComponent, true);
    // With true, the scroller also hears mouse events from the rows nested in the content, not
    // just those on its bare area.
    contentComponent->addMouseListener (scroller, true);

    layoutController = new SxLayoutController (spacing);
    layoutController->topOffset = topMargin;
    contentComponent->addAndMakeVisible (layoutController);

    relayout();
}

int SxLayoutComponent::contentWidth() const
{
    return scroller->getWidth() - (fullWidthContent != 0 ? 0 : 8);
}

juce::Rectangle<int> SxLayoutComponent::controllerBounds (int height) const
{
    // For a scroller 320 wide, full width gives 0 to 320. Otherwise the content is 312 wide and
    // the controller starts at 5 and is 299 wide, which leaves 8 free on its right.
    const int width = contentWidth();
    return fullWidthContent != 0 ? juce::Rectangle<int> (0, 0, width, height) : juce::Rectangle<int> (5, 0, width - 13, height);
}

void SxLayoutComponent::layoutContent()
{
    if (layoutController == nullptr)
        return;

    // Explicit bounds from here on: a leftover expression would pull them back.
    contentComponent->setPositioner (nullptr);
    layoutController->setPositioner (nullptr);
    const int height = layoutController->contentHeight + 5;
    contentComponent->setSize (contentWidth(), height);
    layoutController->setBounds (controllerBounds (height));
}

void SxLayoutComponent::relayout()
{
    if (layoutController == nullptr)
        return;

    // Measuring comes first because layoutContent reads the controller's contentHeight.
    layoutController->calculateContentHeight (true);
    layoutContent();
}

void SxLayoutComponent::layoutNow()
{
    if (layoutController == nullptr)
        return;

    // The rows are arranged before relayout measures them.
    layoutController->layoutComponents();
    relayout();
}

void SxLayoutComponent::relayoutAnimated (int ms, bool force)
{
    // Any running animation is ended first, since the current content height decides below whether
    // to animate.
    animator.cancelAllAnimations (true);

    if (layoutController == nullptr)
        return;

    layoutController->relayout (ms, force);
    layoutController->calculateContentHeight (true);
    contentComponent->setPositioner (nullptr);
    layoutController->setPositioner (nullptr);

    const int height = layoutController->contentHeight + 5;

    // Growing content is never animated: new rows must not wait for room.
    if (contentComponent->getHeight() < height || ms == 0)
    {
        relayout();
        return;
    }

    const auto target = controllerBounds (height);
    // The width changes at once and the height stays as it is, so the animation below has only the
    // position and height left to move.
    layoutController->setSize (target.getWidth(), layoutController->getHeight());
    // The content takes 400 ms longer than the time given to the rows: 200 gives 600. The
    // immediate branch below is reached only when ms is -395 or less.
    const int duration = ms + 400;

    if (duration <= 5)
    {
        contentComponent->setSize (contentWidth(), height);
        layoutController->setBounds (target);
        return;
    }

    // The content keeps its present width here; only its height is animated.
    animator.animateComponent (contentComponent, contentComponent->getBounds().withHeight (height), 1.0f, duration, false, 0.5, 0.5, 0);
    animator.animateComponent (layoutController, target, 1.0f, duration, false, 0.5, 0.5, 0);
}

void SxLayoutComponent::registerForUpdate (juce::Component* component)
{
    // The cast gives null for a null pointer or a component without update(), and neither is
    // listed. Duplicates are not checked: a control registered twice is updated twice.
    if (auto* updatable = dynamic_cast<SxUpdateComponent*> (component))
        updateList.push_back (updatable);
}

void SxLayoutComponent::addRow (juce::Component* component, bool keepBounds)
{
    registerForUpdate (component);
    layoutController->addComponent (component, keepBounds);
}

void SxLayoutComponent::removeRow (juce::Component* component)
{
    // The cast needs a live component, so the entry is looked up and erased before the controller
    // is told to remove the row. Repeated entries all go.
    if (auto* updatable = dynamic_cast<SxUpdateComponent*> (component))
        updateList.erase (std::remove (updateList.begin(), updateList.end(), updatable), updateList.end());

    layoutController->removeComponent (component);
}

void SxLayoutComponent::addSxRow (SxComponent* component, bool keepBounds)
{
    // Listed without a cast or a test, so the component must not be null: update() calls every
    // entry.
    updateList.push_back (component);
    layoutController->addComponentAtFullWidth (component, keepBounds);
}

void SxLayoutComponent::addRowPair (juce::Component* first, juce::Component* second, bool keepBounds)
{
    registerForUpdate (first);
    registerForUpdate (second);
    layoutController->addComponentPair (first, second, keepBounds);
}

void SxLayoutComponent::insertRowAfter (juce::Component* component, juce::Component* existing, bool keepBounds)
{
    registerForUpdate (component);
    layoutController->insertComponentAfter (component, existing, keepBounds);
}

void SxLayoutComponent::insertRowBefore (juce::Component* component, juce::Component* existing, bool keepBounds)
{
    registerForUpdate (component);
    layoutController->insertComponentBefore (component, existing, keepBounds);
}

void SxLayoutComponent::insertRowAtTop (juce::Component* component, bool keepBounds)
{
    registerForUpdate (component);
    layoutController->insertComponentAtTop (component, keepBounds);
}

void SxLayoutComponent::clearRows()
{
    layoutController->removeAllComponents();
}

void SxLayoutComponent::setSpaceBefore (juce::Component* row, int pixels)
{
    layoutController->setSpaceAbove (row, pixels);
}

void SxLayoutComponent::setSpaceAfter (juce::Component* row, int pixels)
{
    layoutController->setSpaceBelow (row, pixels);
}

void SxLayoutComponent::addAndMakeVisible (juce::Component* child, int zOrder)
{
    // Registers the child, then calls the JUCE version by its full name, as an unqualified call
    // would come back here. A call made through a juce::Component pointer skips the registration.
    registerForUpdate (child);
    juce::Component::addAndMakeVisible (child, zOrder);
}

void SxLayoutComponent::update()
{
    // Runs in order of registration. A control's update() must not add or remove rows, as that
    // would change the list being walked.
    for (auto* control : updateList)
        control->update();
}

void SxLayoutComponent::paint (juce::Graphics&) {}
// A new size reaches the scroller through its bounds expression, but the content has explicit
// bounds and keeps its old width until one of the relayout methods runs.
void SxLayoutComponent::resized() {}
void SxLayoutComponent::mouseDown (const juce::MouseEvent&) {}
void SxLayoutComponent::mouseDrag (const juce::MouseEvent&) {}
void SxLayoutComponent::mouseUp (const juce::MouseEvent&) {}
