/*
 * Shows the colour palettes saved on disk as a modal, two-column list of thumbnails that slides in
 * over the effect panel, and hands the chosen one to whoever asked. Files are read into three
 * parallel lists, and a thumbnail's name is its index into them, so the lists and the buttons must
 * be rebuilt together. Choosing or closing starts the slide-out; deleting a palette schedules a
 * rebuild instead. Three one-shot timers drive sliding in, rebuilding and the end, where the list
 * deletes itself, so it must be created with new and not be deleted by its user.
 */
#include "extras/colour/SxColorPaletteList.h"

#include "core/properties/SxPropertySet.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/panelchrome/SxPanelComponent.h"

// Gives nullopt when the text is no property set, but an empty vector when it is one with a count
// of zero or less. A missing count reads as 27, and large counts are capped at maxPaletteColours.
std::optional<std::vector<uint32_t>> parseColourPalette (const juce::String& text)
{
    const auto xml = parsePropertySetXml (text);

    if (xml == nullptr)
        return std::nullopt;

    SxPropertySet set;
    set.restoreFromPlistXml (*xml);

    // The count comes from the file: never trust it to size anything.
    const int count = juce::jmin (set.getIntValue ("totalColors", 27), maxPaletteColours);
    std::vector<uint32_t> colours;

    for (int i = 0; i < count; ++i)
    {
        const juce::String index (i);
        // A missing channel reads as 255, so an absent colour comes out opaque white. The mask
        // keeps the low 8 bits: 300 becomes 44 and cannot spill into the neighbouring channel.
        auto channel = [&] (const char* key)
        { return (uint32_t) set.getIntValue (key + index, 255) & 0xffu; };

        // Alpha is the lowest byte and blue the highest: alpha 255, red 16, green 32, blue 48 pack
        // to 0x302010ff.
        colours.push_back (channel ("ColorAlpha") | (channel ("ColorRed") << 8) | (channel ("ColorGreen") << 16) | (channel ("ColorBlue") << 24));
    }

    return colours;
}

//==============================================================================
SxColorPaletteList::SxColorPaletteList()
    : SxComponent ({})
{
}

SxColorPaletteList::~SxColorPaletteList()
{
    // The raw pointers to children are dead from here on; the steps that follow use just the
    // animator and the timers.
    deleteAllChildren();
    animator.cancelAllAnimations (false);
    stopTimer (slideInTimer);
    stopTimer (deleteTimer);
    stopTimer (rebuildTimer);
}

juce::Array<juce::File> SxColorPaletteList::listPaletteFiles()
{
    // Subfolders are not searched. Sorting gives a repeatable order, since a directory scan
    // promises none.
    auto files = getColourPaletteFolder().findChildFiles (juce::File::findFiles, false, "*.opl");
    files.sort();
    return files;
}

std::vector<uint32_t> SxColorPaletteList::loadPalette (const juce::File& file)
{
    // The size is checked before loading, so an oversized file never gets into memory. It yields
    // an empty palette, as a missing or unreadable one does.
    if (! file.existsAsFile() || file.getSize() > maxPaletteFileBytes)
        return {};

    return parseColourPalette (file.loadFileAsString()).value_or (std::vector<uint32_t> {});
}

void SxColorPaletteList::reloadPalettes()
{
    palettes.clear();
    paletteNames.clear();
    palettePaths.clear();

    // A file that fails to load still takes its place with an empty palette, which keeps index i
    // the same file in all three lists.
    for (const auto& file : listPaletteFiles())
    {
        palettes.push_back (loadPalette (file));
        paletteNames.add (file.getFileNameWithoutExtension());
        palettePaths.add (file.getFullPathName());
    }
}

void SxColorPaletteList::show (SxColorPaletteListCallback& r)
{
    auto* app = getAppComponentAccess();
    jassert (app != nullptr); // the list opens over the application's effect panel

    if (app == nullptr)
        return;

    requester = &r;
    requesterComponent = dynamic_cast<juce::Component*> (&r);
    // Remembers that there was a component to watch. Later a null requesterComponent can then mean
    // "deleted" rather than "never was a component"; a requester of the latter kind cannot be
    // watched and must outlive the list.
    requesterIsComponent = requesterComponent != nullptr;
    reloadPalettes();

    // Over the effect panel, but not inside it: modal activity disables the panel.
    auto& container = app->getAppContainer();
    auto* effectPanel = app->getEffectControlComponent();
    // The effect panel's bounds are relative to its parent, so they are converted to the container
    // that will hold the list.
    shownArea = effectPanel != nullptr ? container.getLocalArea (effectPanel->getParentComponent(), effectPanel->getBounds()) : container.getLocalBounds();
    container.addAndMakeVisible (this);
    // Starts just beyond the right edge of its final place: an area at x = 800, 300 wide, starts
    // at x = 1100. The slide-in timer then moves it to shownArea.
    setBounds (shownArea.withX (shownArea.getRight()));

    panel = new SxPanelComponent (false, true);
    addAndMakeVisible (panel);
    panel->setBounds ("0, 0, left + parent.width, top + parent.height");
    panel->setTitle ("Color Palette Presets");
    panel->buildPanel();

    panelInside = new SxComponent ("PanelInsideComponent");
    addAndMakeVisible (panelInside);
    // Leaves 33 pixels at the bottom for the close button. The bounds must be set before
    // buildList(), which derives the thumbnail size from the scroller's width.
    panelInside->setBounds ("0, 0, left + parent.width, top + parent.height - 33");
    buildList();

    auto* close = new SxThreeImageButton ("closeButton", "Close", false);
    addAndMakeVisible (close);
    close->setBounds ("(parent.width / 2) - (100 / 2), parent.height - 30, left + 100, top + 23");
    close->addListener (this);

    startTimer (slideInTimer, 100);
    app->enterModalComponent (this, 0);
}

// Fills panelInside from the current lists. It is used both for the first showing and by
// rebuild(), which must empty the panel first.
void SxColorPaletteList::buildList()
{
    setInterceptsMouseClicks (false, true);

    scroller = new SxScroller ("ImageListScroller");
    panelInside->addAndMakeVisible (scroller);
    scroller->setBounds ("3, 27, left+parent.width - 6, top + parent.height - 27 - 5");
    scroller->setName ("scrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);

    const int s = scroller->getWidth();
    // Two thumbnails and three equal gaps share the width. At s = 294, half is 139, itemSize is
    // 127 and gap is (294 - 254) / 3 = 13.
    const int half = (s - 16) / 2;
    itemSize = juce::jmax (1, half - 12);
    const int gap = (s - (2 * half - 24)) / 3;

    auto* content = new SxComponent ("insideComponent");
    content->setSize (s, (int) palettes.size() * itemSize * 2);

    const auto frameImage = getKitImage (uiImageShadowPreset);
    int x = gap, y = 10;

    for (size_t i = 0; i < palettes.size(); ++i)
    {
        const auto swatchFile = juce::File (palettePaths[(int) i]).withFileExtension (".jpg");

        // A palette without a picture is not shown, yet i still advances, so the remaining buttons
        // keep the right index.
        if (! swatchFile.existsAsFile())
            continue;

        const auto thumbnail = juce::ImageFileFormat::loadFrom (swatchFile);

        // Added before the button and therefore behind it; its extra 8 pixels show at the right
        // and bottom.
        auto* frame = new SxImageComponent ({});
        frame->setImage (frameImage, juce::RectanglePlacement::stretchToFit);
        frame->setInterceptsMouseClicks (false, false);
        content->addAndMakeVisible (frame);
        frame->setBounds (x, y, itemSize + 8, itemSize + 8);

        auto* button = new SxImageButton (juce::String ((int) i));
        button->setKitImages (true, true, true, thumbnail, 1.0f, {}, thumbnail, 0.7f, {}, thumbnail, 0.7f, {}, 0.0f);
        button->setBounds (x, y, itemSize, itemSize);
        button->setBufferedToImage (true);
        button->addListener (this);
        content->addAndMakeVisible (button);

        auto* caption = new juce::Label ("textLabel", paletteNames[(int) i]);
        caption->setFont (juce::Font (12.0f, juce::Font::plain));
        caption->setColour (juce::Label::textColourId, kitCaptionColour);
        caption->setMinimumHorizontalScale (0.65f);
        caption->setJustificationType (juce::Justification::centred);
        caption->setInterceptsMouseClicks (false, false);
        content->addAndMakeVisible (caption);
        caption->setBounds (x, y + itemSize + 5, itemSize, 12);

        // The close mark takes its own clicks, so the thumbnail does not hear them.
        const auto mark = getKitImage (uiImageButnClose);
        // Carries the same name as its thumbnail; buttonClicked() tells them apart by looking in
        // deleteButtons.
        auto* deleteButton = new SxImageButton (juce::String ((int) i));
        deleteButton->setKitImages (false, true, false, mark, 0.8f, {}, mark, 0.9f, {}, mark, 1.0f, {});
        button->addAndMakeVisible (deleteButton);
        deleteButton->setBounds (0, 0, 23, 23);
        deleteButton->addListener (this);
        deleteButtons.push_back (deleteButton);

        items.push_back (button);

        // Asks whether another thumbnail fits to the right. With the sizes above, the first item
        // gives 254 + 13 + 13 = 280, within 294, so x moves to 153; the second gives 420, so a new
        // row starts 127 + 13 + 15 = 155 lower.
        if (2 * itemSize + x + gap > content->getWidth())
        {
            x = gap;
            y += itemSize + gap + 15;
        }
        else
        {
            x += itemSize + gap;
        }
    }

    if (! items.empty())
    {
        // After a full row y already lies below it and is the right height. After a half-filled
        // row y is still that row's top: with three items the last one sits at y = 165, equal to
        // the height, so the content grows to 127 + 165 + 13 + 15 = 320.
        content->setSize (s, y);

        if (items.back()->getY() >= content->getHeight())
            content->setSize (s, itemSize + y + gap + 15);
    }

    scroller->setScrollBarsShown (true, false);
    scroller->horizontalDrag = false;
    scroller->setScrollBarThickness (10);
    scroller->setViewedComponent (content, true);
    // The thumbnails cover much of the content and take the mouse themselves; listening to nested
    // children as well lets the scroller hear those events.
    content->addMouseListener (scroller, true);
    // Has to follow setViewedComponent(), as there is nothing to scroll before it. After a rebuild
    // this returns the user to the same spot.
    scroller->setViewPosition (0, savedScrollY);
}

void SxColorPaletteList::inputCompletedWhenModal()
{
    slideOut();
}

void SxColorPaletteList::buttonClicked (juce::Button* button)
{
    // The list stays alive for a while as it slides out, and clicks during that time must not
    // choose or delete anything.
    if (slidingOut)
        return;

    // Has to be tested before the name is read as a number: "closeButton" holds no digits and
    // would read as 0, the first palette.
    if (button->getName() == "closeButton")
    {
        slideOut();
        return;
    }

    const int index = button->getName().getIntValue();

    if (std::find (deleteButtons.begin(), deleteButtons.end(), button) != deleteButtons.end())
    {
        askToDelete (index);
        return;
    }

    // The raw requester pointer may dangle once its component is deleted, so this is settled
    // before it is used.
    const bool requesterGone = requesterIsComponent && requesterComponent == nullptr;

    if (requester != nullptr && ! requesterGone && juce::isPositiveAndBelow (index, (int) palettes.size()))
    {
        // Copies: the requester may start anything, the panel still slides out after.
        juce::Component::SafePointer<juce::Component> self (this);
        requester->paletteChosen (paletteNames[index], palettes[(size_t) index]);

        // The requester may have deleted the list during the call, in which case slideOut() would
        // touch a dead object.
        if (self == nullptr)
            return;
    }

    slideOut();
}

void SxColorPaletteList::askToDelete (int index)
{
    if (! juce::isPositiveAndBelow (index, paletteNames.size()))
        return;

    juce::Component::SafePointer<SxColorPaletteList> self (this);
    // The answer arrives later through the callback, when the list may be gone or on its way out;
    // hence the safe pointer and the slidingOut test. A result of 0 means cancelled.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Delete Palette?", "Do you want to delete the color palette \"" + paletteNames[index] + "\"?", "OK", "Cancel", this, juce::ModalCallbackFunction::create ([self, index] (int result)
                                                                                                                                                                                                                                                       {
                                                                             if (result != 0 && self != nullptr && ! self->slidingOut)
                                                                                 self->deletePalette (index); }));
}

// Removes the palette file and the picture of the same name beside it. The rebuild waits for a
// timer, so the buttons are not deleted from within this call.
void SxColorPaletteList::deletePalette (int index)
{
    // The path the thumbnail was built from: a palette saved since then shifts a fresh
    // listing, and its i-th file would be another palette.
    if (juce::isPositiveAndBelow (index, palettePaths.size()))
    {
        const juce::File palette (palettePaths[index]);
        palette.deleteFile();
        palette.withFileExtension (".jpg").deleteFile();
    }

    // Rebuilt whatever happened, so the list shows what is on disk.
    startTimer (rebuildTimer, 300);
}

void SxColorPaletteList::rebuild()
{
    if (panelInside == nullptr)
        return;

    // Read before the children are deleted, since the scroller goes with them.
    if (scroller != nullptr)
        savedScrollY = scroller->getViewPositionY();

    panelInside->deleteAllChildren();
    scroller = nullptr;
    // Both lists hold plain pointers to the buttons just deleted, so they are emptied before
    // buildList() fills them again.
    items.clear();
    deleteButtons.clear();
    reloadPalettes();
    buildList();
}

void SxColorPaletteList::slideOut()
{
    if (slidingOut)
        return;

    // Set before anything else so that a second call, for instance one caused by leaving the modal
    // state, returns at once.
    slidingOut = true;
    animator.animateComponent (this, getBounds().withX (shownArea.getRight() + 1), 1.0f, 500, false, 0.5, 0.5, 10);
    // Deletion is left to a timer because this runs inside button callbacks, whose button is a
    // child of the list. It comes 400 ms later, and the destructor cancels whatever animation is
    // left.
    startTimer (deleteTimer, 400);

    if (auto* app = getAppComponentAccess())
        app->exitModalComponent (this);
}

void SxColorPaletteList::timerCallback (int timerId)
{
    // Stopped first, so each timer acts once; after the delete branch it could no longer be done.
    // The slidingOut tests keep a late slide-in or rebuild from disturbing a list that is leaving.
    stopTimer (timerId);

    if (timerId == slideInTimer && ! slidingOut)
    {
        animator.animateComponent (this, shownArea, 1.0f, 300, false, 0.5, 0.5, 10);
    }
    else if (timerId == rebuildTimer && ! slidingOut)
    {
        rebuild();
    }
    else if (timerId == deleteTimer)
    {
        delete this; // nothing may touch the list after this
    }
}
