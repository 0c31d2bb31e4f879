#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxComponent.h"

//==============================================================================
/** Paints an alert's message: 17-point text in the caption colour, wrapped onto at most
    eight lines inside the component, left-aligned, never squeezed.
*/
class SxAlertPaintComponent : public SxComponent
{
public:
    SxAlertPaintComponent();
    ~SxAlertPaintComponent() override;

    void paint (juce::Graphics& g) override;

    juce::String message;
};

//==============================================================================
/** The application's modal alert: a 600 x 200 panel with the application icon, a title,
    a message and "OK" that drops in from above the application component's top edge
    (ending at y = -25) and slides back up when OK is clicked. The caller creates it with
    new and forgets it: it shows itself, tells doneCallback (when set) with itself 300 ms
    after OK and deletes itself 600 ms after OK. Needs the application component.
    Message thread only.
*/
class SxAlertComponent : public SxComponent,
                         public juce::Button::Listener,
                         public juce::MultiTimer,
                         public SxControlChangedCallback
{
public:
    /** alertName names the component (its identifier); doneCallback may be null and is
        not owned.
    */
    SxAlertComponent (const juce::String& alertName, const juce::String& title, const juce::String& message, SxControlChangedCallback* doneCallback);
    ~SxAlertComponent() override;

    /** OK: ignored while the alert moves; otherwise slides it out, then reports and
        deletes it.
    */
    void buttonClicked (juce::Button*) override;

    /** Return and Escape act as OK. The alert is modal, so the keys reach it wherever the
        focus is; a key pressed while the alert drops in acts once it has landed.
    */
    bool keyPressed (const juce::KeyPress& key) override;

    /** 1 re-centres the shown alert; 2 leaves modal state and reports; 3 deletes it; 4
        clicks the button a key chose once the alert stands still.
    */
    void timerCallback (int timerId) override;

    EaseComponentAnimator animator;
    SxControlChangedCallback* doneCallback = nullptr;
    juce::ImageButton* okButton = nullptr; // child "sxAlertDoneButton"

protected:
    /** The bare alert: named, callback kept, nothing built (the plug-in panel builds its
        own children).
    */
    SxAlertComponent (const juce::String& alertName, SxControlChangedCallback* doneCallback, bool);

    /** Adds the alert to the application component above its top edge, with its panel;
        false when there is no application component (the alert then deletes itself soon).
    */
    bool attachAndBuildPanel();

    /** Slides in to y = -25, re-centres 300 ms later and makes the alert modal. */
    void slideIn();

    /** Slides up out of sight (to y - height - 47). */
    void slideOut();

    /** Return or Escape: clicks defaultButton or cancelButton (when set). False for other
        keys.
    */
    bool clickForKey (const juce::KeyPress& key, juce::Button* defaultButton, juce::Button* cancelButton);

    bool slidingOut = false;
    juce::Component::SafePointer<juce::Button> keyedButton; // chosen by a key while the alert moved
    static constexpr int recentreTimer = 1, reportTimer = 2, deleteTimer = 3, keyTimer = 4;
};

//==============================================================================
/** The host mode's question panel: the alert with "Apply", "Quit" and "Cancel". Cancel
    behaves like the alert's OK; Apply reports applyButton at once and Quit reports
    quitButton 300 ms later, both leaving the panel hidden above the window.
*/
class SxPluginAlertComponent : public SxAlertComponent
{
public:
    SxPluginAlertComponent (const juce::String& alertName, const juce::String& title, const juce::String& message, SxControlChangedCallback* doneCallback);
    ~SxPluginAlertComponent() override;

    void buttonClicked (juce::Button*) override;

    /** Return acts as Apply (the default button), Escape as Cancel. */
    bool keyPressed (const juce::KeyPress& key) override;

    void timerCallback (int timerId) override;

    juce::ImageButton* applyButton = nullptr; // child "pluginQuitAlertApplyButton"
    juce::ImageButton* quitButton = nullptr; // child "pluginQuitAlertQuitButton"
    juce::ImageButton* cancelButton = nullptr; // child "pluginQuitAlertCancelButton"

private:
    static constexpr int quitTimer = 20;
};

//==============================================================================
/** A non-modal confirmation covering its parent: a card with one line of 26-point text
    fades in over fadeMilliseconds, stays 1,500 ms, fades out and deletes itself. A press
    beside the card deletes it at once. Message thread only.
*/
class SxAlertFadeMessage : public SxComponent,
                           public juce::MultiTimer,
                           public SxControlChangedCallback
{
public:
    /** Added to parent, or to the application component when parent is null. unused is
        kept and not used.
    */
    SxAlertFadeMessage (const juce::String& name, const juce::String& message, void* unused, int fadeMilliseconds, juce::Component* parent);
    ~SxAlertFadeMessage() override;

    /** Stops the timers and deletes the message at once. */
    void mouseDown (const juce::MouseEvent&) override;

    /** 1 fades in; 2 fades out; 3 deletes the message. */
    void timerCallback (int timerId) override;

    EaseComponentAnimator animator;
    int fadeMilliseconds = 0;
    void* unusedPointer = nullptr;
};
