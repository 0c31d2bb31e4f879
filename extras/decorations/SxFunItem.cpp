/*
 * Holds a decoration's picture, placement and settings, and runs the editor that pops up over it.
 * buildEditor makes a panel that the item owns and has buildEditorContent fill it; openEditMenu
 * later lends that panel to a modal call-out box. The box ends through its own dismissal, reported
 * to controlChanged, or from the item's side in closeEditBox. Both ways delete the box
 * asynchronously and leave the panel alive for the next opening. Settings store the placement
 * together with the document image's size, so that it can be mapped onto a document of another
 * size.
 */
#include "extras/decorations/SxFunItem.h"

#include "core/geometry/SxRaster.h"
#include "core/image/SxImageJuceBridge.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/SxSettingsReading.h"
#include "extras/decorations/SxDecorationSettings.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/popups/SxCallOutBox.h"

#include <cmath>


//==============================================================================
SxFunItem::SxFunItem()
{
    // The shared pointer exists from the start, so that requestEditMenu may make weak
    // references from another thread.
    masterReference.getSharedPointer (this);
    updateCorners();
}

SxFunItem::~SxFunItem()
{
    // Cleared first, so that an edit message still waiting in the queue finds no item. The box
    // closes before the panel goes, because closeEditBox has to take the panel out of it.
    masterReference.clear();
    closeEditBox();
    editorPanel.reset();
    deleteOwnedImage();
}

// Leaves image null but ownsImage as it was, so a caller that stores a new picture must set the
// flag with it.
void SxFunItem::deleteOwnedImage()
{
    if (ownsImage)
        delete image;

    image = nullptr;
}

void SxFunItem::setImage (std::unique_ptr<SxImageRgbaBytes> newImage)
{
    deleteOwnedImage();
    image = newImage.release();
    ownsImage = true;
}

// The item only borrows this picture: the caller keeps it alive for as long as the item points to
// it.
void SxFunItem::setSharedImage (SxImageRgbaBytes* newImage)
{
    deleteOwnedImage();
    image = newImage;
    ownsImage = false;
}

// Looked up on first need and then kept. The result is null while there is no application
// component, so callers check it.
SxAppDocumentAccess* SxFunItem::getDocument()
{
    if (document == nullptr)
        if (auto* app = getAppComponentAccess())
            document = app->getDocumentAccess();

    return document;
}

SxStrokePoint SxFunItem::getDocumentImageSize()
{
    if (auto* view = getDocument())
    {
        const auto size = view->getShownImageSize();
        return { (float) size.x, (float) size.y, 1.0f };
    }

    return { 0.0f, 0.0f, 1.0f };
}

SxCallOutBox* SxFunItem::getEditBox() const noexcept { return editBox.getComponent(); }

//==============================================================================
void SxFunItem::copyItemFields (const SxFunItem& other)
{
    static_cast<SxPlacement&> (*this) = other;
    document = other.document;
    placementImageFileName = other.placementImageFileName;

    // An owned picture is cloned, so that two items never delete the same one; a borrowed or null
    // pointer is simply passed on.
    if (other.ownsImage && other.image != nullptr)
        setImage (other.image->clone());
    else
        setSharedImage (other.image);

    isCurrentlyLocked = other.isCurrentlyLocked;
    editorHasTitle = other.editorHasTitle;
    isFreeFormAspect = other.isFreeFormAspect;
    showsEditButton = other.showsEditButton;
    showsLockButton = other.showsLockButton;
    showsCloseButton = other.showsCloseButton;
    showsCloneButton = other.showsCloneButton;
    showsResetButton = other.showsResetButton;
}

void SxFunItem::copyFrom (const SxFunItem& other)
{
    if (&other == this)
        return;

    // This item's pop-over and panel are its own: they go, and a new editor is built.
    releaseEditor();
    // The fields come before buildEditor, which reads some of them, such as editorHasTitle, while
    // it lays out the panel.
    copyItemFields (other);
    buildEditor();
}

std::unique_ptr<SxFunItem> SxFunItem::createInstance() const
{
    return std::make_unique<SxFunItem>();
}

//==============================================================================
void SxFunItem::releaseEditor()
{
    closeEditBox();
    // The list holds plain pointers, so it is emptied before the panel is destroyed.
    refreshList.clear();
    editorPanel.reset();
    editorBuilt = false;
}

void SxFunItem::buildEditor()
{
    releaseEditor();
    updateCorners();

    const auto size = getEditorSize();
    editorPanel = std::make_unique<SxPanelComponent> (! editorHasTitle, false);
    editorPanel->setSize (size.x, size.y);

    if (editorHasTitle)
        editorPanel->setTitle ({});

    editorPanel->buildPanel();

    auto* content = new SxComponent ({});
    editorPanel->addAndMakeVisible (content);
    // The expressions give the left, top, right and bottom edges and refer to the parent, so the
    // content is added to the panel first. In a titled panel of 340 x 330 it spans 10 to 330
    // across and 30 to 316 down.
    content->setBounds (editorHasTitle ? "10, 30, left + parent.width - 20, top + parent.height - top - 14"
                                       : "0, 0, left + parent.width, top + parent.height");

    buildEditorContent (*content);
    // Set only once the content exists, since openEditMenu takes this flag as leave to show the
    // panel.
    editorBuilt = true;
    refreshEditor();
}

SxStrokePoint SxFunItem::getDefaultSize() const
{
    const auto size = const_cast<SxFunItem*> (this)->getDocumentImageSize();
    // The size follows the document's longer side: at 2048 x 1024, s is 2 and the height 300, so a
    // picture of 200 x 100 becomes 600 x 300. Without a usable picture the result is a square, and
    // without a document it is zero.
    const float s = std::max (size.x, size.y) / 1024.0f;
    const float height = 150.0f * s;
    const bool hasAspect = image != nullptr && image->width > 0 && image->height > 0;
    const float width = hasAspect ? height * (float) image->width / (float) image->height : height;
    return { width, height, 1.0f };
}

// Opens nothing itself: the posted message calls openEditMenu later on the message thread, if the
// item still exists by then.
void SxFunItem::requestEditMenu()
{
    (new OpenEditMenuMessage (*this, false))->post();
}

juce::Rectangle<int> SxFunItem::getViewBounds()
{
    updateCorners();
    SxBounds box;
    getBoundingBox (box);
    auto* view = getDocument();

    if (view == nullptr)
        return {};

    const auto a = view->imageToViewPoint ({ box.left, box.top, 1.0f });
    const auto b = view->imageToViewPoint ({ box.right, box.bottom, 1.0f });
    const int x0 = truncCoordinate (a.x), y0 = truncCoordinate (a.y);
    // The + 1 counts both end pixels: edges at 10 and 20 give a width of 11.
    return { x0, y0, truncCoordinate (b.x) - x0 + 1, truncCoordinate (b.y) - y0 + 1 };
}

void SxFunItem::showPanelInCallOut()
{
    auto* app = getAppComponentAccess();
    auto* view = getDocument();

    // A box that is already open blocks a second one, as the single panel can sit in only one box.
    if (app == nullptr || view == nullptr || editorPanel == nullptr || editBox != nullptr || app->isShuttingDown())
        return;

    refreshEditor();
    auto* box = new SxCallOutBox (*editorPanel, getViewBounds(), &view->getDocumentComponent(), false);
    box->setName ("funItemEditBox");
    // Registers the item for the box's dismissal, which arrives in controlChanged.
    box->setDismissCallback (this);
    editBox = box;
    app->enterModalComponent (box, 0);
}

void SxFunItem::openEditMenu()
{
    if (editorBuilt)
        showPanelInCallOut();
}

bool SxFunItem::toggleLocked()
{
    isCurrentlyLocked = ! isCurrentlyLocked;
    return isCurrentlyLocked;
}

bool SxFunItem::editorFitsWindow() const
{
    auto* app = getAppComponentAccess();
    // The window must be at least 150 taller than the editor: an editor 330 high needs 480.
    return app != nullptr && app->getAppContainer().getHeight() >= getEditorSize().y + 150;
}

void SxFunItem::refreshEditor()
{
    // Entries that are not an SxUpdateComponent are passed over.
    for (auto* control : refreshList)
        if (auto* updater = dynamic_cast<SxUpdateComponent*> (control))
            updater->update();

    getDocument();
}

namespace
{
/** When the keyboard focus is inside the closing box, or already lost with it (JUCE gives
    it to nothing when a focused component is hidden), it goes back to the application
    component, so that keys reach its commands again. */
void returnFocusFrom (juce::Component& box)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // Focus held by a component outside the box is left where it is.
    if (focused != nullptr && focused != &box && ! box.isParentOf (focused))
        return;

    if (auto* app = getAppComponentAccess())
        app->getAppContainer().grabKeyboardFocus();
}
} // namespace

void SxFunItem::controlChanged (juce::Component* control)
{
    auto* box = editBox.getComponent();

    // Only the box currently open counts; a report from one already let go is ignored.
    if (control == nullptr || control != box)
        return;

    // The box reports from inside its own dismissal: it goes once that has returned. The
    // panel is the item's and stays.
    returnFocusFrom (*box);
    // Forgotten before editMenuClosed runs, so that the item already counts as having no open box
    // there.
    editBox = nullptr;
    juce::Component::SafePointer<juce::Component> pending (box);
    juce::MessageManager::callAsync ([pending]
                                     { delete pending.getComponent(); });
    editMenuClosed();
}

// Closes the box from the item's side. Unlike a dismissal this does not call editMenuClosed, and
// it does nothing when no box is open.
void SxFunItem::closeEditBox()
{
    auto* box = editBox.getComponent();
    editBox = nullptr;

    if (box == nullptr)
        return;

    // Detached before the modal state ends, so that closing cannot call back into controlChanged.
    box->setDismissCallback (nullptr);

    if (auto* app = getAppComponentAccess(); app != nullptr && ! app->isShuttingDown())
    {
        app->exitModalComponent (box);
        returnFocusFrom (*box);
    }

    box->setVisible (false);

    // The panel is not the box's: it leaves before the box goes.
    if (editorPanel != nullptr && editorPanel->getParentComponent() == box)
        box->removeChildComponent (editorPanel.get());

    // The lambda captures the box and not the item, so it may run after the item is gone. If
    // something else deletes the box first, the pointer is null and the delete has no effect.
    juce::Component::SafePointer<juce::Component> pending (box);
    juce::MessageManager::callAsync ([pending]
                                     { delete pending.getComponent(); });
}

//==============================================================================
void SxFunItem::loadItemSettings (const SxPropertySet& set)
{
    // A name that matches no registered picture leaves the present picture in place.
    placementImageFileName = set.getValue ("placementImageFileName", {});

    // The name is looked up among the registered pictures only, never as a file path.
    if (placementImageFileName.isNotEmpty())
        if (auto picture = findRegisteredImage (placementImageFileName))
            setImage (std::move (picture));

    const SxStrokePoint savedSize { readFloatSetting (set, "imageSize.x", 0.0f), readFloatSetting (set, "imageSize.y", 0.0f), 1.0f };
    const auto currentSize = getDocumentImageSize();
    // Mapping needs both sizes to be positive; otherwise the saved numbers are taken as they
    // stand.
    const bool mapped = savedSize.x > 0.0f && savedSize.y > 0.0f && currentSize.x > 0.0f && currentSize.y > 0.0f;

    SxStrokePoint scale { readFloatSetting (set, "scaleX", size.x), readFloatSetting (set, "scaleY", size.y), 1.0f };
    SxStrokePoint centre { readFloatSetting (set, "centerX", center.x), readFloatSetting (set, "centerY", center.y), 1.0f };

    if (mapped)
    {
        rescalePoint (scale, currentSize, savedSize, sxFitInside);
        rescalePoint (centre, currentSize, savedSize, sxFitInsideCentred);
    }

    // A mapping can still overflow to infinity: such a value is not taken.
    if (std::isfinite (scale.x) && std::isfinite (scale.y))
        size = { scale.x, scale.y, 1.0f };

    if (std::isfinite (centre.x) && std::isfinite (centre.y))
        center = { centre.x, centre.y, 1.0f };

    orientation = (double) readFloatSetting (set, "orientation", (float) orientation);
    isCurrentlyLocked = readFlagSetting (set, "isCurrentlyLocked", false);
    isFreeFormAspect = readFlagSetting (set, "isFreeFormAspect", true);
    // Comes last, after size, centre and orientation have their loaded values.
    updateCorners();
}

void SxFunItem::saveItemSettings (SxPropertySet& set) const
{
    if (placementImageFileName.isNotEmpty())
        setPropertyString (set, "placementImageFileName", placementImageFileName);

    // Stored beside the placement because loadItemSettings needs it to rescale size and centre.
    // The keys must match the ones read there.
    const auto imageSize = const_cast<SxFunItem*> (this)->getDocumentImageSize();
    setPropertyFloat (set, "imageSize.x", imageSize.x);
    setPropertyFloat (set, "imageSize.y", imageSize.y);
    setPropertyFloat (set, "scaleX", size.x);
    setPropertyFloat (set, "scaleY", size.y);
    setPropertyFloat (set, "centerX", center.x);
    setPropertyFloat (set, "centerY", center.y);
    setPropertyFloat (set, "orientation", (float) orientation);
    setPropertyBool (set, "isCurrentlyLocked", isCurrentlyLocked);
    setPropertyInt (set, "isFreeFormAspect", isFreeFormAspect ? 1 : 0);
}

//==============================================================================
OpenEditMenuMessage::OpenEditMenuMessage (SxFunItem& itemToOpen, bool showItsEditor)
    : item (&itemToOpen), showEditor (showItsEditor)
{
}

void OpenEditMenuMessage::messageCallback()
{
    // Null once the item has been destroyed, and the message then does nothing.
    if (auto* target = item.get())
    {
        if (showEditor)
            target->showEditor();
        else
            target->openEditMenu();
    }
}
