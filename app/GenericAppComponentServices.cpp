// The smaller services around the main screen: tool tips, the exclusive mode, the
// preferences sheet, the about box and the links to the maker's pages.

#include "app/GenericAppComponent.h"

#include "app/SxAppIcon.h"
#include "platform/SxDesktopLauncher.h"
#include "widgets/dialogs/SxPreferenceComponent.h"
#include "widgets/lookandfeel/SxMainLookAndFeel.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"

namespace
{
/** The about box's expression names the effect panel and the preset strip; a screen
    without one of them stands in the component's own edge for it.
*/
juce::String aboutBoxBounds (juce::Component& parent)
{
    const auto has = [&parent] (const char* id)
    { return parent.findChildWithID (id) != nullptr; };

    const juce::String right = has ("effectControlComponent") ? "effectControlComponent.left" : "parent.width";
    const juce::String bottom = has ("presetControlComponent") ? "presetControlComponent.top" : "parent.height";
    return "((" + right + ") / 2) - 200, ((" + bottom + ") / 2) - 98, left + 400, top + 197";
}

void addAboutLabel (juce::Component& box, const char* name, const juce::String& text, const char* bounds)
{
    auto* label = new SxLabel (name, text);
    label->setFont (juce::Font (15.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setInterceptsMouseClicks (false, false);
    box.addAndMakeVisible (label);
    label->setBounds (bounds);
}
} // namespace

//==============================================================================
void GenericAppComponent::createTooltipWindow()
{
    if (tooltipWindow != nullptr)
        return;

    if (auto* user = getUserSettings(); user != nullptr && ! user->getBoolValue ("showToolTips", true))
        return;

    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 700);
    tooltipWindow->setMillisecondsBeforeTipAppears (800);
    tooltipWindow->setLookAndFeel (lookAndFeel.get());
}

void GenericAppComponent::deleteTooltipWindow()
{
    tooltipWindow.reset();
}

//==============================================================================
void GenericAppComponent::beginExclusiveMode (juce::Component* component)
{
    disableControls();
    alertSoundAllowed = false;
    exclusiveMode = true;
    exclusiveComponent = component;
}

void GenericAppComponent::endExclusiveMode()
{
    alertSoundAllowed = false;
    exclusiveMode = false;
    exclusiveComponent = nullptr;
    enableControls();
}

//==============================================================================
void GenericAppComponent::showPreferences()
{
    if (preferencesSheet != nullptr)
        return;

    auto* sheet = new SxPreferenceComponent();
    sheet->setName ("preferenceDialog");
    preferencesSheet = sheet;
    preferencesClosing = false;
    addAndMakeVisible (sheet);
    sheet->setBounds ("(parent.width / 2) - (width / 2), -236, left+450, top+235");

    // Slides down until only its top 26 pixels stay above the edge.
    sheet->setPositioner (nullptr);
    animator.animateComponent (sheet, sheet->getBounds().withY (sheet->getY() + sheet->getHeight() - 25), 1.0f, 300, false, 0.5, 0.5, 10);
    beginModalActivity (sheet, 1);
    sheet->grabKeyboardFocus(); // its Done button: Escape and Return reach the sheet
}

void GenericAppComponent::closePreferences()
{
    auto* sheet = preferencesSheet.getComponent();

    if (sheet == nullptr || preferencesClosing || animator.isAnimating (sheet))
        return;

    preferencesClosing = true;
    sheet->setPositioner (nullptr);
    animator.animateComponent (sheet, sheet->getBounds().withY (sheet->getY() - sheet->getHeight() - 47), 1.0f, 300, false, 0.5, 0.5, 9);

    // Removed once out of sight; the button that reported is still on the stack now.
    juce::Timer::callAfterDelay (300, [safe = juce::Component::SafePointer<GenericAppComponent> (this)]
                                 {
                                     if (safe != nullptr)
                                         safe->preferencesClosed(); });
}

void GenericAppComponent::preferencesClosed()
{
    auto* sheet = preferencesSheet.getComponent();
    preferencesSheet = nullptr;
    preferencesClosing = false;

    if (sheet == nullptr)
        return;

    animator.cancelAnimation (sheet, true); // out of sight for its last moment
    endModalActivity (sheet);
    sheet->deleteAllChildren();
    delete sheet;
}

//==============================================================================
void GenericAppComponent::showAboutBox()
{
    auto* box = new SxInputCloseComponent ("aboutBox"); // modal from here, alert sound off
    addAndMakeVisible (box);
    box->setBounds (aboutBoxBounds (*this));

    auto* rounded = new SxRoundedComponent ("aboutBoxRounded", 4.5f, false, false, true, false);
    box->addAndMakeVisible (rounded);
    rounded->setBounds ("0, 0, left + parent.width, top + parent.height");

    auto* icon = new SxImageComponent ({});
    icon->setImage (getApplicationIcon(), juce::RectanglePlacement::stretchToFit);
    icon->setInterceptsMouseClicks (false, false);
    rounded->addAndMakeVisible (icon);
    icon->setBounds ("34, 33, left + 130, top + 130");

    addAboutLabel (*box, "AboutBoxNameLabel", getProductName() + " - x64", "174, 53, left + 190, top + 20");
    addAboutLabel (*box, "AboutBoxCompanyLabel", "Orlomet Software", "174, 71, left + 190, top + 20");
    addAboutLabel (*box, "AboutBoxVersionLabel", "Version : 1.8", "174, 89, left + 190, top + 20");
}

void GenericAppComponent::openMakerAppsPage()
{
    openURL (getStoreDeveloperPageLink());
}

void GenericAppComponent::openURL (const juce::String& link)
{
    // A refused or failed link is dropped: the desktop's browser reports its own problems.
    openLinkOnDesktop (link);
}
