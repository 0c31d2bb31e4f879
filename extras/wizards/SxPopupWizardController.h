#pragma once

#include "widgets/base/SxComponent.h"
#include "widgets/lookandfeel/SxMainLookAndFeel.h"
#include "widgets/popups/SxCallOutBox.h"

#include <memory>
#include <vector>

//==============================================================================
/** One tip of a pop-up tip sequence. */
struct SxPopupTip
{
    juce::String text;
    juce::Component* target = nullptr; // not owned; the control the call-out points at
    bool verticalOnly = false; // true: below or above the target; false: right or left
};

//==============================================================================
/** The tip call-out: the kit's call-out painted blue with a cyan and white rim, placed
    on two sides of its target only (see SxCallOutBox::placeOnTwoSides). Message thread.
*/
class SxWizardCallOutBox : public SxCallOutBox
{
public:
    SxWizardCallOutBox (juce::Component& content, juce::Rectangle<int> areaToPointTo, juce::Component* parent, bool verticalOnly);

    /** Fills the outline (58, 70, 184) at backgroundAlpha, strokes it cyan 4 wide, then
        white 2 wide.
    */
    void paint (juce::Graphics& g) override;

    /** Below then above with verticalOnly, else right then left. */
    void updatePosition (const juce::Rectangle<int>& newAreaToPointTo, const juce::Rectangle<int>& newAreaToFitIn) override;
};

//==============================================================================
/** Draws a tip label's text wrapped to the label's width, with its outline. */
class SxPopupWizardControllerLookAndFeel : public SxMainWindowLookAndFeel
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
};

//==============================================================================
/** Runs a sequence of tips once per name (key "SxPopupWizardController" + name): each tip
    in its own modal call-out next to its control; when the user dismisses one (Escape or
    a click outside) its call-out is deleted and the next tip opens 300 ms later. After
    the last tip the controller deletes itself; it also ends when the application
    component is deleted. It is never added to a parent. Message thread.
*/
class SxPopupWizardController : public SxComponent,
                                public SxControlChangedCallback,
                                public juce::Timer,
                                private juce::ComponentListener
{
public:
    /** Clears the key, then shows the first tip when forced or when the key read true.
        Returns the running controller, or null when nothing opened (not allowed, no tips,
        no application component); a null answer created nothing the caller may touch.
    */
    static SxPopupWizardController* show (const juce::String& name, const std::vector<SxPopupTip>& tips, bool forceOpen);

    ~SxPopupWizardController() override;

    /** The size of a tip's content: the tip laid out left-justified in a bold 15-point font
        at most 250 wide, each side truncated, plus 5.
    */
    static juce::Point<int> measureTip (const juce::String& text);

    /** Deletes the previous call-out, then shows the next tip, or deletes this controller
        after the last one. Returns false when the controller was deleted.
    */
    bool showNextTip();

    /** The current call-out was dismissed: the next tip follows 300 ms later. */
    void controlChanged (juce::Component* component) override;
    void timerCallback() override;

    std::vector<SxPopupTip> tips;
    int currentTip = -1;
    std::unique_ptr<SxPopupWizardControllerLookAndFeel> lookAndFeel;
    std::unique_ptr<SxComponent> content; // the current call-out's content
    juce::Component::SafePointer<SxWizardCallOutBox> callOutBox; // a child of the application component

private:
    explicit SxPopupWizardController (const std::vector<SxPopupTip>& tips);
    void deleteCallOut();
    void componentBeingDeleted (juce::Component& component) override;

    juce::Component::SafePointer<juce::Component> appComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPopupWizardController)
};
