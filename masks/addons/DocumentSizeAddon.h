#pragma once

#include "core/geometry/SxGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DocumentSizeAddon;
class SxCallOutBox;
class SxComponent;
class SxLabel;

//==============================================================================
/** The owner of a document-size add-on. Not deleted through this interface. Message thread. */
class DocumentSizeAddonCallback
{
public:
    /** Reserved; the add-on does not call it. */
    virtual void documentSizeAddonChanged (DocumentSizeAddon*) {}

    /** "Apply" was pressed with a whole width and height of 1 to 9999 (x, y; pressure 1). */
    virtual void documentSizeChosen (DocumentSizeAddon* addon, const SxStrokePoint& size) = 0;

    /** Whether a click on the size may open the call-out. */
    virtual bool allowSizeEditing (DocumentSizeAddon* addon) = 0;

protected:
    ~DocumentSizeAddonCallback() = default;
};

//==============================================================================
/** Shows "Doc Size: <width> x <height>" at the right end of a bar; a click on it opens a
    call-out with a width and a height field and "Apply", which reports the entered size to
    the owner. The owner decides whether the call-out may open and shows the size it
    accepts (setDocumentSize). Message thread.
*/
class DocumentSizeAddon : public juce::MouseListener,
                          public juce::Button::Listener
{
public:
    explicit DocumentSizeAddon (DocumentSizeAddonCallback* owner);

    /** Removes the container from its parent and deletes any call-out. */
    ~DocumentSizeAddon() override;

    /** Builds (or rebuilds) the size display into the parent: a container 20 pixels from
        its right edge, as wide as the text. */
    void buildUI (juce::Component* parentComponent);

    /** Shows the size (a side that is not finite or below 0 shows 0) and rebuilds. */
    void setDocumentSize (const SxStrokePoint& size);

    /** Opens the call-out (when the owner allows it), modal, the width field focused. */
    void showPopOver();

    /** A release on the size text opens the call-out. */
    void mouseUp (const juce::MouseEvent&) override { showPopOver(); }

    /** "Apply": both fields whole numbers 1..9999 report the size and close the call-out;
        otherwise the call-out stays open with the first bad field's text selected. */
    void buttonClicked (juce::Button* button) override;

    /** A side as typed: an optional sign and digits giving a whole 1..9999; false for
        anything else (empty, zero, negative, "+-"). */
    static bool parseSide (const juce::String& text, int& side) noexcept;

    /** The text a side shows: the float as the GUI library writes it (1024, not 1024.0). */
    static juce::String sideText (float side);

    DocumentSizeAddonCallback* callback;
    SxStrokePoint documentSize { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f };
    std::unique_ptr<SxComponent> container; // "DocumentSizeAddonContainer", a child of parent
    SxLabel* sizeLabel = nullptr; // a child of container
    juce::Component::SafePointer<juce::Component> parent;
    std::unique_ptr<SxComponent> popOver; // "DocumentSizeAddonPopOverComp"
    juce::TextEditor* widthEditor = nullptr; // children of popOver
    juce::TextEditor* heightEditor = nullptr;
    std::unique_ptr<SxCallOutBox> callOutBox;

private:
    /** Hands the call-out to the message loop for deletion: never inside its own callback. */
    void releaseCallOut();

    juce::TextEditor::LengthAndCharacterRestriction sideFilter { 4, "0123456789+-" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DocumentSizeAddon)
};
