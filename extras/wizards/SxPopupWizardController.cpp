/*
 * Walks the user through a list of tips, each in a modal call-out laid over the application
 * container. show() checks the stored key, creates the controller and opens the first tip; a
 * dismissal arrives in controlChanged(), which starts a timer, and timerCallback() moves on
 * through showNextTip(). The controller owns itself and deletes itself in showNextTip() or
 * componentBeingDeleted(), so no member may be touched after either has done so.
 */
#include "extras/wizards/SxPopupWizardController.h"

#include "extras/wizards/SxShowOnce.h"
#include "widgets/base/SxAppAccess.h"

//==============================================================================
SxWizardCallOutBox::SxWizardCallOutBox (juce::Component& c, juce::Rectangle<int> area, juce::Component* parent, bool verticalOnlyFlag)
    : SxCallOutBox (c, area, parent, verticalOnlyFlag)
{
}

void SxWizardCallOutBox::paint (juce::Graphics& g)
{
    const auto path = makeOutline();
    // The cast to uint8 selects the 0 to 255 overload of withAlpha; a backgroundAlpha of 0.5 gives
    // 127.
    g.setColour (juce::Colour (58, 70, 184).withAlpha ((juce::uint8) (int) (backgroundAlpha * 255.0f)));
    g.fillPath (path);
    g.setColour (juce::Colour (84, 197, 213));
    g.strokePath (path, juce::PathStrokeType (4.0f));
    g.setColour (juce::Colours::white);
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

void SxWizardCallOutBox::updatePosition (const juce::Rectangle<int>& newAreaToPointTo, const juce::Rectangle<int>& newAreaToFitIn)
{
    placeOnTwoSides (newAreaToPointTo, newAreaToFitIn, verticalOnly);
}

//==============================================================================
void SxPopupWizardControllerLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        const auto border = label.getBorderSize();
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        // The y argument is the baseline of the first line, hence the font height. The left border
        // is taken off twice for the width: a label 255 wide with a border of 5 wraps at 245.
        g.drawMultiLineText (label.getText(), border.getLeft(), (int) font.getHeight(), label.getWidth() - 2 * border.getLeft());
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

//==============================================================================
SxPopupWizardController* SxPopupWizardController::show (const juce::String& name, const std::vector<SxPopupTip>& tips, bool forceOpen)
{
    const auto key = "SxPopupWizardController" + name;
    const bool open = shouldShowOnce (key, forceOpen) && getAppComponentAccess() != nullptr;
    // Marked after the read above, since marking first would make the key read false. This happens
    // even if no tip opens.
    markShownOnce (key);

    if (! open)
        return nullptr;

    auto* controller = new SxPopupWizardController (tips);
    // On false the controller has already deleted itself, so its pointer must not be used or
    // returned.
    return controller->showNextTip() ? controller : nullptr;
}

SxPopupWizardController::SxPopupWizardController (const std::vector<SxPopupTip>& tipsToShow)
    : SxComponent ("SxPopupWizardController"), tips (tipsToShow), lookAndFeel (std::make_unique<SxPopupWizardControllerLookAndFeel>())
{
    if (auto* app = getAppComponentAccess())
    {
        appComponent = &app->getAppContainer();
        appComponent->addComponentListener (this);
    }
}

SxPopupWizardController::~SxPopupWizardController()
{
    stopTimer();

    if (auto* app = appComponent.getComponent())
        app->removeComponentListener (this);

    // callOutBox is a SafePointer and would not delete the box by itself. Doing it here also keeps
    // content and lookAndFeel alive until the box is gone.
    deleteCallOut();
}

juce::Point<int> SxPopupWizardController::measureTip (const juce::String& text)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::left);
    attributed.append (text, juce::Font (15.0f, juce::Font::bold));
    juce::TextLayout layout;
    layout.createLayout (attributed, 250.0f);
    // A layout of 180.6 by 33.2 gives 185 by 38. The text is measured in bold, while showNextTip()
    // gives the label a plain font of the same height, so check one when changing the other.
    return { (int) layout.getWidth() + 5, (int) layout.getHeight() + 5 };
}

void SxPopupWizardController::deleteCallOut()
{
    if (auto* box = callOutBox.getComponent())
    {
        // The modal state is ended while the box still exists.
        if (box->isCurrentlyModal (false))
            if (auto* app = getAppComponentAccess())
                app->exitModalComponent (box);

        // Cleared before the delete, so that removing the box cannot report a dismissal and start
        // the timer for another tip.
        box->setDismissCallback (nullptr);
        delete box;
    }

    callOutBox = nullptr;
    content.reset(); // the label goes before the look-and-feel it uses
}

bool SxPopupWizardController::showNextTip()
{
    deleteCallOut();
    // The index starts at -1, so the first call shows tip 0.
    ++currentTip;
    auto* app = getAppComponentAccess();

    if (currentTip >= (int) tips.size() || app == nullptr || appComponent == nullptr)
    {
        // Reached after the last tip, with an empty list or without an application component.
        // Nothing may follow but the return.
        delete this;
        return false;
    }

    const auto& tip = tips[(size_t) currentTip];
    const auto size = measureTip (tip.text);

    content = std::make_unique<SxComponent> (juce::String());
    content->setSize (size.x, size.y);

    auto* label = new juce::Label ("tipLabel", tip.text);
    label->setLookAndFeel (lookAndFeel.get());
    label->setBorderSize ({ 5, 5, 5, 5 });
    label->setMinimumHorizontalScale (0.9f);
    label->setFont (juce::Font (15.0f));
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setJustificationType (juce::Justification::topLeft);
    label->setInterceptsMouseClicks (false, false);
    content->addAndMakeVisible (label);
    label->setBounds (0, 0, size.x, size.y);

    auto& container = app->getAppContainer();
    // The target's area is converted to the container's coordinates, as the box is placed there. A
    // null target gives an empty rectangle at the origin; any other must still exist when its tip
    // opens.
    const auto targetArea = tip.target != nullptr ? container.getLocalArea (tip.target, tip.target->getLocalBounds()) : juce::Rectangle<int>();
    auto* box = new SxWizardCallOutBox (*content, targetArea, &container, tip.verticalOnly);
    callOutBox = box;
    box->setDismissCallback (this);
    box->refreshPosition();
    app->enterModalComponent (box, 0);
    return true;
}

void SxPopupWizardController::controlChanged (juce::Component* component)
{
    // The null test matters because callOutBox is itself null between tips and would match. The
    // timer also puts off deleting the box until its own callback has returned.
    if (component != nullptr && component == callOutBox.getComponent())
        startTimer (300);
}

void SxPopupWizardController::timerCallback()
{
    // JUCE timers repeat until stopped, and showNextTip() may delete this object, so the stop has
    // to come first.
    stopTimer();
    showNextTip();
}

void SxPopupWizardController::componentBeingDeleted (juce::Component& component)
{
    // The application component deletes its children (the call-out among them) first.
    component.removeComponentListener (this);
    // With this null, the destructor does not go back to the dying component to remove the
    // listener again.
    appComponent = nullptr;
    delete this;
}
