#pragma once

#include "widgets/base/SxComponent.h"
#include "widgets/buttons/SxButtons.h"

//==============================================================================
/** A top-bar icon button (51 x 30): the button face shows only under the mouse and while
    pressed, the icon centred on it. With forwardsPressAndRelease it reports its press,
    release and leaving after a press to the application component's controlChanged.
*/
class SxMainMenuButton : public SxImageButton
{
public:
    SxMainMenuButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip);
    ~SxMainMenuButton() override;

    /** Keeps the face visible at rest (true) or only under the mouse (false). */
    void setHighlighted (bool shouldBeHighlighted);

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** A disabled button's icon shows at disabledIconAlpha, so a button that would do
        nothing looks it (the GUI library's opacity for a disabled image button). */
    void enablementChanged() override;
    static constexpr float disabledIconAlpha = 0.3f;

    bool forwardsPressAndRelease = false;
    bool highlighted = false;
    bool pressed = false;

private:
    void applyFaces();
    void report();

    juce::Image face, faceDown;
    juce::Component* iconComponent = nullptr; // a child
};

//==============================================================================
/** A top-bar button with a number badge (1 to 9) in its lower right corner; 0 hides it. */
class SxNotifyButton : public SxMainMenuButton
{
public:
    SxNotifyButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip);

    /** Deletes the badge's label (the badge is a plain component that owns nothing), then
        the children.
    */
    ~SxNotifyButton() override;

    /** Shows the count clamped to 0..9; 0 hides the badge. */
    virtual void setCount (int newCount);

    int count = 0;
    juce::ImageComponent* badge = nullptr; // child
    juce::Label* numberLabel = nullptr; // child of the badge
};

//==============================================================================
/** The check mark of a check box: the button's image fitted at the left edge, vertically
    centred, drawn at 65 % of the fitted size (which is also where it can be hit).
*/
class SxCheckboxImageButton : public SxImageButton
{
public:
    explicit SxCheckboxImageButton (const juce::String& name);

    void paintButton (juce::Graphics&, bool over, bool down) override;
    bool hitTest (int x, int y) override;

    /** Where the mark was drawn last. */
    juce::Rectangle<int> markBounds;
};

//==============================================================================
/** The kit's check box: a square mark and a caption; a click anywhere on it toggles it and
    reports to callback. Checked exactly while the mark's normal image is the checked one.
*/
class SxCheckbox : public SxComponent,
                   private juce::Button::Listener
{
public:
    SxCheckbox (const juce::String& name, const juce::String& caption, SxControlChangedCallback* callback);
    ~SxCheckbox() override;

    bool isChecked() const;

    /** Changes the state without a report. */
    void setChecked (bool shouldBeChecked);

    /** Narrows or widens the box to its caption. */
    void fitWidthToText();

    /** A click on the box (caption included) presses the mark. */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::Image uncheckedImage, checkedImage;
    SxCheckboxImageButton* checkButton = nullptr; // child
    SxControlChangedCallback* callback;
    juce::Label* captionLabel = nullptr; // child

private:
    void buttonClicked (juce::Button*) override;
};
