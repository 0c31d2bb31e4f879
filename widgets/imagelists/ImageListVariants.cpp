/*
 * Adapts GenericImageList in three ways: a list that toggles several items, a one-strip list with
 * its own pop-out, and a list with a colour row above the thumbnails. Each class overrides
 * buildContents to shape the controls and buttonClicked to take the clicks it treats differently,
 * and passes the other clicks to the base. The first and third let the base build and then alter
 * the result. The strip does not call the base builder: it fills the inherited scroller,
 * itemButtons, selectionFrame and pop-out itself, so the base code that works on those members
 * finds them set.
 */
#include "widgets/imagelists/ImageListVariants.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colour/SxColorRows.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/painted/SxBorderFills.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/topbar/SxTopBarButtons.h"

#include <algorithm>

MultiSelectionImageList::MultiSelectionImageList (const juce::String&, bool fullWindow, bool callOutPanel, const juce::String& bounds)
    : GenericImageList (fullWindow, callOutPanel, bounds, false)
{
}

// Toggles by item name, not by index, so items with the same name share one state: with two items
// called "A", a click on the first adds "A" and a click on the second takes it out again. Buttons
// that are no item (negative index) go to the base, and an item button without an entry in
// itemNames is ignored.
void MultiSelectionImageList::buttonClicked (juce::Button* button)
{
    const int index = indexOfItemButton (button);

    if (index < 0)
    {
        GenericImageList::buttonClicked (button);
        return;
    }

    if (index >= (int) itemNames.size())
        return;

    const auto& name = itemNames[(size_t) index];
    const auto found = std::find (selectedNames.begin(), selectedNames.end(), name);

    if (found != selectedNames.end())
        selectedNames.erase (found);
    else
        selectedNames.push_back (name);
}

// The argument is ignored; the base always gets false.
void MultiSelectionImageList::buildContents (bool)
{
    GenericImageList::buildContents (false);

    if (autoCloseCheckbox != nullptr)
    {
        // Deleting a JUCE component also takes it out of its parent. The pointer is cleared so
        // that a later call does not delete the box twice.
        delete autoCloseCheckbox;
        autoCloseCheckbox = nullptr;
    }
}

//==============================================================================
SxHorizontalMobileImageList::SxHorizontalMobileImageList (const juce::String&)
    : GenericImageList (false, false, "0, 0, left + parent.width, top + parent.height", false)
{
}

// Makes the pop-out and its background pieces, then puts the scroller on top. The pop-out gets a
// parent here so that bounds written in terms of parent.width can be worked out; buildContents
// takes it out again once the thumbnails are laid out.
void SxHorizontalMobileImageList::buildStripChrome()
{
    auto* app = getAppComponentAccess();
    auto* container = new ImageListModalContainer ("slideComponent");
    container->owner = this;
    setPopOut (container);
    auto* host = app == nullptr ? nullptr : fullWindowPopOut ? &app->getAppContainer()
                                                             : app->getEffectControlComponent();

    if (host != nullptr)
    {
        host->addAndMakeVisible (popOut);
        popOut->toFront (false);
        // Starts one pixel beyond the host's right edge, so the strip is out of view while it is
        // being filled.
        popOut->setBounds ("parent.width + 1, 0, left + parent.width, top+120");
    }
    else
    {
        // Without a host there is no parent to measure against, so a fixed size gives the children
        // something to fill.
        popOut->setBounds (0, 0, 256, 120);
        popOut->setVisible (true);
    }

    const auto add = [this] (juce::Component* c, const juce::String& bounds)
    {
        // The child is added before its bounds are set, because the bounds text refers to the
        // parent. The order of the add calls is also the stacking order, back to front.
        popOut->addAndMakeVisible (c);
        c->setBounds (bounds);
    };

    add (new HorizontalTileComponent (uiImageUiRpanelTopLeft, uiImageUiRpanelTopCenter, uiImageUiRpanelTopRight), "0, 0, left+parent.width, top+27");
    add (new HorizontalTileComponent (uiImageUiBpanelLeft, uiImageUiBpanelCenter, uiImageUiBpanelRight), "0, 27, left + parent.width, top + parent.height - 27 - 27");
    add (new HorizontalTileComponent (uiImageUiRpanelBottomLeft, uiImageUiRpanelBottomCenter, uiImageUiRpanelBottomRight), "0, parent.height - 27, left + parent.width, top+27");
    add (makeImageComponent ("topInsetImgComp", getKitImage (uiImageUiInsetRpanelTop)), "3, 30, left+parent.width - 6, top+27");
    auto* well = new ColorComponent();
    well->colour = juce::Colour (32, 32, 32);
    add (well, "3, 27, left+parent.width - 6, top + parent.height - 5");
    add (makeImageComponent ("bottomInsetImgComp", getKitImage (uiImageUiInsetRpanelBottom)), "3, parent.height - 27 - 71, left+parent.width - 6, top+27");
    add (makeTitleLabel (title), "0, 3, left + parent.width-5, top + 23");
    // In a strip 120 high the scroller is 120 - 27 - 5 = 88 high, and buildContents derives the
    // thumbnail size from that.
    add (scroller, "3, 27, left+parent.width - 6, top + parent.height - 27 - 5");
}

juce::Image SxHorizontalMobileImageList::composeThumbnail (int index)
{
    // Shadow, picture and badge are drawn once into one image at twice the size, so the
    // strip scrolls a single picture per item.
    const int edge = thumbnailSize + 8;
    SxDeleteChildrenComponent thumb ("ThumbContainer");
    thumb.setSize (edge, edge);
    auto* shadow = makeImageComponent ("shadow-preset", getKitImage (uiImageShadowPreset));
    thumb.addAndMakeVisible (shadow);
    shadow->setBounds (0, 0, edge, edge);

    auto* button = new SxImageButton (juce::String (index));
    const auto image = getItemImage (index, true);
    button->setKitImages (true, true, true, image, 1.0f, {}, image, 0.7f, {}, image, 0.7f, {});
    // The container is 8 pixels larger than the picture: an offset of 4 leaves an even margin
    // around it, while 0 leaves all 8 at the right and bottom.
    const int offset = insetThumbnails ? 4 : 0;
    button->setBounds (offset, offset, thumbnailSize, thumbnailSize);
    thumb.addAndMakeVisible (button);

    if (showItemNumbers)
        addNumberBadge (*button, index);

    // JUCE paints the component into an image without it being on screen, so the container can be
    // a local that ends with this method.
    return thumb.createComponentSnapshot (thumb.getLocalBounds(), true, 2.0f);
}

// Builds everything on the first call; once a scroller or item buttons exist, a call only applies
// the selection again. The steps depend on each other: the scroller needs its bounds before the
// thumbnails can be sized, and the thumbnails need their size before the inner component can be.
void SxHorizontalMobileImageList::buildContents (bool)
{
    if (scroller == nullptr && itemButtons.empty())
    {
        // The list itself lets clicks through, while its children still receive them.
        setInterceptsMouseClicks (false, true);
        scroller = new SxScroller ("ImageListScroller");
        scroller->setComponentID ("scrollerComponent");

        if (popsOut)
        {
            if (closedButton == nullptr)
            {
                closedButton = new SxImageButton ("ImageButtonClosed");
                showOnClosedButton (getItemImage (0, true));
                closedButton->addListener (this);
                addAndMakeVisible (closedButton);
                closedButton->setBounds (2, 2, getWidth() - 4, getHeight() - 4);

                auto* shadow = makeImageComponent ({}, getKitImage (uiImageShadowImageList));
                addAndMakeVisible (shadow);
                shadow->setBounds (2, 2, getWidth() - 4, getHeight() - 4);
                auto* frame = makeImageComponent ("TempImageComp", getKitImage (uiImageImageListBorder));
                addAndMakeVisible (frame);
                frame->setBounds (getLocalBounds());
            }

            if (usesCallOutPanel)
            {
                panel = new SxPanelComponent (false, false);
                panel->setBounds (panelBounds);

                // Bounds that give an empty panel fall back to a fixed size, so the scroller
                // inside has room.
                if (panel->getWidth() <= 0 || panel->getHeight() <= 0)
                    panel->setSize (256, 120);

                panel->setTitle ({});
                panel->buildPanel();
                panel->addAndMakeVisible (scroller);
                scroller->setBounds ("0, 27, left + parent.width, top + parent.height");
            }
            else
            {
                buildStripChrome();
            }
        }
        else
        {
            addAndMakeVisible (scroller);
            scroller->setBounds ("0,0, parent.width, parent.height");
            rows = 1;
        }

        columns = juce::jmax (1, columns);
        // At least one row, because the item count is divided by it below.
        const int stripRows = juce::jmax (1, rows);
        // A scroller 88 high gives thumbnails of 68; the other 20 pixels leave room for the scroll
        // bar and margins.
        thumbnailSize = juce::jmax (1, scroller->getHeight() - 20);
        const int gap = 15;
        insideComponent = new SxDeleteChildrenComponent ("insideComponent");
        // With 10 items in one row and thumbnails of 68 the width is 10 * (68 + 15) + 15 = 845.
        insideComponent->setBounds (0, 0, (itemCount / stripRows) * (thumbnailSize + gap) + gap, scroller->getHeight());
        insideComponent->setVisible (true);

        int x = gap, y = 5;

        for (int i = 0; i < itemCount; ++i)
        {
            const auto composed = composeThumbnail (i);
            auto* button = new SxImageButton (juce::String (i));
            button->setKitImages (false, true, true, composed, 1.0f, {}, composed, 0.7f, {}, composed, 0.7f, {});
            button->setBounds (x, y, thumbnailSize + 8, thumbnailSize + 8);
            button->addListener (this);
            insideComponent->addAndMakeVisible (button);
            itemButtons.push_back (button);

            // One frame serves the whole list and is created with the first item, so an empty list
            // gets none here.
            if (i == 0)
            {
                selectionFrame = makeImageComponent ("ImageListBorder", getKitImage (uiImageImageListBorder));
                selectionFrame->setBounds (x - 3, y - 3, thumbnailSize + 6, thumbnailSize + 6);
                insideComponent->addAndMakeVisible (selectionFrame);
            }

            // Asks whether the next thumbnail would still fit. With a width of 845, the ninth item
            // at x = 679 gives 679 + 136 + 15 = 830, so the tenth goes to x = 762; from there the
            // sum is 913 and the position wraps.
            if (x + 2 * thumbnailSize + gap > insideComponent->getWidth())
            {
                x = gap;
                y += thumbnailSize + gap;
            }
            else
            {
                x += thumbnailSize + gap;
            }
        }

        scroller->setScrollBarsShown (false, true);
        scroller->setScrollBarThickness (10);
        scroller->horizontalDrag = true;
        // Has to come after the thumbnails are sized from the scroller's height: one row of 68
        // makes the scroller 113 high, which would have given thumbnails of 93.
        scroller->setSize (scroller->getWidth(), (thumbnailSize + gap) * stripRows + 30);
        scroller->setViewedComponent (insideComponent, true);
        // Lets the scroller hear mouse events that begin on a thumbnail; otherwise the buttons
        // would keep them and a drag across the pictures would not reach it.
        insideComponent->addMouseListener (scroller, true);

        if (popOut != nullptr)
        {
            // The parent was needed only for the layout. Dropping the positioner keeps the old
            // bounds rule from moving the strip back out of view after buttonClicked has placed
            // it.
            popOut->setPositioner (nullptr);
            popOut->toFront (false);

            if (auto* parent = popOut->getParentComponent())
                parent->removeChildComponent (popOut);
        }
    }

    applySelection (selectedIndex);
}

// Opens the strip itself instead of leaving that to the base, so popOutModal and open_ are set
// here by hand. Clicks on thumbnails still reach the base.
void SxHorizontalMobileImageList::buttonClicked (juce::Button* button)
{
    forgetDeletedPopOut();
    auto* app = getAppComponentAccess();
    const auto name = button->getName();

    if (name == "ImageButtonClosed")
    {
        if (app == nullptr || popOut == nullptr || animator.isAnimating (popOut))
            return;

        if (scroller != nullptr)
            scroller->setViewPosition (savedViewPosition);

        auto& container = app->getAppContainer();
        container.addAndMakeVisible (popOut);
        // Sits 10 pixels above the container's bottom edge over its full width: in a container 600
        // high, a strip of 120 starts at y = 470.
        popOut->setBounds (0, container.getHeight() - popOut->getHeight() - 10, container.getWidth(), popOut->getHeight());
        app->enterModalComponent (popOut, 0);
        popOutModal = true;
        open_ = true;
        return;
    }

    if (name == "ImageListCancel")
    {
        close();
        return;
    }

    GenericImageList::buttonClicked (button);
}

// Ends the modal state while the pop-out is still in its parent, then detaches it without deleting
// it, so the next click on the closed button shows the same contents again.
void SxHorizontalMobileImageList::close()
{
    forgetDeletedPopOut();
    if (popOut == nullptr)
        return;

    endModalPopOut();

    if (auto* parent = popOut->getParentComponent())
        parent->removeChildComponent (popOut);

    open_ = false;
}

//==============================================================================
SxColorPickerImageList::SxColorPickerImageList (const juce::String&, const juce::String& labelText, uint32_t* value, bool fullWindow, bool callOut, const juce::String& bounds)
    : GenericImageList (fullWindow, callOut, bounds, false), colorLabelText (labelText), colorValue (value)
{
}

void SxColorPickerImageList::buildContents (bool)
{
    buildItemsOnOpen = false;
    GenericImageList::buildContents (false);

    // The row is added once, and only when the base has made a scroller to place it against.
    if (pickerRow != nullptr || scroller == nullptr)
        return;

    juce::Component* host = nullptr;
    juce::String pickerBounds;
    scroller->setPositioner (nullptr);

    if (panel != nullptr)
    {
        scroller->setBounds ("0, 62, left + parent.width, top + parent.height - 76");
        host = panel;
        pickerBounds = "10, 35, left + parent.width-25, top + 35";
    }
    else if (popOut != nullptr)
    {
        // The row covers y 35 to 70 and the scroller begins right below it. Outside full-window
        // mode both end about 50 pixels further from the right edge.
        scroller->setBounds (fullWindowPopOut ? "2, 70, left + parent.width - 0, parent.height - 71" : "2, 70, left + parent.width - 52, parent.height - 71");
        host = popOut;
        pickerBounds = fullWindowPopOut ? "10, 35, left + parent.width-25, top + 35" : "10, 35, left + parent.width-25 - 50, top + 35";
    }

    // A list that has neither a panel nor a pop-out gets no colour row.
    if (host == nullptr)
        return;

    // The list keeps the owner's pointer and no copy of the colour, so that variable must live as
    // long as the list.
    pickerRow = new SxLabelColorPicker ("colorPicker", colorLabelText, colorValue, false, false);
    host->addAndMakeVisible (pickerRow);
    pickerRow->setBounds (pickerBounds);

    if (auto* box = callOutBox.getComponent())
        box->setDismissCallback (this);

    pickerRow->update();
}

void SxColorPickerImageList::buttonClicked (juce::Button* button)
{
    // The name is copied first, so the test after the base call does not need the button any more.
    const auto name = button->getName();

    if (name == "ImageButtonClosed" && pickerRow != nullptr)
        pickerRow->update();

    GenericImageList::buttonClicked (button);

    if (name == "ImageListCancel")
        triggerReport (true);
}

void SxColorPickerImageList::dismiss()
{
    close();
    forceReport = true;
    due.start (reportTimer, 350);
}

void SxColorPickerImageList::controlChanged (juce::Component* control)
{
    // The null test matters: once the box is gone callOutBox yields null, and a null control would
    // otherwise match it and force a report.
    if (control != nullptr && control == callOutBox.getComponent())
        triggerReport (true);
    else
        GenericImageList::controlChanged (control);
}

void SxColorPickerImageList::destroyContents()
{
    // Cleared before the base deletes the parent, so no dangling pointer remains. A null pointer
    // is also what lets buildContents make a new row next time.
    pickerRow = nullptr;
    GenericImageList::destroyContents();
}
