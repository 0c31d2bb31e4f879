/*
 * Slides a titled, modal panel in from the right edge of an application area, and out again when
 * it is closed or dismissed. Timers drive the sequence: a short delay, the slide in, anchoring,
 * and after a slide out the report to the callback. The last step deletes the object, so it must
 * be created with new, and pointers to it end with that report.
 */
#include "widgets/panelchrome/SxSlideInComponent.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxStopListening.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/tabs/SxTabBars.h"

namespace
{
constexpr int slideCurve = 10; // back out
} // namespace

SxSlideInComponent::SxSlideInComponent (const juce::String& name, SxSlideInComponentCallback* callback)
    : SxComponent ({}), slideInCallback (callback)
{
    setName (name);
}

SxSlideInComponent::~SxSlideInComponent()
{
    // Passing false leaves the component where it is instead of jumping to the animation's end
    // position.
    animator.cancelAllAnimations (false);

    // If a close and a dismissal are both pending, the first to fire deletes the object, and this
    // keeps the other from firing on it.
    for (int id : { slideInTimer, anchorTimer, dismissedTimer, closedTimer })
        stopTimer (id);

    stopListeningTo (this, closeButton);
}

void SxSlideInComponent::showSlideIn (const juce::String& title, juce::Component* content, const juce::String& closeText, bool intoMainTabArea)
{
    auto* app = getAppComponentAccess();
    juce::Component* container = nullptr;

    if (app != nullptr)
        container = intoMainTabArea ? static_cast<juce::Component*> (app->getMainTabController()) : app->getEffectControlComponent();

    // Leaves before anything is added, so content still belongs to the caller.
    // showInDocumentSlideIn recognises this case by the absent parent.
    if (container == nullptr)
        return;

    container->addAndMakeVisible (this);
    // Starts with its left edge on the parent's right edge, out of sight until the first timer
    // moves it.
    setBounds ("parent.width, 0, left + parent.width, top+parent.height");

    panel = new SxPanelComponent (false, true);
    addAndMakeVisible (panel);
    panel->setBounds ("0, 0, left + parent.width, top + parent.height");
    panel->setTitle (title);
    panel->buildPanel();

    panelInside = new SxComponent ("PanelInsideComponent");
    addAndMakeVisible (panelInside);
    // The last value is the bottom edge: at a height of 400 the content area runs from 33 to 367,
    // clear of the close button, which starts at 370.
    panelInside->setBounds ("0, 33, parent.width, parent.height - 33");

    if (content != nullptr)
        panelInside->addAndMakeVisible (content);

    closeButton = new SxThreeImageButton ("closeButton", closeText, false);
    addAndMakeVisible (closeButton);
    closeButton->setBounds ("(parent.width / 2) - (100 / 2), parent.height - 30, left + 100, top + 23");
    closeButton->addListener (this);

    due.start (slideInTimer, 100);
    // Needs no null check, because container can be non-null only when app is.
    app->enterModalComponent (this, 0);
}

void SxSlideInComponent::slideOut (int reportTimer)
{
    // The target is one pixel beyond the component's own width, so at 300 wide it ends at x 301,
    // fully outside a parent of the same width.
    animator.animateComponent (this, { getWidth() + 1, 0, getWidth(), getHeight() }, 1.0f, 500, false, 0.5, 0.5, slideCurve);
    // The 550 ms outlast the 500 ms animation, so the report and the deletion come after the
    // movement.
    due.start (reportTimer, 550);
}

void SxSlideInComponent::closeSlideIn()
{
    slideOut (closedTimer);
}

void SxSlideInComponent::inputCompletedWhenModal()
{
    // JUCE calls this when the user clicks outside a modal component. The slide-in stays modal
    // until finish, and the separate timer makes the callback hear of a dismissal rather than a
    // close.
    slideOut (dismissedTimer);
}

void SxSlideInComponent::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button->getName() == "closeButton")
        closeSlideIn();
}

void SxSlideInComponent::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped, so stopping first makes every step run once unless
    // restartIfEarly puts it off.
    stopTimer (timerId);

    if (due.restartIfEarly (timerId))
        return;

    switch (timerId)
    {
        case slideInTimer:
            animator.animateComponent (this, { 0, 0, getWidth(), getHeight() }, 1.0f, 300, false, 0.5, 0.5, slideCurve);
            // Waits 50 ms longer than the animation, so that anchoring does not compete with it
            // for the bounds.
            due.start (anchorTimer, 350);
            break;

        case anchorTimer:
        {
            // Anchored to the right edge again, so a resized window keeps the panel in place.
            auto* app = getAppComponentAccess();
            auto* effectPanel = app != nullptr ? app->getEffectControlComponent() : nullptr;
            const int width = effectPanel != nullptr ? effectPanel->getWidth() : getWidth();
            // The width is written in as a number while parent.width stays live: with 320, a
            // parent of 320 puts the left edge at 0 and one of 400 puts it at 80.
            setBounds (juce::String::formatted ("parent.width - %d, 0, left + parent.width, top+parent.height", width));
            break;
        }

        case closedTimer:
            finish (true);
            break;

        case dismissedTimer:
            finish (false);
            break;

        default:
            break;
    }
}

// The callback runs while the object is still whole and modal, so it may read from it but must not
// delete it.
void SxSlideInComponent::finish (bool closed)
{
    if (slideInCallback != nullptr)
    {
        if (closed)
            slideInCallback->slideInClosed (this);
        else
            slideInCallback->slideInDismissed (this);
    }

    if (auto* app = getAppComponentAccess())
        app->exitModalComponent (this);

    delete this; // nothing may touch this object afterwards
}

//==============================================================================
bool SxSlideInComponentDocumentActive::canModalEventBeSentToComponent (const juce::Component* target)
{
    auto* app = getAppComponentAccess();
    auto* document = app != nullptr ? app->getDocumentAccess() : nullptr;
    // Lets events through to the document component itself while the slide-in is modal. The test
    // is for identity, so a child of that component gets false, as does everything when no
    // document is open.
    return document != nullptr && target == &document->getDocumentComponent();
}

//==============================================================================
namespace
{
/** Holds a slide-in's content without owning it. */
class BorrowedContentHolder : public juce::Component
{
public:
    // Clicks on the holder's empty area pass through it, while the content inside still receives
    // its own.
    BorrowedContentHolder() { setInterceptsMouseClicks (false, true); }
};
} // namespace

SxSlideInComponent* showInDocumentSlideIn (juce::Component& content, SxSlideInComponentCallback* callback, const juce::String& name, const juce::String& title, const juce::String& closeText)
{
    auto* slideIn = new SxSlideInComponentDocumentActive (name, callback);
    auto* holder = new BorrowedContentHolder();
    // Adding by reference leaves ownership with the caller, and a plain juce::Component does not
    // delete its children, so the content outlives the holder.
    holder->addAndMakeVisible (content);
    slideIn->showSlideIn (title, holder, closeText, false);

    // No container was found, so the holder was never taken over and both objects are freed here,
    // with the content detached first. The callback is not called; the null result is the caller's
    // sign.
    if (slideIn->getParentComponent() == nullptr)
    {
        holder->removeChildComponent (&content);
        delete holder;
        delete slideIn;
        return nullptr;
    }

    // Set after showSlideIn because parent.width and parent.height need the holder to have a
    // parent.
    holder->setBounds ("0, 0, parent.width, parent.height");
    content.setBounds ("0, 0, parent.width, parent.height");
    return slideIn;
}
