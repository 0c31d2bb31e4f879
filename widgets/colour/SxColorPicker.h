#pragma once

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxComponent.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/popups/SxCallOutBox.h"

#include <cstdint>
#include <memory>

class SxCallOutBox;
class SxColorSelector;
class SxDialogPanelComponent;

/** The JUCE 7 ColourSelector flags for the kit's selector options (1 alpha, 2 colour at
    the top, 4 sliders, 8 colour space; the kit's pickers use 14 and 15).
*/
int juceColourSelectorFlags (int kitOptions) noexcept;

//==============================================================================
/** How the kit's colour pickers report a chosen colour: the reporting control and the
    colour packed in the kit's form (alpha lowest, then red, green, blue). Receivers tell
    their pickers apart by pointer or name. Never deleted through this interface.
*/
class SxColorPickerCallback
{
public:
    /** The user chose a colour. Message thread. */
    virtual void colorPicked (juce::Component* source, uint32_t colour) = 0;

protected:
    ~SxColorPickerCallback() = default;
};

//==============================================================================
/** A plain clickable swatch: the colour, an optional frame, and a lighter (hover) or
    shifted (pressed) fill; a swatch whose outline colour is transparent does not react
    visibly. Reports through its juce::Button listeners.
*/
class SxColorButton : public juce::Button,
                      public SxUpdateComponent
{
public:
    SxColorButton (const juce::String& name, juce::Colour colour, juce::Colour outlineColour, bool drawOutline);

    /** Pressed: each channel below 90 gains 90, from 180 loses 90. Hovered: channels above
        40 lose 40, then those below 90 gain 90. Transparent alpha becomes 40 in both.
    */
    static juce::Colour shiftedColour (juce::Colour colour, bool down);

    void paintButton (juce::Graphics& g, bool over, bool down) override;

    juce::Colour colour, outlineColour;
    bool drawOutline;
};

/** A swatch that stands for "transparent": a four-cell checkerboard. */
class SxTransparencyColorButton : public juce::Button,
                                  public SxUpdateComponent
{
public:
    explicit SxTransparencyColorButton (const juce::String& name);

    /** Stores the flag and repaints (painting does not read it). */
    void setFlag (bool value);

    void paintButton (juce::Graphics& g, bool over, bool down) override;

    bool flag = true;
};

//==============================================================================
/** Receives the picture view's mouse-up under its own name, so a class that is also a
    component keeps its own mouseUp.
*/
class SxPictureMouseUpReceiver : public GenericAppDocumentMouseInterceptCallback
{
public:
    void mouseUp (const juce::MouseEvent& e) override { pictureMouseUp (e); }

protected:
    ~SxPictureMouseUpReceiver() = default;

    /** A release on the picture while this object intercepts the view's mouse. */
    virtual void pictureMouseUp (const juce::MouseEvent& e) = 0;
};

//==============================================================================
/**
    A colour swatch that opens a "Select Color" pop-up holding the kit's colour selector:
    the selector alone in a call-out (while it is open a release on the picture picks the
    colour under the mouse), or a dialog panel, in a call-out when the application is wider
    than 320 pixels, else over the whole application with a Done button.

    Every change made in the selector is shown on the swatch, written to the bound packed
    colour and reported through colorPickerCallback. The picker owns its selector; deleting
    a picker while its pop-up is open closes the pop-up and takes the picker off the
    picture view. Message thread only.
*/
class SxColorPicker : public SxPictureMouseUpReceiver,
                      public juce::Button,
                      public SxUpdateComponent,
                      public juce::ChangeListener,
                      public juce::Button::Listener,
                      public SxControlChangedCallback,
                      public juce::KeyListener
{
public:
    /** unusedFlag is stored and not read. usesDialogPanel chooses the pop-up form. */
    SxColorPicker (const juce::String& name, juce::Colour colour, juce::Colour outlineColour, bool unusedFlag, bool usesDialogPanel);

    /** Closes an open pop-up (without a report) and leaves the picture view alone. */
    ~SxColorPicker() override;

    /** While enabled: shows the packed colour (alpha from its lowest byte) on the swatch and
        in the selector, without notification. Ignored while disabled.
    */
    void setColour (uint32_t packed);

    /** The selector's colour, packed (alpha as the selector has it). */
    uint32_t getPackedColour() const;

    /** The value reported: the selector's colour, opaque unless transparency is shown. */
    virtual uint32_t getReportValue() const;

    void setPickerEnabled (bool enabled);
    void setNotifyOnChange (bool notify) noexcept { notifyOnChange = notify; }

    /** Shows and reports alpha (true) or not; the selector's alpha slider follows. */
    virtual void setShowsTransparency (bool shows);

    /** When a colour is bound, shows it (setColour). */
    void update() override;

    void paintButton (juce::Graphics& g, bool over, bool down) override;

    /** A click on the swatch opens the pop-up; Done closes the full-window panel. */
    void buttonClicked (juce::Button* button) override;

    /** The selector changed: swatch, bound colour and report. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The call-out was dismissed. */
    void controlChanged (juce::Component* component) override;

    /** Escape in the full-window panel closes it as Done does. */
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;

    /** A release on the picture while the call-out is open: picks the pixel under it, or
        closes the call-out when the point is beside the rendered picture (or nothing has
        been rendered).
    */
    void pictureMouseUp (const juce::MouseEvent& e) override;

    /** Whether a pop-up is open. */
    bool isPopupOpen() const noexcept { return callOutBox != nullptr || dialogPanel != nullptr; }

    SxColorSelector& getSelector() noexcept { return *selector; }
    SxCallOutBox* getCallOutBox() const noexcept { return callOutBox.getComponent(); }
    SxDialogPanelComponent* getDialogPanel() const noexcept { return dialogPanel.getComponent(); }

    //==============================================================================
    SxColorPickerCallback* colorPickerCallback = nullptr;
    bool pickerEnabled = true;
    bool usesDialogPanel;
    bool notifyOnChange = true;
    bool notifyOnClose = false; // owners already hear every change
    bool panelInCallOut = false;
    juce::Colour shownColour, outlineColour;
    juce::ImageButton* doneButton = nullptr; // a child of the open panel
    uint32_t* colorPointer = nullptr;
    bool showsTransparency = false;
    bool unusedFlag;

protected:
    /** Creates the panel, its Done button and label; fullWindow: added to the application
        and filling it (the transparent picker's form).
    */
    void openDialogPanel (bool alwaysFullWindow);
    void openCallOut (juce::Component& content, bool documentInput);
    void closeWithDone (bool reportAlpha);
    void closePopup();
    void deleteDialogPanel();
    void reportColour (uint32_t value);

    std::unique_ptr<SxColorSelector> selector;
    // Both live in the application component, which deletes its children first when it
    // goes down itself: the pointers watch for that.
    juce::Component::SafePointer<SxCallOutBox> callOutBox;
    juce::Component::SafePointer<SxDialogPanelComponent> dialogPanel;
    std::unique_ptr<juce::Label> doneLabel; // a child of the Done button
    bool interceptSet = false;
    bool alphaAlways = false; // the transparent picker: alpha always, full-window panel
};

//==============================================================================
/** A picker whose selector has an alpha slider and which always reports alpha; its panel
    form always fills the application (no key listener, no focus).
*/
class SxTransparentColorPicker : public SxColorPicker
{
public:
    SxTransparentColorPicker (const juce::String& name, juce::Colour colour, juce::Colour outlineColour, bool unusedFlag, bool usesDialogPanel);

    uint32_t getReportValue() const override;
    void paintButton (juce::Graphics& g, bool over, bool down) override;

    /** Escape on the focused swatch acts as a click on Done (or opens the pop-up). */
    bool keyPressed (const juce::KeyPress& key) override;
    using SxColorPicker::keyPressed;

    /** Shows and reports the selector's colour with its alpha; writes no bound colour. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
};
