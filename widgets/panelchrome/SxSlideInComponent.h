#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxComponent.h"
#include "widgets/base/SxDueTimers.h"

class SxPanelComponent;
class SxSlideInComponent;
class SxThreeImageButton;

//==============================================================================
/** Told how a slide-in panel ended, once it has slid out. The panel deletes itself right
    after the call: the receiver must not keep or delete it.
*/
class SxSlideInComponentCallback
{
public:
    virtual ~SxSlideInComponentCallback() = default;

    /** The close button was pressed. Message thread. */
    virtual void slideInClosed (SxSlideInComponent*) = 0;

    /** A click outside dismissed the panel. The default does nothing. Message thread. */
    virtual void slideInDismissed (SxSlideInComponent*) {}
};

//==============================================================================
/** A modal titled panel that slides in from the right over the effect panel (or over the
    main tab area) with a content component and a close button, and slides out on the
    close button or a click outside; then it tells its callback and deletes itself. The
    application's top-bar controls are disabled while it is open. Message thread only.
*/
class SxSlideInComponent : public SxComponent,
                           public juce::Button::Listener,
                           public juce::MultiTimer
{
public:
    /** A named panel reporting to callback (not owned). Nothing is shown yet. */
    SxSlideInComponent (const juce::String& name, SxSlideInComponentCallback* callback);

    /** Ends the motion and the timers first; the children (content included) go after. */
    ~SxSlideInComponent() override;

    /** Builds the panel just off the right edge of the main tab area (intoMainTabArea) or
        of the effect panel, with the title, the content (owned from now on; may be null)
        and a close button captioned closeText, then slides it in and makes it modal.
        Nothing without the application component or that container.
    */
    virtual void showSlideIn (const juce::String& title, juce::Component* content, const juce::String& closeText, bool intoMainTabArea);

    /** Slides out over 500 ms; slideInClosed follows 550 ms after the start. */
    virtual void closeSlideIn();

    /** A click outside: slides out; slideInDismissed follows 550 ms after the start. */
    void inputCompletedWhenModal() override;

    /** The close button ("closeButton") closes the panel; other buttons are ignored. */
    void buttonClicked (juce::Button*) override;

    SxSlideInComponentCallback* slideInCallback;
    EaseComponentAnimator animator;
    SxPanelComponent* panel = nullptr; // a child
    SxComponent* panelInside = nullptr; // a child
    SxThreeImageButton* closeButton = nullptr; // a child

    static constexpr int slideInTimer = 50, anchorTimer = 51, dismissedTimer = 200, closedTimer = 201;

protected:
    void timerCallback (int timerId) override;

private:
    void slideOut (int reportTimer);
    void finish (bool closed);

    SxDueTimers due { *this }; // each step waits for the motion before it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSlideInComponent)
};

/** The slide-in panel that lets the mouse reach the picture view while it is open, so the
    user can work on the picture with the panel showing.
*/
class SxSlideInComponentDocumentActive : public SxSlideInComponent
{
public:
    using SxSlideInComponent::SxSlideInComponent;

    /** True only for the application's picture view. */
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
};

/** Shows content in a new SxSlideInComponentDocumentActive (named name, reporting to
    callback) with the title and close text, over the effect panel. The content is not
    handed over: it sits in a holder of its own, which the slide-in deletes, so its owner
    keeps it; holder and content fill the panel. Returns the slide-in, or null when it
    cannot show (no application component or effect panel): then nothing is kept and the
    content has no parent. Message thread.
*/
SxSlideInComponent* showInDocumentSlideIn (juce::Component& content, SxSlideInComponentCallback* callback, const juce::String& name, const juce::String& title, const juce::String& closeText);
