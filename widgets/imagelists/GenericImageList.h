#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxComponent.h"
#include "widgets/base/SxDueTimers.h"

#include <vector>

class GenericImageList;
class SxScroller;
class SxCallOutBox;
class SxPanelComponent;
class SxCheckbox;
class SxImageButton;

//==============================================================================
/** Receives the index chosen in an image list. Receivers tell lists apart by the list's
    component name.
*/
class GenericImageListCallback
{
public:
    virtual ~GenericImageListCallback() = default;

    /** The user chose (or the list settled on) index; -1 means none. Message thread. */
    virtual void imageListItemSelected (GenericImageList* list, int index) = 0;
};

/** The user setting "shouldCloseImageList" (default on; on without settings): whether a
    choice in a sliding image panel closes it.
*/
bool readImageListAutoClose();

/** Stores "shouldCloseImageList" and saves the settings at once. */
void storeImageListAutoClose (bool shouldClose);

//==============================================================================
/** A plain component that deletes its children when destroyed. */
class SxDeleteChildrenComponent : public juce::Component
{
public:
    explicit SxDeleteChildrenComponent (const juce::String& name);
    ~SxDeleteChildrenComponent() override;
};

/** The sliding pop-out of an image list: while it is modal, a click outside it dismisses
    its owner's list. Deletes its children when destroyed.
*/
class ImageListModalContainer : public juce::Component
{
public:
    explicit ImageListModalContainer (const juce::String& name);
    ~ImageListModalContainer() override;

    /** A click outside while modal: the owner's dismiss (nothing without an owner). */
    void inputCompletedWhenModal() override;

    GenericImageList* owner = nullptr;
};

//==============================================================================
/** The kit's thumbnail picker. Items come from embedded encoded images, a folder of the
    resource archive or a table of the image store. The list shows either an inline grid,
    a small closed-state button that slides a grid pop-out in from the right edge of the
    application, or a grid inside a call-out panel. A pick moves the selection frame, shows
    the item on the closed-state button and reports the index to callback - only when it
    differs from the index last reported or set by the owner, so an unchanged choice never
    reaches the owner twice.

    Owners write the public settings after construction, size the list and call rebuild.
    Thumbnails of archive and store items are decoded once on the message thread and then
    shared through the GUI library's image cache under sourceName + item name.
    Message thread only.
*/
class GenericImageList : public SxComponent,
                         public juce::Button::Listener,
                         public juce::MultiTimer,
                         public juce::ChangeListener,
                         public juce::AsyncUpdater,
                         public SxControlChangedCallback,
                         public juce::KeyListener
{
public:
    /** fullWindowPopOut: the pop-out covers the whole application, without overhang or
        animation time. usesCallOutPanel: the grid lives in a panel shown in a call-out box.
        panelBounds: bounds expression of that panel (a full-parent expression when empty
        and the call-out panel is used). framedPanel: the list draws its own framed panel
        and its "Close" button reports to cancelListener (forced off with the call-out).
    */
    GenericImageList (bool fullWindowPopOut, bool usesCallOutPanel, const juce::String& panelBounds, bool framedPanel);

    /** Deletes a call-out box it still has, the pop-out and panel, then its children. */
    ~GenericImageList() override;

    //==============================================================================
    /** True while the sliding pop-out is open (or opening). */
    virtual bool isOpen() const noexcept { return open_; }

    /** Acts exactly as a click on the closed-state button. */
    virtual void open();

    /** Builds the components (without items when buildItemsOnOpen), then releases them
        again when buildItemsOnOpen is set.
    */
    virtual void rebuild();

    /** Drops the cached thumbnails of archive or store items, releases the components,
        reads the items from the source again and rebuilds.
    */
    virtual void reloadItems();

    /** Releases the built components (the closed-state button stays). */
    virtual void releaseContents();

    /** Takes the items from a resource-archive folder (databaseName empty) or from a table
        of an image-store database. Names the image store refuses give an empty list
        without touching any database. Nothing is rebuilt.
    */
    virtual void setSource (const juce::String& sourceName, const juce::String& databaseName);

    /** Stores columns, releases the components and rebuilds. */
    virtual void setColumns (int newColumns);

    /** Selects the item of that name as the owner's choice (not reported). Archive and
        embedded lists compare the file name without folder ('/' or '\\') and extension and
        fall back to item 0; store lists compare the whole name and fall back to none (-1).
    */
    virtual void selectItemNamed (const juce::String& name);

    /** Selects index as the owner's choice (not reported): moves the frame, shows the item
        on the closed-state button and remembers where to scroll on opening.
    */
    virtual void setSelectedIndex (int index);

    /** A click outside the pop-out: close. */
    virtual void dismiss();

    /** Slides the pop-out out (ignored while it moves). */
    virtual void close();

    /** Creates the scroller, the grid and the chrome of the chosen form, once; later calls
        only re-apply the selection until destroyContents.
    */
    virtual void buildContents (bool skipItems);

    /** Deletes the pop-out, panel or scroller with the grid; keeps closedButton. */
    virtual void destroyContents();

    //==============================================================================
    /** The names the labelled rows use for the same operations. */
    void setItemSource (const juce::String& sourceName, const juce::String& folder) { setSource (sourceName, folder); }
    void selectItemByName (const juce::String& name) { selectItemNamed (name); }

    /** The thumbnail of item i as the grid shows it (null when it does not load). */
    juce::Image getItemImage (int index, bool throughMemoryCache);

    /** Every "*.jpg" file (any case) in the folder of that name beside the program and in
        its sub-folders.
    */
    static juce::Array<juce::File> findFolderImages (const juce::String& folderName);

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}

    void buttonClicked (juce::Button* button) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originator) override;
    using SxComponent::keyPressed;
    void controlChanged (juce::Component* control) override;
    void timerCallback (int timerId) override;
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    //==============================================================================
    // Settings, written by the owner before the first rebuild.
    bool showSelectionFrame = true;
    bool showItemNumbers = true;
    bool insetThumbnails = false;
    bool popsOut = false;
    bool fullWindowPopOut;
    bool usesCallOutPanel;
    bool framedPanel;
    bool showThumbnailShadows = true;
    bool hoverPreviews = false;
    bool buildItemsOnOpen = false;
    juce::String panelBounds;
    juce::String title { "null" };
    std::vector<juce::String> itemNames;
    const void* const* itemImageData = nullptr;
    const int* itemImageSizes = nullptr;
    int itemCount = 0;
    juce::String sourceName;
    juce::String databaseName;
    int selectedIndex = 0;
    int thumbnailSize = 100;
    int columns = 0;
    int rows = 0;
    GenericImageListCallback* callback = nullptr;
    SxControlChangedCallback* cancelListener = nullptr;

    // The same settings under the names the labelled rows use.
    bool& collapsed = popsOut;
    bool& showMarker = showSelectionFrame;
    int& cellSize = thumbnailSize;
    const void* const*& itemData = itemImageData;
    const int*& itemDataSizes = itemImageSizes;

    //==============================================================================
    // Built components.
    SxScroller* scroller = nullptr;
    juce::Component* insideComponent = nullptr;
    std::vector<juce::Button*> itemButtons;
    juce::ImageComponent* selectionFrame = nullptr;
    SxImageButton* cancelButton = nullptr;
    SxCheckbox* autoCloseCheckbox = nullptr;
    juce::Component* popOut = nullptr;
    SxPanelComponent* panel = nullptr;
    SxImageButton* closedButton = nullptr;
    juce::Component::SafePointer<SxCallOutBox> callOutBox;

    bool horizontal = false;
    juce::Point<int> savedViewPosition;
    EaseComponentAnimator animator;

    static constexpr int openedTimer = 100;
    static constexpr int closedTimer = 101;
    static constexpr int reportTimer = 102;
    static constexpr int closingTimer = 103;

protected:
    SxDueTimers due { *this }; // the report never comes before the slide-out ends

    /** Posts the report of selectedIndex; with reportEvenIfUnchanged the owner hears it
        even when it already knows the index (a report that carries more than the index).
    */
    void triggerReport (bool reportEvenIfUnchanged = false);

    /** Reports selectedIndex now when it differs from the last one the owner knows. */
    void reportIfChanged();

    /** Moves the frame, the closed-state image and the saved scroll place to index. */
    void applySelection (int index);

    /** The decoded thumbnail of an archive or store item, through the string-keyed cache. */
    juce::Image getSourceItemImage (int index);

    /** Sets the three states of the closed-state button to image. */
    void showOnClosedButton (const juce::Image& image);

    /** The item index a thumbnail button stands for, or -1. */
    int indexOfItemButton (juce::Button* button) const;

    void pickItem (juce::Button* button);
    void cancelClicked();
    void openPopOut();
    void openCallOut();
    bool shouldAutoClose() const;

    /** The visible width, top, height and overhang of the sliding pop-out. */
    struct PopOutGeometry
    {
        int width, top, height, overhang, durationMs;
    };
    PopOutGeometry getPopOutGeometry() const;

    /** An image component showing image stretched, taking no clicks. */
    static juce::ImageComponent* makeImageComponent (const juce::String& name, const juce::Image& image);

    /** The pop-out's centred title ("presetEffectTitleLabel", 14 px, light grey). */
    static juce::Label* makeTitleLabel (const juce::String& text);

    /** The number circle with the 1-based index, centred on a thumbnail button. */
    void addNumberBadge (juce::Component& button, int index) const;

    /** Ends the modal state of the pop-out through the application, when it was entered. */
    void endModalPopOut();

    /** Takes a new pop-out (watched, because the application deletes it with itself while
        it is attached there).
    */
    void setPopOut (juce::Component* newPopOut);

    /** Forgets the pop-out and everything built inside it when someone else deleted it. */
    void forgetDeletedPopOut();

    bool open_ = false;
    int lastKnownIndex = 0;
    bool forceReport = false;
    bool popOutModal = false;
    juce::Component::SafePointer<juce::Component> popOutWatch;
    std::vector<juce::Component*> inlineChrome; // framed inline decorations, children of this list

private:
    void buildPopOutChrome (int overhang);
    void buildInlineFrame (int overhang);
    void buildItems (int firstX, int gap);
    void buildCloseControls (juce::Component* container, int overhang);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericImageList)
};
