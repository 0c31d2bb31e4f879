/*
 * Shows a set of pictures as a scrolling grid or strip of buttons and reports the one picked. The
 * grid sits in the component itself, in a call-out, or in a pop-out that slides in from the
 * window's right edge when the closed button is clicked. setSource or the in-memory tables supply
 * the items, buildContents makes the controls, and destroyContents takes them down so they can be
 * built again. A pick passes from buttonClicked to pickItem and reaches the owner later through
 * triggerReport and handleAsyncUpdate. selectedIndex holds the current choice and lastKnownIndex
 * the one the owner already knows.
 */
#include "widgets/imagelists/GenericImageList.h"

#include "core/resources/SxImageStore.h"
#include "core/resources/SxResourceArchive.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/imagelists/ImageListButton.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/painted/SxBorderFills.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/topbar/SxTopBarButtons.h"

namespace
{
// The closed button carries one of these first two names as its state: under closedName a click
// opens the list, under openedName it closes the pop-out.
constexpr const char* closedName = "ImageButtonClosed";
constexpr const char* openedName = "ImageButtonOpened";
constexpr const char* cancelName = "ImageListCancel";
constexpr const char* autoCloseKey = "shouldCloseImageList";
// timerCallback repeats the width, the top and the 50 px overhang as literals in its bounds text,
// so a change here must be made there as well.
constexpr int sidePanelWidth = 256;
constexpr int sidePanelTop = 33;
constexpr int slideMs = 300;
// Longer than slideMs, so a pick made with auto-close on is reported after the slide has ended.
constexpr int reportDelayMs = 350;

juce::String fill (const char* pattern, int value)
{
    return juce::String (pattern).replace ("%d", juce::String (value));
}

} // namespace

// Clicks pass through the component, so a shadow or frame drawn over a button does not block it.
// The caller has to give it a parent or delete it.
juce::ImageComponent* GenericImageList::makeImageComponent (const juce::String& name, const juce::Image& image)
{
    auto* c = new juce::ImageComponent (name);
    c->setImage (image, juce::RectanglePlacement::stretchToFit);
    c->setInterceptsMouseClicks (false, false);
    return c;
}

juce::Label* GenericImageList::makeTitleLabel (const juce::String& text)
{
    auto* label = new juce::Label ("presetEffectTitleLabel", text);
    label->setFont (juce::Font (14.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    return label;
}

namespace
{
SxColorComponent* makeBar (uint8_t grey)
{
    auto* bar = new SxColorComponent();
    bar->setComponentID ("titleBar");
    bar->setColor ((uint32_t) grey << 24 | (uint32_t) grey << 16 | (uint32_t) grey << 8 | 0xFFu);
    return bar;
}

/** The file name without folder (either separator) and extension. */
juce::String bareFileName (const juce::String& name)
{
    // A name without a separator is kept whole, and only the last dot ends the name: "set/a.b.jpg"
    // gives "a.b".
    auto file = name.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    return file.containsChar ('.') ? file.upToLastOccurrenceOf (".", false, false) : file;
}
} // namespace

//==============================================================================
SxDeleteChildrenComponent::SxDeleteChildrenComponent (const juce::String& name)
    : juce::Component (name)
{
}

SxDeleteChildrenComponent::~SxDeleteChildrenComponent()
{
    deleteAllChildren();
}

ImageListModalContainer::ImageListModalContainer (const juce::String& name)
    : juce::Component (name)
{
}

ImageListModalContainer::~ImageListModalContainer()
{
    deleteAllChildren();
}

void ImageListModalContainer::inputCompletedWhenModal()
{
    if (owner != nullptr)
        owner->dismiss();
}

//==============================================================================
GenericImageList::GenericImageList (bool fullWindow, bool callOutPanel, const juce::String& bounds, bool framed)
    : SxComponent ("ImageListMainComponent"), fullWindowPopOut (fullWindow), usesCallOutPanel (callOutPanel), framedPanel (framed), panelBounds (bounds)
{
    if (usesCallOutPanel && panelBounds.isEmpty())
        panelBounds = "0, 0, left + parent.width, top + parent.height";
}

GenericImageList::~GenericImageList()
{
    // The pop-out may already have been deleted from outside, taking the item buttons with it.
    // Forgetting those pointers first keeps the loops below from touching dead components.
    forgetDeletedPopOut();
    stopTimer (openedTimer);
    stopTimer (closedTimer);
    stopTimer (reportTimer);
    stopTimer (closingTimer);
    cancelPendingUpdate();
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);

    // Buttons that die with the base class must not report to this half-destroyed list.
    for (auto* button : itemButtons)
        button->removeListener (this);

    for (auto* button : { static_cast<juce::Button*> (closedButton), static_cast<juce::Button*> (cancelButton) })
        if (button != nullptr)
            button->removeListener (this);

    if (autoCloseCheckbox != nullptr)
        autoCloseCheckbox->callback = nullptr;

    if (popOut != nullptr)
        popOut->removeKeyListener (this);

    if (auto* box = callOutBox.getComponent())
    {
        box->dismissed = true; // deleting it is not a dismissal the owner must hear of
        delete box;
    }

    // Needs a live popOut, since that pointer is handed to the application to end the modal state.
    endModalPopOut();
    delete popOut;
    popOut = nullptr;
    delete panel;
    panel = nullptr;
}

//==============================================================================
void GenericImageList::open()
{
    if (closedButton != nullptr)
        buttonClicked (closedButton);
}

void GenericImageList::rebuild()
{
    // With buildItemsOnOpen the build leaves out the items and is then torn down again; what
    // remains is the closed button, and a click on it builds the full contents.
    buildContents (buildItemsOnOpen);

    if (buildItemsOnOpen)
        destroyContents();
}

void GenericImageList::reloadItems()
{
    // The cache keys are made from the current names, so the old pictures must be dropped before
    // setSource replaces itemNames.
    if (sourceName.isNotEmpty())
        for (const auto& name : itemNames)
            juce::ImageCache::removeImageWithKey (sourceName + name);

    // buildContents makes nothing new while a scroller exists, so the old contents must go before
    // rebuild.
    destroyContents();

    if (sourceName.isNotEmpty())
        setSource (sourceName, databaseName);

    rebuild();
}

void GenericImageList::releaseContents()
{
    destroyContents();
}

void GenericImageList::setSource (const juce::String& source, const juce::String& database)
{
    sourceName = source;
    databaseName = database;
    itemNames.clear();
    itemCount = 0;

    // An empty database name means the source is a resource archive; otherwise it is a table in an
    // image store.
    if (databaseName.isEmpty())
    {
        for (const auto& name : getResourceArchiveEntryNames (sourceName, false))
            itemNames.push_back (name);

        itemCount = juce::jmin (getResourceArchiveEntryCount (sourceName), (int) itemNames.size());
        return;
    }

    // Table and database names reach SQL and the file system: refused names give no items
    // and never open (or create) a database.
    if (! isValidImageStoreTableName (sourceName) || ! isValidImageStoreDatabaseName (databaseName))
        return;

    for (const auto& key : getImageStoreKeys (sourceName, databaseName))
        itemNames.push_back (key);

    itemCount = (int) itemNames.size();
}

void GenericImageList::setColumns (int newColumns)
{
    columns = newColumns;
    // Thumbnail size and gaps are worked out only while building, so a new column count needs a
    // full rebuild.
    destroyContents();
    rebuild();
}

//==============================================================================
juce::Image GenericImageList::getSourceItemImage (int index)
{
    if (index < 0 || index >= (int) itemNames.size())
        return {};

    const auto& name = itemNames[(size_t) index];
    const auto key = sourceName + name;
    auto image = juce::ImageCache::getFromKey (key);

    if (image.isNull())
    {
        image = databaseName.isEmpty() ? loadResourceArchiveImage (sourceName, name)
                                       : readImageStoreImage (name, sourceName, databaseName);
        juce::ImageCache::addImageWithKey (image, key);
    }

    return image;
}

juce::Image GenericImageList::getItemImage (int index, bool throughMemoryCache)
{
    // Named sources take their own path and ignore throughMemoryCache, because getSourceItemImage
    // does its own caching.
    if (sourceName.isNotEmpty())
        return getSourceItemImage (index);

    if (index < 0 || index >= itemCount || itemImageData == nullptr || itemImageSizes == nullptr
        || itemImageData[index] == nullptr || itemImageSizes[index] <= 0)
        return {};

    if (throughMemoryCache)
        return juce::ImageCache::getFromMemory (itemImageData[index], itemImageSizes[index]);

    return juce::ImageFileFormat::loadFrom (itemImageData[index], (size_t) itemImageSizes[index]);
}

void GenericImageList::showOnClosedButton (const juce::Image& image)
{
    closedButton->setKitImages (false, true, false, image, 0.8f, {}, image, 0.9f, {}, image, 1.0f, {});
}

juce::Array<juce::File> GenericImageList::findFolderImages (const juce::String& folderName)
{
    juce::Array<juce::File> found;
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile (folderName);

    // The pattern is matched case-blind, as the file systems the pictures came from did.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        if (file.getFileExtension().equalsIgnoreCase (".jpg"))
            found.add (file);

    return found;
}

//==============================================================================
void GenericImageList::buildContents (bool skipItems)
{
    // Existing contents are kept as they are, so the call may be repeated; only the detaching and
    // the selection below run again.
    if (scroller == nullptr && itemButtons.empty())
    {
        // A side pop-out is 50 px wider than its visible part; the chrome is told so that it can
        // centre on and stop at the visible part.
        const int overhang = fullWindowPopOut ? 0 : 50;

        setInterceptsMouseClicks (false, true);
        scroller = new SxScroller ("ImageListScroller");
        scroller->setComponentID ("scrollerComponent");
        scroller->setInterceptsMouseClicks (true, true);

        juce::Component* container = nullptr;

        if (popsOut)
        {
            // Made once and kept: destroyContents leaves the closed button standing, so later
            // builds skip this block.
            if (closedButton == nullptr)
            {
                const auto first = itemImageSizes == nullptr ? getKitImage (uiImageDragImageHereSmaller)
                                                             : getItemImage (0, true);
                closedButton = new SxImageButton (closedName);
                showOnClosedButton (first);
                closedButton->addListener (this);

                auto* shadow = makeImageComponent ({}, getKitImage (uiImageShadowImageList));
                addAndMakeVisible (shadow);
                shadow->setBounds ("2, 2, left + parent.width - 2, top + parent.height - 2");
                auto* border = new WhiteTurquoiseBorderComponent ("TempImageComp");
                border->setInterceptsMouseClicks (false, false);
                addAndMakeVisible (border);
                border->setBounds ("0, 0, left + parent.width, top + parent.height");
                addAndMakeVisible (closedButton);
                closedButton->setBounds ("2, 2, left + parent.width - 4, top + parent.height - 4");
            }

            if (popOut != nullptr)
                popOut->deleteAllChildren();

            if (usesCallOutPanel)
            {
                framedPanel = false;
                panel = new SxPanelComponent (false, false);
                panel->setBounds (panelBounds);

                // The grid metrics below divide up the scroller's width, so the panel needs a real
                // size before the scroller is laid out.
                if (panel->getWidth() <= 0 || panel->getHeight() <= 0)
                    panel->setSize (sidePanelWidth, 300); // an expression that needs a parent has none yet

                panel->setTitle (title);
                panel->buildPanel();
                panel->addAndMakeVisible (scroller);
                scroller->setBounds ("0, 27, left + parent.width, top + parent.height - 41");
            }
            else
            {
                buildPopOutChrome (overhang);
                container = popOut;
            }
        }
        else if (framedPanel)
        {
            buildInlineFrame (overhang);
            container = this;
        }
        else
        {
            addAndMakeVisible (scroller);
            scroller->setBounds ("0, 0, left + parent.width, top +parent.height");
        }

        // Grid metrics.
        horizontal = columns == 1 && rows != 0;
        columns = juce::jmax (1, columns);
        // In a grid 16 px come off before dividing and 12 px come off each cell, and the rest is
        // spread as gaps. A scroller 254 wide with 3 columns gives cell 79, thumbnail 67 and gap
        // (254 - 201) / 4 = 13. A strip takes its thumbnail from the height instead: 80 high gives
        // 68, with a fixed gap of 15.
        const int cell = horizontal ? scroller->getHeight() : (scroller->getWidth() - 16) / columns;
        thumbnailSize = cell - 12;
        const int gap = horizontal ? 15 : (scroller->getWidth() - columns * thumbnailSize) / (columns + 1);
        const int firstX = insetThumbnails ? gap - 4 : gap;

        insideComponent = new SxDeleteChildrenComponent ("insideComponent");
        const int stripWidth = horizontal ? gap + (itemCount / juce::jmax (1, rows)) * (gap + thumbnailSize) : 0;
        // The width matters now, since buildItems wraps rows by it; the height is provisional and
        // buildItems sets the real one.
        insideComponent->setBounds (0, 0, horizontal ? stripWidth : scroller->getWidth(), 2 * thumbnailSize * itemCount);
        insideComponent->setVisible (true);

        if (! skipItems)
        {
            buildItems (firstX, gap);

            // container is null for a call-out and for a plain inline list, so those get no Close
            // button.
            if (container != nullptr && (! usesCallOutPanel || framedPanel))
                buildCloseControls (container, overhang);
        }

        scroller->setScrollBarsShown (! horizontal, horizontal);
        scroller->horizontalDrag = horizontal;

        if (horizontal)
            scroller->setSize (scroller->getWidth(), rows * thumbnailSize + (rows + 2) * gap);

        scroller->setScrollBarThickness (horizontal ? 5 : 10);
        // Passing true makes the scroller own the grid, so deleting the scroller deletes the
        // buttons too.
        scroller->setViewedComponent (insideComponent, true);
        savedViewPosition = scroller->getViewPosition();
        // Lets the scroller see mouse events that land on the buttons inside the grid.
        insideComponent->addMouseListener (scroller, true);
    }

    if (popOut != nullptr && popOut->getParentComponent() != nullptr && ! open_)
    {
        popOut->setPositioner (nullptr); // keeps the size its host gave it
        popOut->getParentComponent()->removeChildComponent (popOut);
    }

    applySelection (selectedIndex);
}

void GenericImageList::buildPopOutChrome (int overhang)
{
    auto* app = getAppComponentAccess();
    juce::Component* host = nullptr;

    // The full-window form uses a plain container; the side form needs the one that knows its
    // owner, because openPopOut makes it modal.
    if (fullWindowPopOut)
    {
        setPopOut (new SxDeleteChildrenComponent ("slideComponent"));
        host = app != nullptr ? &app->getAppContainer() : nullptr;
    }
    else
    {
        auto* container = new ImageListModalContainer ("slideComponent");
        container->owner = this;
        setPopOut (container);
        host = app != nullptr ? app->getEffectControlComponent() : nullptr;
    }

    // The pop-out is sized by its host here and attached to the application only while open.
    if (host != nullptr)
    {
        // Attached to a host for a moment so that the bounds text resolves and the scroller has
        // the width the grid metrics need. It starts 1 px beyond the host's right edge, so it does
        // not show; buildContents detaches it again.
        host->addAndMakeVisible (popOut);
        popOut->toFront (false);
        popOut->setBounds (fill ("parent.width + 1, 0, left + parent.width + %d, top+parent.height", overhang));
    }
    else
    {
        popOut->setBounds (0, 0, sidePanelWidth + overhang, sidePanelWidth);
        popOut->setVisible (true);
    }

    const auto add = [this] (juce::Component* c, const juce::String& bounds)
    {
        popOut->addAndMakeVisible (c);
        c->setBounds (bounds);
    };

    add (makeBar (34), fill ("0, 29, left+parent.width + %d, top+parent.height", overhang));
    add (makeBar (65), fill ("0, parent.height - 70, left+parent.width + %d, top+parent.height", overhang));
    add (makeBar (65), fill ("0, 0, left+parent.width + %d, top+30", overhang));
    add (makeImageComponent ({}, getKitImage (uiImageBarTopShadow)), "0, 0, left + parent.width, top+8");
    add (scroller, fill ("2, 35, left + parent.width - %d - 2, parent.height - 71", overhang));
    add (makeTitleLabel (title), fill ("0, 3, left + parent.width-%d-5, top + 23", overhang));
}

void GenericImageList::buildInlineFrame (int overhang)
{
    const auto add = [this] (juce::Component* c, const juce::String& bounds)
    {
        addAndMakeVisible (c);
        c->setBounds (bounds);
        // Recorded so destroyContents can delete these pieces without touching the list's other
        // children.
        inlineChrome.push_back (c);
    };

    add (new HorizontalTileComponent (uiImageUiRpanelTopLeft, uiImageUiRpanelTopCenter, uiImageUiRpanelTopRight),
         fill ("0, 0, left+parent.width + %d, top+27", overhang));
    add (new HorizontalTileComponent (uiImageUiBpanelLeft, uiImageUiBpanelCenter, uiImageUiBpanelRight),
         fill ("0, 27, left + parent.width + %d, top + parent.height - 27 - 27", overhang));
    add (new HorizontalTileComponent (uiImageUiRpanelBottomLeft, uiImageUiRpanelBottomCenter, uiImageUiRpanelBottomRight),
         fill ("0, parent.height - 27, left + parent.width + %d, top+27", overhang));

    auto* topInset = makeImageComponent ("topInsetImgComp", getKitImage (uiImageUiInsetRpanelTop));
    topInset->setOpaque (true);
    add (topInset, "3, 30, left+parent.width - 6, top+27");
    auto* centreInset = makeImageComponent ("centerInsetImgComp", getKitImage (uiImageUiInsetRpanelCenter));
    centreInset->setOpaque (true);
    add (centreInset, "3, 27, left+parent.width - 6, parent.height - 27 - 71");
    auto* well = new ColorComponent();
    well->colour = juce::Colour (32, 32, 32);
    well->setOpaque (true);
    add (well, "4, 27, left+parent.width - 7, parent.height - 27 - 71");
    auto* bottomInset = makeImageComponent ("bottomInsetImgComp", getKitImage (uiImageUiInsetRpanelBottom));
    bottomInset->setOpaque (true);
    add (bottomInset, "3, parent.height - 27 - 71, left+parent.width - 6, top+27");
    add (makeTitleLabel (title), "0, 3, left + parent.width, top + 23");

    addAndMakeVisible (scroller);
    scroller->setBounds ("0, 30, left + parent.width-2, parent.height - 73");
}

void GenericImageList::buildItems (int firstX, int gap)
{
    int x = firstX, y = 5;
    const auto shadowImage = getKitImage (uiImageShadowPreset);

    for (int i = 0; i < itemCount; ++i)
    {
        if (showThumbnailShadows)
        {
            auto* shadow = makeImageComponent ("shadow-preset", shadowImage);
            insideComponent->addAndMakeVisible (shadow);
            shadow->setBounds (x, y, thumbnailSize + 8, thumbnailSize + 8);
        }

        // The name is the item's index; pickItem reads it back as a number, so it must stay one.
        SxImageButton* button = hoverPreviews ? new ImageListButton (juce::String (i)) : new SxImageButton (juce::String (i));
        const auto image = getItemImage (i, true);
        button->setKitImages (true, true, true, image, 1.0f, {}, image, 1.0f, {}, image, 0.7f, {});
        button->setBufferedToImage (true);
        // With insetThumbnails firstX is 4 px smaller, and this offset brings the button back to
        // the full gap while the shadow starts 4 px before it: a gap of 13 puts the first shadow
        // at 9 and its button at 13.
        const int offset = insetThumbnails ? 4 : 0;
        button->setBounds (x + offset, y + offset, thumbnailSize, thumbnailSize);
        button->addListener (this);
        insideComponent->addAndMakeVisible (button);
        itemButtons.push_back (button);

        if (showItemNumbers)
            addNumberBadge (*button, i);

        if (i == 0)
        {
            // One frame serves the whole grid and is moved to the chosen button. With no items it
            // is not made, so users of selectionFrame test for null.
            selectionFrame = makeImageComponent ("ImageListBorder", getKitImage (uiImageImageListBorder));
            selectionFrame->setBounds (x - 3, y - 3, thumbnailSize + 6, thumbnailSize + 6);

            if (showSelectionFrame)
                insideComponent->addAndMakeVisible (selectionFrame);
            else
                insideComponent->addChildComponent (selectionFrame); // still owned by the grid
        }

        // Asks whether the next thumbnail would still fit. With width 254, thumbnail 67 and gap 13
        // the buttons stand at 13, 93 and 173; after the third, 173 + 13 + 134 = 320 is over 254,
        // so a new row begins.
        if (x + gap + 2 * thumbnailSize > insideComponent->getWidth())
        {
            x = firstX;
            y += gap + thumbnailSize;
        }
        else
        {
            x += gap + thumbnailSize;
        }
    }

    if (horizontal)
    {
        insideComponent->setBounds (0, 0, gap + (itemCount / juce::jmax (1, rows)) * (thumbnailSize + gap), y);
    }
    else
    {
        int height = y;

        // y is already below the grid when the last row was filled, but still at the top of a
        // partly filled one. In rows of 3 with thumbnail 67 and gap 13, three items give 85, and a
        // fourth sits at 85 and raises the height to 165.
        if (! itemButtons.empty() && itemButtons.back()->getY() >= height)
            height = y + gap + thumbnailSize;

        insideComponent->setBounds (0, 0, scroller->getWidth(), height);
    }
}

void GenericImageList::addNumberBadge (juce::Component& button, int index) const
{
    // The badge is 30 percent of the thumbnail, cut to whole pixels: 67 gives 20. Both parts are
    // children of the button and so move and die with it.
    const int badge = (int) (0.3 * thumbnailSize);
    auto* circle = makeImageComponent ({}, getKitImage (uiImageThumbnailNumberCircle));
    button.addAndMakeVisible (circle);
    circle->setSize (badge, badge);
    circle->setCentrePosition (button.getLocalBounds().getCentre());

    auto* number = new juce::Label ("numberLabel", juce::String (index + 1));
    number->setFont (juce::Font (9.0f, juce::Font::plain));
    number->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    number->setMinimumHorizontalScale (0.65f);
    number->setJustificationType (juce::Justification::centred);
    number->setInterceptsMouseClicks (false, false);
    number->setBorderSize ({});
    button.addAndMakeVisible (number);
    number->setSize (badge + 4, badge);
    number->setCentrePosition (button.getLocalBounds().getCentre());
}

void GenericImageList::buildCloseControls (juce::Component* container, int overhang)
{
    const auto normal = getKitImage (uiImageButnIphoneDialog);
    const auto down = getKitImage (uiImageButnIphoneDialogDown);
    cancelButton = new SxImageButton (cancelName);
    cancelButton->setKitImages (true, true, true, normal, 1.0f, {}, normal, 1.0f, {}, down, 1.0f, {});
    container->addAndMakeVisible (cancelButton);

    // The full-window button takes half the picture's pixel size. The side button has a fixed size
    // and is shifted 25 px left, half the overhang: in a pop-out 306 wide it starts at 153 - 46 -
    // 25 = 82 and is centred on 128, the middle of the visible 256.
    if (fullWindowPopOut)
        cancelButton->setBounds (juce::String ("(parent.width / 2) - (width / 2), parent.height - 31 - 17, left + %d, top + %e")
                                     .replace ("%d", juce::String (normal.getWidth() / 2))
                                     .replace ("%e", juce::String (normal.getHeight() / 2)));
    else
        cancelButton->setBounds ("(parent.width / 2) - (width / 2) - 25, parent.height - 31 - 30 + 1, left + 92, top + 31");

    cancelButton->addListener (this);

    auto* caption = new juce::Label ("cancelImageListLabel", "Close");
    caption->setFont (juce::Font (12.0f));
    caption->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    caption->setJustificationType (juce::Justification::centred);
    caption->setInterceptsMouseClicks (false, false);
    cancelButton->addAndMakeVisible (caption);
    caption->setSize (190, 23);
    caption->setCentrePosition (cancelButton->getLocalBounds().getCentre());

    if (fullWindowPopOut)
        return;

    juce::ignoreUnused (overhang);
    autoCloseCheckbox = new SxCheckbox ("shouldCloseImageListCheckbox", "Check to Auto-Close", this);
    container->addAndMakeVisible (autoCloseCheckbox);
    autoCloseCheckbox->setBounds ("(parent.width / 2) - (width / 2) + 4, parent.height - 31 + 7, left + 160, top + 14");
    autoCloseCheckbox->captionLabel->setColour (juce::Label::textColourId, juce::Colour (154, 155, 157));
    autoCloseCheckbox->checkButton->setTooltip ("Checking this box turns auto-close off and keeps the content panel open. When you are done choosing content, use the 'Close' button or click outside the panel.");
    autoCloseCheckbox->setChecked (shouldAutoClose());
}

void GenericImageList::setPopOut (juce::Component* newPopOut)
{
    // The raw pointer and the watch must be set together: forgetDeletedPopOut takes a set pointer
    // with an empty watch as a sign that the pop-out was deleted elsewhere.
    popOut = newPopOut;
    popOutWatch = newPopOut;
}

void GenericImageList::forgetDeletedPopOut()
{
    if (popOut == nullptr || popOutWatch != nullptr)
        return;

    popOut = nullptr;
    popOutModal = false;
    open_ = false;

    // The scroller and buttons were children of the pop-out and went with it; in a call-out list
    // they belong to the panel and are kept.
    if (! usesCallOutPanel)
    {
        scroller = nullptr;
        insideComponent = nullptr;
        selectionFrame = nullptr;
        itemButtons.clear();
    }

    cancelButton = nullptr;
    autoCloseCheckbox = nullptr;
}

void GenericImageList::destroyContents()
{
    forgetDeletedPopOut();

    if (popsOut)
    {
        if (popOut != nullptr)
        {
            // The animation and the modal state both refer to the pop-out, so they end before it
            // is deleted.
            animator.cancelAnimation (popOut, false);
            endModalPopOut();

            if (popOut->isOnDesktop())
                popOut->removeFromDesktop();

            delete popOut;
            popOut = nullptr;
        }

        if (panel != nullptr)
        {
            if (auto* box = callOutBox.getComponent())
            {
                box->dismissed = true;
                delete box;
            }

            delete panel;
            panel = nullptr;
        }

        open_ = false;
        // reportTimer keeps running: an auto-closing pick is still to be reported after a list
        // that builds on opening has been taken down.
        stopTimer (openedTimer);
        stopTimer (closedTimer);
        stopTimer (closingTimer);
        closedButton->setName (closedName);
    }
    else
    {
        delete scroller;

        for (auto* c : inlineChrome)
            delete c;

        inlineChrome.clear();
    }

    // A null scroller and an empty button list are what let buildContents build again.
    scroller = nullptr;
    insideComponent = nullptr;
    selectionFrame = nullptr;
    cancelButton = nullptr;
    autoCloseCheckbox = nullptr;
    itemButtons.clear();
}

//==============================================================================
void GenericImageList::applySelection (int index)
{
    // Only shows the choice: lastKnownIndex is not touched and no report is triggered. An index
    // outside the items leaves the closed button's picture and the saved scroll position alone.
    selectedIndex = index;
    juce::Button* button = index >= 0 && index < (int) itemButtons.size() ? itemButtons[(size_t) index] : nullptr;

    if (selectionFrame != nullptr)
    {
        if (button != nullptr)
            selectionFrame->setTopLeftPosition (button->getX() - 3, button->getY() - 3);

        selectionFrame->toFront (false);
    }

    // Tested against itemCount rather than the buttons, as the picture can be shown while the grid
    // is not built.
    if (closedButton != nullptr && index >= 0 && index < itemCount)
        showOnClosedButton (getItemImage (index, false));

    if (button != nullptr)
    {
        // Leaves one and a half thumbnails of context above the chosen one: with thumbnail 67 the
        // lead is 100, and a button at 245 gives a view position of 145. One at 85 is not beyond
        // the lead and keeps 85; at 5 the view starts at 0.
        const int lead = thumbnailSize / 2 + thumbnailSize;
        int y = button->getY();

        if (y > lead)
            y -= lead;

        savedViewPosition = { 0, y < 10 ? 0 : y };
    }
}

void GenericImageList::setSelectedIndex (int index)
{
    // Counts as already known to the owner, so reportIfChanged stays quiet about a choice made in
    // code.
    lastKnownIndex = index;
    applySelection (index);
}

void GenericImageList::selectItemNamed (const juce::String& name)
{
    const bool store = databaseName.isNotEmpty();
    // Store keys are compared as given; for an archive the folder and extension are cut first. A
    // name not found gives -1 for a store and the first item for an archive, and of equal names
    // the last one wins.
    const auto wanted = store ? name : bareFileName (name);
    int index = store ? -1 : 0;

    for (int i = 0; i < (int) itemNames.size(); ++i)
        if (itemNames[(size_t) i] == wanted)
            index = i;

    lastKnownIndex = index;
    applySelection (index);

    if (selectionFrame != nullptr && (index < 0 || index >= (int) itemButtons.size()))
        selectionFrame->setTopLeftPosition (-200, -200);
}

int GenericImageList::indexOfItemButton (juce::Button* button) const
{
    for (size_t i = 0; i < itemButtons.size(); ++i)
        if (itemButtons[i] == button)
            return (int) i;

    return -1;
}

//==============================================================================
bool readImageListAutoClose()
{
    auto* app = getAppComponentAccess();
    auto* settings = app != nullptr ? app->getUserSettings() : nullptr;
    // Auto-close is on when there are no settings or nothing is stored.
    return settings == nullptr || settings->getBoolValue (autoCloseKey, true);
}

void storeImageListAutoClose (bool shouldClose)
{
    auto* app = getAppComponentAccess();

    if (auto* settings = app != nullptr ? app->getUserSettings() : nullptr)
    {
        // The key is shared between lists, so a change made in one shows in another's checkbox
        // when its pop-out next opens.
        settings->setValue (autoCloseKey, shouldClose);
        app->saveUserSettings();
    }
}

bool GenericImageList::shouldAutoClose() const
{
    return readImageListAutoClose();
}

GenericImageList::PopOutGeometry GenericImageList::getPopOutGeometry() const
{
    auto* app = getAppComponentAccess();

    // The fields are width, top, height, overhang and slide time; the full-window form has no
    // overhang and no slide.
    if (fullWindowPopOut)
    {
        const auto* container = app != nullptr ? &app->getAppContainer() : nullptr;
        return { container != nullptr ? container->getWidth() : sidePanelWidth, 0, container != nullptr ? container->getHeight() : sidePanelWidth, 0, 0 };
    }

    // The pop-out hangs below the top bar and ends where the effect panel ends, so its
    // "Close" row stays in the window whether or not the panel starts under the top bar.
    auto* effectPanel = app != nullptr ? app->getEffectControlComponent() : nullptr;
    // An effect panel ending at 600 gives a height of 567; jmax keeps one ending above 33 from
    // giving a negative height.
    const int height = effectPanel != nullptr ? juce::jmax (0, effectPanel->getBottom() - sidePanelTop) : sidePanelWidth;
    return { sidePanelWidth, sidePanelTop, height, 50, slideMs };
}

void GenericImageList::buttonClicked (juce::Button* button)
{
    forgetDeletedPopOut();
    animator.addChangeListener (this);
    const auto name = button->getName();

    if (name == closedName)
    {
        // The contents were taken down after the last slide or by rebuild, so they are made now,
        // items included, before anything is shown.
        if (buildItemsOnOpen)
            buildContents (false);

        if (usesCallOutPanel)
            openCallOut();
        else
            openPopOut();
    }
    else if (name == openedName)
    {
        close();
    }
    else if (name == cancelName)
    {
        cancelClicked();
    }
    else if (indexOfItemButton (button) >= 0)
    {
        pickItem (button);
    }
}

void GenericImageList::openCallOut()
{
    auto* app = getAppComponentAccess();

    if (app == nullptr || panel == nullptr)
        return;

    if (auto* previous = callOutBox.getComponent())
    {
        previous->dismissed = true;
        delete previous;
    }

    auto& container = app->getAppContainer();
    const auto area = container.getLocalArea (closedButton, closedButton->getLocalBounds());
    auto* box = new SxCallOutBox (*panel, area, &container, true);
    box->setDismissCallback (this);
    callOutBox = box;
    app->enterModalComponent (box, 0);
}

void GenericImageList::openPopOut()
{
    auto* app = getAppComponentAccess();

    // Clicks during a slide are ignored, so two animations cannot compete for the pop-out.
    if (app == nullptr || popOut == nullptr || animator.isAnimating (popOut))
        return;

    auto& container = app->getAppContainer();
    const auto g = getPopOutGeometry();

    container.addAndMakeVisible (popOut);
    // Starts just outside the window. In a container 1000 wide the side pop-out slides from 1001
    // to 744 with a width of 306, so its last 50 px stay beyond the right edge.
    popOut->setBounds (container.getWidth() + 1, g.top, g.width + g.overhang, g.height);
    popOut->addKeyListener (this);
    popOut->setWantsKeyboardFocus (true);
    popOut->grabKeyboardFocus();
    // Relative bounds left from an earlier opening would pull against the animation.
    popOut->setPositioner (nullptr);
    animator.animateComponent (popOut, { container.getWidth() - g.width, g.top, g.width + g.overhang, g.height }, 1.0f, g.durationMs, false, 0.5, 0.5, 10);

    if (scroller != nullptr)
        scroller->setViewPosition (savedViewPosition);

    // When the slide is over, openedTimer swaps the pixel bounds for relative ones; the
    // full-window time of 0 becomes 1 ms.
    startTimer (openedTimer, juce::jmax (1, g.durationMs));
    // A closedTimer still pending from the last close would detach the pop-out that is opening.
    stopTimer (closedTimer);
    closedButton->setName (openedName);

    if (! fullWindowPopOut)
    {
        app->enterModalComponent (popOut, 0);
        popOutModal = true;
    }

    if (autoCloseCheckbox != nullptr)
        autoCloseCheckbox->setChecked (shouldAutoClose());

    open_ = true;
}

void GenericImageList::close()
{
    forgetDeletedPopOut();
    auto* app = getAppComponentAccess();

    if (popOut == nullptr || app == nullptr || animator.isAnimating (popOut))
        return;

    const auto g = getPopOutGeometry();
    popOut->setPositioner (nullptr);
    const auto b = popOut->getBounds();
    // Moves right by the visible width plus 1, the reverse of the opening: 744 + 1 + 256 = 1001.
    animator.animateComponent (popOut, { b.getX() + 1 + g.width, b.getY(), b.getWidth(), b.getHeight() }, 1.0f, g.durationMs, false, 0.5, 0.5, 9);
    // closedTimer detaches the pop-out, while closingTimer ends its modal state and may delete the
    // contents. Both have the same delay, and either may run first.
    startTimer (closedTimer, juce::jmax (1, g.durationMs));
    startTimer (closingTimer, juce::jmax (1, g.durationMs));
    stopTimer (openedTimer);

    if (closedButton != nullptr)
        closedButton->setName (closedName);

    open_ = false;
}

void GenericImageList::dismiss()
{
    close();
}

void GenericImageList::cancelClicked()
{
    if (framedPanel)
    {
        // A framed list does not hide itself; the listener decides what Close means.
        if (cancelListener != nullptr)
            cancelListener->controlChanged (cancelButton);

        return;
    }

    close();
}

void GenericImageList::pickItem (juce::Button* button)
{
    if (scroller != nullptr)
        savedViewPosition = scroller->getViewPosition();

    selectedIndex = button->getName().getIntValue();

    if (selectionFrame != nullptr)
    {
        selectionFrame->setTopLeftPosition (button->getX() - 3, button->getY() - 3);
        selectionFrame->toFront (false);
    }

    // Without a closed button the list is inline and has nothing to close, so the report is queued
    // at once.
    if (closedButton == nullptr)
    {
        triggerReport();
        return;
    }

    showOnClosedButton (getItemImage (selectedIndex, false));

    if (usesCallOutPanel)
    {
        // The report is asynchronous, so the owner hears of the pick after the box has been told
        // to close.
        triggerReport();
        open_ = false;

        if (auto* box = callOutBox.getComponent())
            if (! box->dismissed)
                box->inputCompletedWhenModal();
    }
    else if (shouldAutoClose())
    {
        // The side pop-out's slide takes 300 ms and the report comes at 350, from timerCallback,
        // even if the contents have been destroyed in between.
        close();
        due.start (reportTimer, reportDelayMs);
        open_ = false;
    }
    else
    {
        triggerReport();
    }
}

bool GenericImageList::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    cancelClicked();
    return true;
}

void GenericImageList::controlChanged (juce::Component* control)
{
    // The null test matters: without it a null control would match a checkbox that was never made.
    if (control != nullptr && control == autoCloseCheckbox)
        storeImageListAutoClose (autoCloseCheckbox->isChecked());
}

void GenericImageList::endModalPopOut()
{
    // Detaching the pop-out already ended the GUI library's modal state; the application
    // must still hear of it to enable its controls again.
    if (popOut == nullptr || ! popOutModal)
        return;

    // Cleared before the call, so a nested call finds nothing left to end.
    popOutModal = false;

    if (auto* app = getAppComponentAccess())
        app->exitModalComponent (popOut);
    else if (popOut->isCurrentlyModal (false))
        popOut->exitModalState (0);
}

void GenericImageList::timerCallback (int timerId)
{
    stopTimer (timerId);

    // A callback that comes before its due time is put off, not acted on.
    if (due.restartIfEarly (timerId))
        return;

    forgetDeletedPopOut();
    auto* app = getAppComponentAccess();

    switch (timerId)
    {
        case openedTimer:
            if (popOut != nullptr)
            {
                // The slide left fixed pixel bounds; relative ones let the pop-out follow the
                // window when it is resized.
                if (fullWindowPopOut)
                    popOut->setBounds ("0, 0, left + parent.width, top + parent.height");
                else
                    popOut->setBounds ("parent.width - 256, 33, left + 256 + 50, top + " + juce::String (getPopOutGeometry().height));
            }
            break;

        case closedTimer:
            if (popOut != nullptr && app != nullptr)
            {
                const auto g = getPopOutGeometry();
                auto& container = app->getAppContainer();
                // Parked outside the window before it is detached, where the next opening also
                // starts.
                popOut->setBounds (container.getWidth() + 1, g.top, g.width + g.overhang, g.height);
                container.removeChildComponent (popOut);
            }
            break;

        case closingTimer:
            endModalPopOut();

            if (buildItemsOnOpen)
                destroyContents();
            break;

        case reportTimer:
            // Passes the flag through unchanged, so the delayed pick is forced only if a forced
            // report was already asked for.
            triggerReport (forceReport);
            break;

        default:
            break;
    }
}

//==============================================================================
void GenericImageList::triggerReport (bool reportEvenIfUnchanged)
{
    // Requests made before the update runs merge into one report, and a forced one is not lost to
    // a later unforced one.
    forceReport = forceReport || reportEvenIfUnchanged;
    triggerAsyncUpdate();
}

void GenericImageList::handleAsyncUpdate()
{
    // Taken and cleared before the callback, so a forced report asked for inside it is kept for
    // the next round.
    const bool force = forceReport;
    forceReport = false;

    if (force && callback != nullptr)
    {
        lastKnownIndex = selectedIndex;
        callback->imageListItemSelected (this, selectedIndex);
        return;
    }

    reportIfChanged();
}

void GenericImageList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator's start and end messages carry no choice: the owner hears of a pick
    // through the list's own report, once, and never of a slide alone.
}

void GenericImageList::reportIfChanged()
{
    // Picking the item already known to the owner reports nothing. With no callback lastKnownIndex
    // stays as it is, so the choice still counts as unreported.
    if (callback == nullptr || selectedIndex == lastKnownIndex)
        return;

    // Updated before the call, and no member is read after it, so the owner may change the
    // selection from inside.
    lastKnownIndex = selectedIndex;
    callback->imageListItemSelected (this, selectedIndex);
}
