/*
 * Builds message panels that are created with new, add themselves to a parent and are then driven
 * by their own timers. The alert and the plug-in panel share one path: the constructor adds the
 * children and slides the panel in as a modal component, a click or a key slides it out, and
 * timers report to doneCallback. Clicks are gated by animator.isAnimating, while slidingOut tells
 * timers still pending that the panel is already leaving. The fade message has its own chain of
 * three timers and does not become modal.
 */
#include "widgets/dialogs/SxAlertComponent.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/dialogs/SxDialogButtons.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/panelchrome/SxPanelComponent.h"

namespace
{
// An alert that cannot be shown (no application component) must still go away.
void deleteSoon (juce::Component* c)
{
    // Deleting at once would destroy the object inside its own constructor. The posted call runs
    // later from the message loop; if the component has been deleted by then, the safe pointer is
    // null and the delete does nothing.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (c)]
                                     { delete safe.getComponent(); });
}

// The application icon, stretched into its first place.
SxImageComponent* addAlertIcon (juce::Component& parent)
{
    auto* icon = new SxImageComponent ({});
    parent.addAndMakeVisible (icon);
    icon->setImage (getKitImage (uiImageIconPng), juce::RectanglePlacement (64));
    // The four terms are left, top, right and bottom, so this is a 130 x 130 square at (40, 40).
    // The plain alert then moves it to 120 x 120 at (20, 55).
    icon->setBounds ("40, 40, 170, 170");
    return icon;
}

juce::Label* addAlertLabel (juce::Component& parent, const juce::String& text, juce::Justification justification)
{
    auto* label = new juce::Label ("SxAlertLabel", text);
    label->setColour (juce::Label::textColourId, kitCaptionColour);
    parent.addAndMakeVisible (label);
    label->setSize (190, 23);
    label->setJustificationType (justification);
    return label;
}
} // namespace

//==============================================================================
SxAlertPaintComponent::SxAlertPaintComponent()
    : SxComponent ({})
{
}

SxAlertPaintComponent::~SxAlertPaintComponent()
{
    deleteAllChildren();
}

void SxAlertPaintComponent::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    g.setColour (kitCaptionColour);
    g.setFont (juce::Font (17.0f, juce::Font::plain));
    juce::GlyphArrangement glyphs;
    // The minimum scale of 1.0 forbids narrowing, so text too long for eight lines is cut short.
    glyphs.addFittedText (g.getCurrentFont(), message, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), juce::Justification::left, 8, 1.0f);
    glyphs.draw (g);
}

//==============================================================================
SxAlertComponent::SxAlertComponent (const juce::String& alertName, SxControlChangedCallback* callback, bool)
    : SxComponent ({}), doneCallback (callback)
{
    setName (alertName);
}

SxAlertComponent::SxAlertComponent (const juce::String& alertName, const juce::String& title, const juce::String& message, SxControlChangedCallback* callback)
    : SxAlertComponent (alertName, callback, true)
{
    // On failure the deletion is already posted, so the alert stays empty and okButton null;
    // clickForKey then takes no key.
    if (! attachAndBuildPanel())
        return;

    addAlertIcon (*this)->setBounds ("20, 55, left + 120, top + 120");

    addAlertLabel (*this, title, juce::Justification::centred)->setBounds ("(parent.width / 2) - (190 / 2), 35, left + 190, top + 23");

    auto* text = new SxAlertPaintComponent();
    text->message = message;
    addAndMakeVisible (text);
    // In the 600 wide panel the right edge is 150 + 600 - 150 - 15 = 585. The bottom is 145, four
    // pixels above the button's top at 200 - 31 - 20 = 149.
    text->setBounds ("150, 55, left + parent.width - 150 - 15, top + 90");

    okButton = makeKitDialogImageButton ("sxAlertDoneButton", uiImageButnBluDialogR, uiImageButnBluDialogRDown, this);
    addAndMakeVisible (okButton);
    okButton->setBounds ("(parent.width / 2) - (97 / 2), parent.height - 31 - 20, left + 97, top + 31");
    addKitButtonCaption (*okButton, "doneLabel", "OK");

    slideIn();
}

SxAlertComponent::~SxAlertComponent()
{
    deleteAllChildren();
    animator.cancelAllAnimations (false);
    stopTimer (recentreTimer);
    stopTimer (reportTimer);
    stopTimer (deleteTimer);
    stopTimer (keyTimer);
}

bool SxAlertComponent::attachAndBuildPanel()
{
    auto* app = getAppComponentAccess();
    jassert (app != nullptr); // alerts are shown by the application component

    if (app == nullptr)
    {
        deleteSoon (this);
        return false;
    }

    app->getAppContainer().addAndMakeVisible (this);
    // The expression reads parent.width, so the alert needs its parent first. Top -201 and height
    // 200 put the bottom edge at -1, just out of sight.
    setBounds ("(parent.width / 2) - (width / 2), -201, left + 600, top + 200");

    auto* panel = new SxDialogPanelComponent();
    addAndMakeVisible (panel);
    panel->setBounds ("0, 0, left + parent.width, top + parent.height");
    panel->buildPanel();
    return true;
}

void SxAlertComponent::slideIn()
{
    // A positioner left in place would reapply the expression when the parent is resized and undo
    // the slide. The target is -201 + 200 - 24 = -25, which must match the y that recentreTimer
    // sets.
    setPositioner (nullptr);
    animator.animateComponent (this, getBounds().withY (getY() + getHeight() - 24), 1.0f, 300, false, 0.5, 0.5, 10);
    // Due when the slide ends: the expression is set again, so the alert follows later changes of
    // the parent's width.
    startTimer (recentreTimer, 300);

    if (auto* app = getAppComponentAccess())
        app->enterModalComponent (this, 1);
}

void SxAlertComponent::slideOut()
{
    // Set first, so that a pending recentre or key timer leaves the alert alone. From y = -25 the
    // slide ends at -25 - 200 - 47 = -272.
    slidingOut = true;
    setPositioner (nullptr);
    animator.animateComponent (this, getBounds().withY (getY() - getHeight() - 47), 1.0f, 300, false, 0.5, 0.5, 9);
}

void SxAlertComponent::buttonClicked (juce::Button*)
{
    // This also drops a second OK during the slide-out, which would otherwise start the slide and
    // both timers afresh.
    if (animator.isAnimating (this))
        return;

    slideOut();
    // The report waits out the 300 ms slide. The receiver can use the alert it is handed for about
    // another 300 ms, until deleteTimer fires.
    startTimer (reportTimer, 300);
    startTimer (deleteTimer, 600);
}

bool SxAlertComponent::clickForKey (const juce::KeyPress& key, juce::Button* defaultButton, juce::Button* cancelButton)
{
    auto* button = key == juce::KeyPress (juce::KeyPress::returnKey)   ? defaultButton
                   : key == juce::KeyPress (juce::KeyPress::escapeKey) ? cancelButton
                                                                       : nullptr;

    if (button == nullptr)
        return false;

    // As a click: the button's own listeners run, and the alert may go from here on. A
    // click is ignored while the alert drops in, a key waits for it to land.
    if (! slidingOut && keyedButton == nullptr)
    {
        // The first key wins: Return followed by Escape during the drop-in still clicks the
        // default button.
        keyedButton = button;
        startTimer (keyTimer, 20);
    }

    return true;
}

bool SxAlertComponent::keyPressed (const juce::KeyPress& key)
{
    return clickForKey (key, okButton, okButton);
}

void SxAlertComponent::timerCallback (int timerId)
{
    // Leaving before stopTimer keeps this timer running, so the test repeats every 20 ms.
    if (timerId == keyTimer && animator.isAnimating (this))
        return; // still dropping in: try again shortly

    // A MultiTimer timer repeats until stopped; this makes every other timer a one-shot.
    stopTimer (timerId);

    switch (timerId)
    {
        case keyTimer:
            // The pointer is null if the button was deleted after the key press, and slidingOut
            // catches a mouse click that came first.
            if (auto* button = keyedButton.getComponent(); button != nullptr && ! slidingOut)
                button->triggerClick();
            keyedButton = nullptr;
            break;

        case recentreTimer:
            // An OK clicked right at the end of the slide-in must not be undone.
            if (! slidingOut)
                setBounds ("(parent.width / 2) - (width / 2), -25, left + 600, top + 200");
            break;

        case reportTimer:
            if (auto* app = getAppComponentAccess())
                app->exitModalComponent (this);

            if (doneCallback != nullptr)
                doneCallback->controlChanged (this);
            break;

        case deleteTimer:
            deleteAllChildren();
            delete this; // nothing may touch the alert after this
            return;

        default:
            break;
    }
}

//==============================================================================
SxPluginAlertComponent::SxPluginAlertComponent (const juce::String& alertName, const juce::String& title, const juce::String& message, SxControlChangedCallback* callback)
    : SxAlertComponent (alertName, callback, true)
{
    if (! attachAndBuildPanel())
        return;

    addAlertIcon (*this);

    addAlertLabel (*this, title, juce::Justification::left)->setBounds ("220, 35, left + 190, top + 23");
    auto* messageLabel = addAlertLabel (*this, message, juce::Justification::left);
    // The third term is the right edge, so the label is 380 wide. It ends at y = 125, which makes
    // b below 135.
    messageLabel->setBounds ("220, 55, 600, top + 70");

    const auto blue = getKitImage (uiImageButnBluDialogR);
    const auto black = getKitImage (uiImageButnBlkDialogR);
    const juce::String b (messageLabel->getBottom() + 10);
    // The buttons are shown at half picture size, so w and h are screen sizes but f is a full
    // picture width. If both pictures were 160 wide, Apply would span x 490 to 570, Quit 400 to
    // 480 and Cancel 160 to 240.
    const juce::String w (blue.getWidth() / 2), h (blue.getHeight() / 2), f (black.getWidth());

    auto addButton = [&] (const juce::String& name, const SxUiImageName& normal, const juce::String& bounds, const juce::String& labelName, const juce::String& caption)
    {
        auto* button = makeKitDialogImageButton (name, normal, uiImageButnBluDialogRDown, this);
        addAndMakeVisible (button);
        button->setBounds (bounds);
        addKitButtonCaption (*button, labelName, caption);
        return button;
    };

    applyButton = addButton ("pluginQuitAlertApplyButton", uiImageButnBluDialogR, "parent.width - " + w + " - 30, " + b + ", left + " + w + ", top + " + h, "doneLabel", "Apply");
    quitButton = addButton ("pluginQuitAlertQuitButton", uiImageButnBlkDialogR, "parent.width - " + f + " - 40, " + b + ", left + " + w + ", top + " + h, "quitLabel", "Quit");
    cancelButton = addButton ("pluginQuitAlertCancelButton", uiImageButnBlkDialogR, "0 + " + f + ", " + b + ", left + " + w + ", top + " + h, "cancelLabel", "Cancel");

    slideIn();
}

SxPluginAlertComponent::~SxPluginAlertComponent()
{
    stopTimer (quitTimer);
}

void SxPluginAlertComponent::buttonClicked (juce::Button* button)
{
    if (animator.isAnimating (this))
        return;

    slideOut();

    if (auto* app = getAppComponentAccess())
        app->exitModalComponent (this);

    // The receiver tells the answers apart by the argument: applyButton, quitButton or, for
    // Cancel, the panel itself from the base class's report timer. Only Cancel starts deleteTimer.
    if (button == applyButton)
    {
        if (doneCallback != nullptr)
            doneCallback->controlChanged (applyButton);
    }
    else if (button == cancelButton)
    {
        startTimer (reportTimer, 300);
        startTimer (deleteTimer, 600);
    }
    else if (button == quitButton)
    {
        startTimer (quitTimer, 300);
    }
}

bool SxPluginAlertComponent::keyPressed (const juce::KeyPress& key)
{
    return clickForKey (key, applyButton, cancelButton);
}

void SxPluginAlertComponent::timerCallback (int timerId)
{
    // The base class knows timers 1 to 4 only; given quitTimer it would stop it and report
    // nothing.
    if (timerId != quitTimer)
    {
        SxAlertComponent::timerCallback (timerId);
        return;
    }

    stopTimer (timerId);

    if (doneCallback != nullptr)
        doneCallback->controlChanged (quitButton);
}

//==============================================================================
SxAlertFadeMessage::SxAlertFadeMessage (const juce::String& name, const juce::String& message, void* unused, int fadeMs, juce::Component* parent)
    : SxComponent ({}), fadeMilliseconds (fadeMs), unusedPointer (unused)
{
    setName (name);

    if (parent == nullptr)
        if (auto* app = getAppComponentAccess())
            parent = &app->getAppContainer();

    jassert (parent != nullptr); // a fade message needs somewhere to show

    if (parent == nullptr)
    {
        deleteSoon (this);
        return;
    }

    parent->addAndMakeVisible (this);
    setBounds ("0, 0, left + parent.width, top + parent.height");
    setAlpha (0.0f);

    const auto card = getKitImage (uiImageActivityWindow2);
    auto* image = new SxImageComponent ({});
    addAndMakeVisible (image);
    image->setSize (card.getWidth() / 2, card.getHeight() / 2);
    image->setCentreRelative (0.5f, 0.45f);
    image->setImage (card, juce::RectanglePlacement::stretchToFit);

    auto* label = new juce::Label ("SxAlertFadeMessageLabel", message);
    label->setFont (juce::Font (26.0f));
    label->setColour (juce::Label::textColourId, kitCaptionColour);
    image->addAndMakeVisible (label);
    label->setSize (190, 40);
    label->setCentreRelative (0.5f, 0.5f);
    label->setJustificationType (juce::Justification::centred);

    // The fade begins from the message loop, after construction. With a fade of 400 ms it starts
    // at about 1 ms, the fade-out at about 1,901 ms and the deletion comes at about 2,301 ms.
    startTimer (1, 1);
}

SxAlertFadeMessage::~SxAlertFadeMessage()
{
    deleteAllChildren();
    animator.cancelAllAnimations (false);

    for (int id : { 1, 2, 3 })
        stopTimer (id);
}

void SxAlertFadeMessage::mouseDown (const juce::MouseEvent&)
{
    for (int id : { 1, 2, 3 })
        stopTimer (id);

    deleteAllChildren();
    delete this; // nothing may touch the message after this
}

void SxAlertFadeMessage::timerCallback (int timerId)
{
    stopTimer (timerId);

    switch (timerId)
    {
        case 1:
            animator.fadeIn (this, fadeMilliseconds);
            startTimer (2, fadeMilliseconds + 1500);
            break;

        case 2:
            animator.fadeOut (this, fadeMilliseconds);
            // A fade time of 0 still gives the timer an interval of 1 ms.
            startTimer (3, juce::jmax (1, fadeMilliseconds));
            break;

        case 3:
            deleteAllChildren();
            delete this;
            return;

        default:
            break;
    }
}
