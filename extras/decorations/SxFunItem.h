#pragma once

#include "core/geometry/SxPlacement.h"
#include "widgets/base/SxKitInterfaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SxAppDocumentAccess;
class SxCallOutBox;
class SxImageRgbaBytes;
class SxPanelComponent;
class SxPropertySet;

//==============================================================================
/**
    A decoration placed on the picture: a picture sticker with a lock flag and an edit
    pop-over. The fun-stuff placement tools select, move, scale, turn, clone, lock and
    close items; the item's owner keeps them in a list and draws them into the picture
    (getDisplayImage, placed by the item's corners).

    The item owns its picture (when ownsImage is set), its edit panel and, while it is
    open, the pop-over that shows the panel. Message thread only, except requestEditMenu.
*/
class SxFunItem : public SxPlacement,
                  public SxControlChangedCallback
{
public:
    /** An item without a picture, 100 x 100 at (0, 0), unlocked, not selected. */
    SxFunItem();

    /** Closes an open pop-over first (it leaves modal state and goes after its dismissal
        returns), then deletes the panel and the owned picture. */
    ~SxFunItem() override;

    //==============================================================================
    /** Takes every placement field and setting of other (an owned picture is copied, a
        shared one shared), clears this item's own pop-over state and builds its editor. */
    virtual void copyFrom (const SxFunItem& other);

    /** A new default item of the same class; the caller owns it. */
    virtual std::unique_ptr<SxFunItem> createInstance() const;

    /** loadItemSettings. */
    virtual void loadSettings (const SxPropertySet& set) { loadItemSettings (set); }

    /** Makes the edit panel (getEditorSize, with a title bar when editorHasTitle) and
        its content (buildEditorContent), then refreshEditor. */
    virtual void buildEditor();

    /** The edit panel's size: 320 x 320. */
    virtual juce::Point<int> getEditorSize() const { return { 320, 320 }; }

    /** Fills the edit panel's content component. Nothing here. */
    virtual void buildEditorContent (juce::Component& /*content*/) {}

    /** The size a new item starts at, in picture pixels: 150 x s high, as wide as the
        picture's aspect makes it, where s = max (picture width, picture height) / 1024 of
        the document. A square without a picture or with a picture of zero height. */
    virtual SxStrokePoint getDefaultSize() const;

    /** A button of the edit panel was clicked. Nothing here. */
    virtual void editorButtonClicked (juce::Button*) {}

    /** Opens the item's own editor (a bubble's text editor). Nothing here. */
    virtual void showEditor() {}

    /** Posts an OpenEditMenuMessage: the pop-over opens when the message thread gets to
        it, so no pop-over opens inside a mouse handler. Any thread. */
    virtual void requestEditMenu();

    /** Opens the edit pop-over next to the item (only when the editor is built and no
        pop-over is open): the panel in a call-out on the picture view, in modal state. */
    virtual void openEditMenu();

    /** Inverts isCurrentlyLocked; returns the new value. */
    virtual bool toggleLocked();

    /** Whether the application is tall enough for the editor (its height + 150). */
    virtual bool editorFitsWindow() const;

    /** The pop-over was closed. Nothing here. */
    virtual void editMenuClosed() {}

    /** update on every control of refreshList; takes the document from the application
        when none is set. */
    virtual void refreshEditor();

    /** Reads a saved item (see saveItemSettings) onto the current document picture: the
        size and centre are carried from the saved picture size to the current one. Saved
        items are outside input: values that are not finite numbers are ignored, and a
        saved picture size of 0 or less carries nothing. "placementImageFileName" is
        looked up in the image registry only (never as a file path). */
    virtual void loadItemSettings (const SxPropertySet& set);

    /** Writes "placementImageFileName" (when set), "imageSize.x", "imageSize.y" (the
        document picture's size), "scaleX", "scaleY", "centerX", "centerY", "orientation",
        "isCurrentlyLocked" and "isFreeFormAspect". */
    virtual void saveItemSettings (SxPropertySet& set) const;

    /** "FunItem". */
    virtual juce::String getTypeName() const { return "FunItem"; }

    /** The picture to draw: image. */
    virtual const SxImageRgbaBytes* getDisplayImage() const { return image; }

    /** A click on the item without moving it (the placement tools call it). Nothing here. */
    virtual void clicked (const juce::MouseEvent&) {}

    /** The open pop-over was dismissed: it goes once its dismissal returns. */
    void controlChanged (juce::Component* control) override;

    //==============================================================================
    /** Gives the item a picture it owns (or none). */
    void setImage (std::unique_ptr<SxImageRgbaBytes> newImage);

    /** Gives the item a picture it only shows; the caller keeps it alive for the item. */
    void setSharedImage (SxImageRgbaBytes* newImage);

    /** The document view: document, else the application's (stored then), or null. */
    SxAppDocumentAccess* getDocument();

    /** The document picture's size (x width, y height), (0, 0) without one. */
    SxStrokePoint getDocumentImageSize();

    /** The open pop-over, or null. */
    SxCallOutBox* getEditBox() const noexcept;

    /** Closes the open pop-over without its dismissal report: leaves modal state, hides
        the box and deletes it once the current message returns. */
    void closeEditBox();

    /** Closes the pop-over and deletes the edit panel with its controls (a new editor is
        built after this). A subclass that keeps controls of its own in the panel takes
        them out first. */
    virtual void releaseEditor();

    //==============================================================================
    SxAppDocumentAccess* document = nullptr;
    juce::String placementImageFileName;
    SxImageRgbaBytes* image = nullptr;
    bool ownsImage = true;
    bool editorBuilt = false;
    bool isCurrentlyLocked = false;
    bool editorHasTitle = true;
    bool isFreeFormAspect = false;
    std::unique_ptr<SxPanelComponent> editorPanel;
    std::vector<juce::Component*> refreshList; // children of the panel, each an SxUpdateComponent

    // Which buttons the placement tools show on the selected item.
    bool showsEditButton = false;
    bool showsLockButton = false;
    bool showsCloseButton = true;
    bool showsCloneButton = false;
    bool showsResetButton = false;

    /** The longest text a saved item may bring (longer text is cut). */
    static constexpr int maxSavedTextLength = 2000;

protected:
    /** Copies the fields of SxFunItem (not the pop-over state) from other. */
    void copyItemFields (const SxFunItem& other);

    /** The item's bounding box on the picture view, in view pixels (x0, y0, x1 - x0 + 1,
        y1 - y0 + 1). */
    juce::Rectangle<int> getViewBounds();

    /** Shows editorPanel in a call-out pointing at the item, as the modal component. */
    void showPanelInCallOut();

    juce::Component::SafePointer<SxCallOutBox> editBox;

private:
    void deleteOwnedImage();

    juce::WeakReference<SxFunItem>::Master masterReference;
    friend class juce::WeakReference<SxFunItem>;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxFunItem)
};

//==============================================================================
/** Opens an item's edit pop-over (or, for showEditor, the item's own editor) on the
    message thread; nothing happens when the item is gone by then.
*/
class OpenEditMenuMessage : public juce::CallbackMessage
{
public:
    OpenEditMenuMessage (SxFunItem& item, bool showEditor);

    void messageCallback() override;

private:
    juce::WeakReference<SxFunItem> item;
    bool showEditor;
};
