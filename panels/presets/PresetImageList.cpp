/*
 * Shows the presets of a folder as clickable thumbnails, in a one-row strip or a grid, with
 * favourites first. rebuild lists the files, sorts them and creates the thumbnails and their small
 * buttons; each button's name is its index in presetFiles, which is how buttonClicked finds the
 * preset again. A long press toggles an edit mode in which presets can be deleted or starred, and
 * the alpha of the first delete button is the record of that mode. Mouse handlers, timers and
 * button clicks share a few flags that decide whether a release still counts as a click.
 */
#include "panels/presets/PresetImageList.h"

#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "effects/layers/SxLayerHost.h"
#include "panels/presets/PresetBrowserHost.h"
#include "panels/presets/PresetFiles.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/painted/SxBorderFills.h"
#include "widgets/painted/SxLabel.h"

namespace
{
const juce::String favouritesKey ("presetFavString");

// Searches the folder itself and not its subfolders; a missing folder gives an empty list.
juce::Array<juce::File> listFiles (const juce::File& folder, const juce::String& pattern)
{
    if (! folder.isDirectory())
        return {};

    return folder.findChildFiles (juce::File::findFiles, false, pattern);
}

bool isLayerStackMode()
{
    // Without a registered host the list behaves as in single-effect mode.
    auto* host = getPresetBrowserHost();
    return host != nullptr && host->isLayerStackMode();
}

void setSmallButtonImage (juce::Button* button, const juce::Image& image)
{
    // The first argument is false so that the button keeps its own bounds and the picture is
    // scaled to them. A button of another type is left unchanged.
    if (auto* imageButton = dynamic_cast<juce::ImageButton*> (button))
        imageButton->setImages (false, true, true, image, 1.0f, {}, image, 1.0f, {}, image, 1.0f, {});
}

bool containsName (const std::vector<juce::String>& names, const juce::String& name)
{
    return std::find (names.begin(), names.end(), name) != names.end();
}

constexpr int scrollBarThickness = 10;

/** A caption's label reaches into the strip's scroll bar along the list's foot: its text
    area stops a few pixels above the bar, so that a second line never touches it.
*/
juce::BorderSize<int> captionInsets (int labelBottom, int listHeight)
{
    constexpr int gapAboveBar = 4;
    const int barTop = listHeight - scrollBarThickness;
    // In a strip 140 high the label ends at 132 and the bar starts at 130, so the bottom inset is
    // 132 - 130 + 4 = 6. A label that ends well above the bar gets the minimum of 1.
    return { 1, 5, juce::jmax (1, labelBottom - barTop + gapAboveBar), 5 };
}
} // namespace

//==============================================================================
PresetImageList::PresetImageList (const juce::String& name, bool grid)
    : folderName (name), gridMode (grid)
{
    setName (name);

    // Without application access or settings the favourites start empty. They are read only here;
    // later changes are made in memory and written by saveFavourites.
    if (auto* app = getAppComponentAccess())
        if (auto* settings = app->getUserSettings())
            favourites = parseFavouriteNames (settings->getValue (favouritesKey, {}));
}

PresetImageList::~PresetImageList()
{
    // Timers and animations stop first, because both work on components that are deleted below.
    stopTimer (longPressTimer);
    stopTimer (rebuildTimer);
    animator.cancelAllAnimations (false);

    // A list destroyed during edit mode must still tell the application that it is no longer
    // modal.
    if (modal)
        leaveModal();

    // The lists are emptied before the components go, so none is left pointing at a deleted child.
    deleteButtons.clear();
    favouriteButtons.clear();
    layerBadges.clear();
    thumbnails.clear();
    deleteAllChildren();
    renderedPreviews.clear();
}

//==============================================================================
bool PresetImageList::isPhotoOpen()
{
    // A missing services object, host or source image counts as no open photo, which blocks the
    // long press, deleting and starring.
    auto* services = getLayerAppServices();
    auto* host = services != nullptr ? services->getAppLayerCallback() : nullptr;
    return host != nullptr && host->getSourceImage() != nullptr;
}

bool PresetImageList::documentShowsImage()
{
    auto* app = getAppComponentAccess();
    auto* document = app != nullptr ? app->getDocumentAccess() : nullptr;

    if (document == nullptr)
        return false;

    const auto size = document->getShownImageSize();
    return size.x > 0 && size.y > 0;
}

//==============================================================================
juce::File PresetImageList::getEffectPresetFolder (const juce::String& subPath)
{
    auto folder = getProductFolder().getChildFile ("EffectPresets");

    // A list named "Glow" reads EffectPresets/Glow in single-effect mode and EffectPresets itself
    // in stack mode, where its name plays no part.
    if (! isLayerStackMode())
        folder = folder.getChildFile (folderName);

    return subPath.isNotEmpty() ? folder.getChildFile (subPath) : folder;
}

juce::File PresetImageList::getLayerPresetFolder (const juce::String& subPath)
{
    const auto folder = getProductFolder().getChildFile ("Layer_Presets");
    return subPath.isNotEmpty() ? folder.getChildFile (subPath) : folder;
}

juce::Array<juce::File> PresetImageList::listEffectPresetFiles (const juce::String& subPath)
{
    // The trailing star also takes in ".prel" files, which isLayerPreset recognises by their
    // extension; the layer folder is searched for ".pre" alone.
    return listFiles (getEffectPresetFolder (subPath), "*.pre*");
}

juce::Array<juce::File> PresetImageList::listEffectThumbnailFiles (const juce::String& subPath)
{
    return listFiles (getEffectPresetFolder (subPath), "*.jpg");
}

juce::Array<juce::File> PresetImageList::listLayerPresetFiles (const juce::String& subPath)
{
    return listFiles (getLayerPresetFolder (subPath), "*.pre");
}

juce::Array<juce::File> PresetImageList::listLayerThumbnailFiles (const juce::String& subPath)
{
    return listFiles (getLayerPresetFolder (subPath), "*.jpg");
}

juce::Array<juce::File> PresetImageList::listPresetFiles()
{
    // Reads the folders afresh and leaves the members alone. The files are joined and sorted in
    // the same way as in rebuild, so both give the same order for the same folders.
    auto files = listEffectPresetFiles ({});

    if (isLayerStackMode())
        files.addArray (listLayerPresetFiles ({}));

    sortPresetFiles (files);
    return files;
}

//==============================================================================
juce::Array<juce::File> PresetImageList::getLayoutOrder() const
{
    // With the files A, B, C, D and the favourites D, B the result is B, D, A, C: each group keeps
    // the file order, not the order of starring. rebuild places its thumbnails by the same two
    // passes, so the two must change together.
    juce::Array<juce::File> order;

    for (const auto& file : presetFiles)
        if (containsName (favourites, file.getFileNameWithoutExtension()))
            order.add (file);

    for (const auto& file : presetFiles)
        if (! containsName (favourites, file.getFileNameWithoutExtension()))
            order.add (file);

    return order;
}

void PresetImageList::rebuild()
{
    if (built)
    {
        // Running fades are dropped before the components they move are deleted.
        animator.cancelAllAnimations (false);
        deleteButtons.clear();
        favouriteButtons.clear();
        layerBadges.clear();
        thumbnails.clear();
        selectionFrame = nullptr;
        insideComponent = nullptr;
        delete scroller; // with the content, every thumbnail and the frame
        scroller = nullptr;
    }

    built = true;

    presetFiles = listEffectPresetFiles ({});
    layerPresetFiles.clear();

    if (isLayerStackMode())
    {
        // Kept apart as well as merged into presetFiles, because isLayerPreset looks files up
        // here.
        layerPresetFiles = listLayerPresetFiles ({});
        presetFiles.addArray (layerPresetFiles);
    }

    sortPresetFiles (presetFiles);

    thumbnailFiles = listEffectThumbnailFiles ({});
    layerThumbnailFiles.clear();

    if (isLayerStackMode())
    {
        layerThumbnailFiles = listLayerThumbnailFiles ({});
        thumbnailFiles.addArray (layerThumbnailFiles);
    }

    sortPresetFiles (thumbnailFiles);

    scroller = new SxScroller ("ImageListScroller");
    scroller->setComponentID ("scrollerComponent");
    scroller->horizontalDrag = ! gridMode;
    // The list hears the mouse events of everything inside the scroller, so a press on a thumbnail
    // also reaches mouseDown, mouseDrag and mouseUp below.
    scroller->addMouseListener (this, true);
    addAndMakeVisible (scroller);
    scroller->setBounds ("0, 0, parent.width, parent.height");

    const int n = presetFiles.size();

    // Leaves an empty scroller and a null insideComponent, which placeScroller and addThumbnail
    // test for.
    if (n == 0)
    {
        keepEditMode = false;
        return;
    }

    labelHeight = 39;
    // A grid 212 wide with 4 columns gives (212 - 12) / 4 - 5 = 45; a strip 140 high gives 140 -
    // 52 = 88, which leaves room below for the caption and the scroll bar.
    thumbnailSize = gridMode ? (float) ((getWidth() - 12) / juce::jmax (1, columns) - 5) : (float) (getHeight() - 52);

    insideComponent = new juce::Component ("insideComponent");

    // The grid's height is provisional and is replaced once the rows are placed. The strip's width
    // is exact: 10 thumbnails of 88 need 880 + 50 + 5 = 935.
    if (gridMode)
        insideComponent->setSize (getWidth(), (int) ((float) n * thumbnailSize * 2.0f));
    else
        insideComponent->setSize ((int) ((float) n * thumbnailSize + 5.0f * (float) n + 5.0f), getHeight());

    insideComponent->setVisible (true);

    float x = 5.0f, y = 5.0f;

    auto place = [&] (int index)
    {
        addThumbnail (index, (int) x, (int) y);
        x += thumbnailSize + 5.0f;

        // In the grid 212 wide with thumbnails of 45, x runs 5, 55, 105, 155; the next, 205, would
        // end at 250 and starts a new row. In a strip this happens only after the last thumbnail,
        // when nothing more is placed.
        if (x + thumbnailSize > (float) insideComponent->getWidth())
        {
            x = 5.0f;
            y += thumbnailSize + 5.0f;
        }
    };

    // place gets the index in presetFiles, not the position on screen. thumbnails therefore fills
    // up in screen order and must not be indexed by a button's number.
    for (int i = 0; i < n; ++i)
        if (containsName (favourites, presetFiles[i].getFileNameWithoutExtension()))
            place (i);

    for (int i = 0; i < n; ++i)
        if (! containsName (favourites, presetFiles[i].getFileNameWithoutExtension()))
            place (i);

    if (gridMode)
    {
        scroller->setScrollBarsShown (true, false);
        // y is the row where the next thumbnail would go, so the final height reaches the foot of
        // that row plus a gap of 5.
        insideComponent->setSize (insideComponent->getWidth(), (int) (y + thumbnailSize + 5.0f));
    }
    else
    {
        scroller->setScrollBarsShown (false, true);
    }

    scroller->setScrollBarThickness (scrollBarThickness);
    scroller->setViewedComponent (insideComponent, true);
    // Lets the scroller follow drags that begin on a thumbnail; mouseUp later reads its dragMoved.
    insideComponent->addMouseListener (scroller, true);
    // With this margin a list 800 wide centres its content only when that is narrower than 740.
    placeScroller (60);
    // keepEditMode holds for one rebuild: addThumbnail has read it by now, and the next rebuild
    // starts out of edit mode unless it is set again.
    keepEditMode = false;
}

void PresetImageList::placeScroller (int margin)
{
    if (scroller == nullptr || insideComponent == nullptr || gridMode)
        return;

    // A strip narrower than the list (less the margin) sits in its middle.
    if (insideComponent->getWidth() < getWidth() - margin)
        scroller->setBounds ("(parent.width / 2) - (width / 2), 0, left + " + juce::String (insideComponent->getWidth()) + ", top + " + juce::String (scroller->getHeight()));
    else
        scroller->setBounds ("0, 0, parent.width, parent.height");
}

void PresetImageList::resized()
{
    // Only moves the scroller of a strip; thumbnails keep the size that the last rebuild computed.
    placeScroller (0);
}

PresetRenderedCacheImage* PresetImageList::findRenderedPreview (const juce::File& preset) const
{
    // The returned pointer stays valid while its entry exists, even if the vector grows, because
    // each preview is held by its own unique_ptr.
    for (const auto& preview : renderedPreviews)
        if (preview->file == preset)
            return preview.get();

    return nullptr;
}

juce::Image PresetImageList::findPicture (const juce::File& preset) const
{
    // A rendered preview wins over stored pictures, so previews survive a rebuild.
    if (auto* preview = findRenderedPreview (preset))
        return preview->image;

    const auto baseName = preset.getFileNameWithoutExtension();

    // The first side picture with the same base name is the answer, and the preset file is then
    // not read. "Warm.jpg" serves "Warm.pre".
    for (const auto& side : thumbnailFiles)
        if (side.getFileNameWithoutExtension() == baseName)
            return readSideThumbnail (side);

    return readEmbeddedThumbnail (preset);
}

void PresetImageList::addThumbnail (int index, int x, int y)
{
    if (insideComponent == nullptr || ! juce::isPositiveAndBelow (index, presetFiles.size()))
        return;

    const auto& file = presetFiles.getReference (index);
    const auto baseName = file.getFileNameWithoutExtension();
    const float size = thumbnailSize;
    const int side = (int) size;
    const auto indexName = juce::String (index);

    // Added before the thumbnail and so painted beneath it; being 6 pixels larger, it shows along
    // the right and bottom edges.
    auto* shadow = new SxImageComponent ("shadow-preset");
    shadow->setImage (getKitImage (uiImageShadowPreset), juce::RectanglePlacement::stretchToFit);
    shadow->setInterceptsMouseClicks (false, false);
    shadow->setBounds (x, y, side + 6, side + 6);
    insideComponent->addAndMakeVisible (shadow);

    auto* thumbnail = new PresetImageListButton (indexName);
    thumbnail->presetFile = file;
    thumbnail->ownerList = this;

    const auto picture = findPicture (file);

    // A preview gets the same settings here as in addRenderedPreview, so it looks the same whether
    // it arrived before or after the rebuild.
    if (findRenderedPreview (file) != nullptr)
        thumbnail->setKitImages (false, true, false, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});
    else
        thumbnail->setKitImages (false, true, true, picture, 0.9f, {}, picture, 1.0f, {}, picture, 1.0f, {});

    thumbnail->setBounds (x, y, side, side);
    thumbnail->addListener (this);
    thumbnail->setBufferedToImage (findRenderedPreview (file) == nullptr);

    if (! gridMode)
    {
        auto* label = new juce::Label ("presetLabel", baseName);
        label->setFont (juce::Font (13.0f));
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label->setMinimumHorizontalScale (1.0f);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        label->setSize (85, labelHeight);
        // Centres the caption under the thumbnail: at x = 5 with a size of 88, the middle is 49.
        label->setCentrePosition ((int) ((float) x + size / 2.0f), (int) ((float) y + size + (float) labelHeight / 2.0f));
        label->setBorderSize (captionInsets (label->getBottom(), insideComponent->getHeight()));
        insideComponent->addAndMakeVisible (label);
        thumbnail->nameLabel = label;
    }

    insideComponent->addAndMakeVisible (thumbnail);
    thumbnails.push_back (thumbnail);

    // Index 0 comes up once in a rebuild that has presets, so one frame is made, though favourites
    // may put that preset further along. It starts transparent, and buttonClicked moves it to the
    // clicked thumbnail.
    if (index == 0)
    {
        selectionFrame = new WhiteTurquoiseThickBorderComponent ("borderImageComp");
        selectionFrame->setBounds (x, y, side, side);
        selectionFrame->setInterceptsMouseClicks (false, false);
        selectionFrame->setAlpha (0.0f);

        if (frameInsideContent)
            insideComponent->addAndMakeVisible (selectionFrame);
        else
            addAndMakeVisible (selectionFrame);
    }

    auto* deleteButton = new PresetPlainImageButton (indexName);
    setSmallButtonImage (deleteButton, getKitImage (uiImageButnClose));
    deleteButton->setBounds ((int) ((float) x + 0.05f * size), y + 2, 29, 29);
    deleteButton->setTooltip ("Permanently deletes this preset");
    // This alpha is what isEditModeShowing reads, so with keepEditMode the rebuilt list counts as
    // being in edit mode from the start.
    deleteButton->setAlpha (keepEditMode ? 1.0f : 0.0f);
    deleteButton->setVisible (keepEditMode);
    deleteButton->setInterceptsMouseClicks (keepEditMode, keepEditMode);
    deleteButton->addListener (this);
    // addChildComponent leaves the visibility set above as it is; addAndMakeVisible would show the
    // button outside edit mode.
    insideComponent->addChildComponent (deleteButton);
    deleteButtons.add (deleteButton);

    const bool favourite = containsName (favourites, baseName);
    auto* favouriteButton = new PresetPlainImageButton (indexName);
    setSmallButtonImage (favouriteButton, getKitImage (favourite ? uiImageButnFavoriteActive : uiImageButnFavorite));
    favouriteButton->setBounds ((int) ((float) x + 0.65f * size), y + 5, 23, 23);
    favouriteButton->setTooltip ("Moves this preset to the beginning");
    // Outside edit mode only favourites show a star; in edit mode every preset does, unless
    // deleteMode limits the mode to deleting. Clicks are accepted in edit mode alone.
    const bool starShown = ! deleteMode && (keepEditMode || favourite);
    favouriteButton->setAlpha (starShown ? 1.0f : 0.0f);
    favouriteButton->setVisible (starShown);
    favouriteButton->setInterceptsMouseClicks (keepEditMode && ! deleteMode, keepEditMode && ! deleteMode);
    // toggleEditMode reads this property to decide which stars stay when edit mode ends.
    favouriteButton->getProperties().set ("favourite", favourite);
    favouriteButton->addListener (this);
    insideComponent->addChildComponent (favouriteButton);
    favouriteButtons.add (favouriteButton);

    if (isLayerPreset (file))
    {
        auto* badge = new SxImageComponent (indexName);
        badge->setImage (getKitImage (uiImageIconMtabAppendPresetActive), juce::RectanglePlacement::stretchToFit);
        badge->setBounds ((int) ((float) x + 0.05f * size + 2.0f), y + 5, 23, 23);
        // The badge sits in the same corner as the delete button, so exactly one of the two is
        // shown.
        badge->setAlpha (keepEditMode ? 0.0f : 1.0f);
        badge->setVisible (! keepEditMode);
        badge->setInterceptsMouseClicks (false, false);
        badge->setTooltip ("A layer preset: adds its layers to the stack");
        insideComponent->addChildComponent (badge);
        layerBadges.add (badge);
    }
}

bool PresetImageList::isLayerPreset (const juce::File& file) const
{
    // The second test finds ".pre" files that came from the layer folder. That list is filled in
    // stack mode only, so otherwise the extension alone decides.
    return file.hasFileExtension (".prel") || layerPresetFiles.contains (file);
}

//==============================================================================
void PresetImageList::fadeInSmall (juce::Component* c)
{
    if (c == nullptr)
        return;

    animator.fadeIn (c, fadeMs);

    // The animator starts from alpha 0; the state it heads for is read at once.
    c->setAlpha (juce::jmax (c->getAlpha(), 0.01f));
}

void PresetImageList::fadeOutSmall (juce::Component* c)
{
    if (c == nullptr)
        return;

    animator.fadeOut (c, fadeMs); // the picture fades through a snapshot
    // Set after the fade has begun, and at once, so isEditModeShowing turns false while the fade
    // is still to be seen.
    c->setAlpha (0.0f);
    c->setVisible (false);
}

void PresetImageList::enterModal()
{
    // The flag is set even without application access; the destructor uses it to know that
    // leaveModal is still due.
    modal = true;

    if (auto* app = getAppComponentAccess())
        app->enterModalComponent (this, 0);
}

void PresetImageList::leaveModal()
{
    modal = false;

    if (auto* app = getAppComponentAccess())
        app->exitModalComponent (this);
}

bool PresetImageList::isEditModeShowing() const
{
    // A list without thumbnails is never in edit mode, as it has no delete button to test.
    return ! deleteButtons.isEmpty() && deleteButtons.getFirst()->getAlpha() > 0.0f;
}

void PresetImageList::toggleEditMode()
{
    if (deleteButtons.isEmpty())
        return;

    // The press that toggles the mode must not also open a preset: buttonClicked ignores clicks
    // while this is set, and the next mouseDown or mouseUp clears it.
    suppressClick = true;

    if (deleteButtons.getFirst()->getAlpha() <= 0.0f)
    {
        enterModal();

        for (auto* b : deleteButtons)
        {
            fadeInSmall (b);
            b->setInterceptsMouseClicks (true, true);
        }

        for (auto* badge : layerBadges)
            fadeOutSmall (badge);

        if (! deleteMode)
        {
            for (auto* b : favouriteButtons)
            {
                fadeInSmall (b);
                b->setInterceptsMouseClicks (true, true);
            }
        }

        return;
    }

    leaveModal();

    for (auto* b : deleteButtons)
    {
        fadeOutSmall (b);
        b->setInterceptsMouseClicks (false, false);
    }

    for (auto* badge : layerBadges)
        fadeInSmall (badge);

    for (auto* b : favouriteButtons)
    {
        b->setInterceptsMouseClicks (false, false);

        // Stars of favourites stay visible outside edit mode; they only stop taking clicks.
        if (! (bool) b->getProperties()["favourite"])
            fadeOutSmall (b);
    }

    deleteMode = false;
    // The rebuild waits for a timer because buttonClicked goes on using its thumbnail after this
    // call, and a rebuild here would delete it. timerCallback rebuilds only when a star was
    // changed.
    startTimer (rebuildTimer, rebuildMs);
}

bool PresetImageList::isSelectionFrameShowing() const
{
    return selectionFrame != nullptr && selectionFrame->getAlpha() > 0.0f;
}

void PresetImageList::fadeOutSelectionFrame()
{
    if (selectionFrame == nullptr)
        return;

    // Fades the frame itself in place, so isSelectionFrameShowing stays true until its alpha
    // reaches 0.
    animator.animateComponent (selectionFrame, selectionFrame->getBounds(), 0.0f, fadeMs, false, 1.0, 1.0);
}

void PresetImageList::clearRenderedPreviews()
{
    // Only the stored previews go; thumbnails already on screen are not given new pictures here.
    renderedPreviews.clear();
    fadeOutSelectionFrame();
}

void PresetImageList::saveFavourites()
{
    if (auto* app = getAppComponentAccess())
    {
        if (auto* settings = app->getUserSettings())
        {
            // setValue changes the settings object and saveUserSettings follows it. Without
            // application access the favourites live only as long as this list.
            settings->setValue (favouritesKey, makeFavouriteText (favourites));
            app->saveUserSettings();
        }
    }
}

void PresetImageList::addRenderedPreview (const juce::File& presetFile, const SxImageRgbaBytes* image)
{
    if (image == nullptr)
        return;

    juce::Image picture;
    image->toJuceImage (picture);

    // Replacing an existing entry keeps at most one preview per file. It is stored even if no
    // thumbnail shows the file, and a later rebuild then picks it up through findPicture.
    if (auto* preview = findRenderedPreview (presetFile))
        preview->image = picture;
    else
        renderedPreviews.push_back (std::make_unique<PresetRenderedCacheImage> (picture, presetFile));

    for (auto* thumbnail : thumbnails)
    {
        if (thumbnail->presetFile != presetFile)
            continue;

        // Matches what addThumbnail does for previews: buffering is on only for stored pictures.
        thumbnail->setBufferedToImage (false);
        thumbnail->setKitImages (false, true, false, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});
        thumbnail->repaint();
    }
}

//==============================================================================
void PresetImageList::mouseDown (const juce::MouseEvent&)
{
    // Every press starts with a clean state; a flag left by an earlier gesture would swallow this
    // click.
    suppressClick = false;
    mouseHeld = true;
    due.start (longPressTimer, longPressMs);
}

void PresetImageList::mouseDrag (const juce::MouseEvent& e)
{
    // A movement of 8 pixels still counts as a click; from 9 on the press is a drag, which neither
    // opens a preset nor becomes a long press.
    if (e.getDistanceFromDragStart() > 8)
    {
        suppressClick = true;
        mouseHeld = false;
    }
}

void PresetImageList::mouseUp (const juce::MouseEvent&)
{
    // Set by toggleFavourite, since the release after a click on a star would otherwise reach the
    // code below and end edit mode. mouseHeld is left as it is, so the long-press timer has to be
    // stopped here.
    if (ignoreNextMouseUp)
    {
        stopTimer (longPressTimer);
        ignoreNextMouseUp = false;
        return;
    }

    mouseHeld = false;

    // The release belongs to a drag, a long press or a toggle that has already been handled.
    if (suppressClick)
    {
        suppressClick = false;
        return;
    }

    const bool dragScrolling = scroller != nullptr && scroller->dragMoved;

    // A plain release during edit mode ends it, but scrolling the strip does not.
    if (documentShowsImage() && isEditModeShowing() && ! dragScrolling)
        toggleEditMode();
}

void PresetImageList::inputCompletedWhenModal()
{
    if (isEditModeShowing())
        toggleEditMode();
}

void PresetImageList::timerCallback (int timerId)
{
    // JUCE timers repeat, so each is stopped on its first call. This must come before
    // restartIfEarly, or a timer restarted there would be stopped again.
    stopTimer (timerId);

    if (due.restartIfEarly (timerId))
        return;

    if (timerId == longPressTimer)
    {
        // mouseHeld is false after a release or a drag, so a timer that is still running then does
        // nothing.
        if (isPhotoOpen() && mouseHeld)
        {
            // Set here too because toggleEditMode returns before setting it when the list has no
            // thumbnails.
            suppressClick = true;
            mouseHeld = false;
            toggleEditMode();
        }
    }
    else if (timerId == rebuildTimer)
    {
        if (rebuildAfterEditMode)
        {
            // Cleared first, so that one change of favourites causes one rebuild.
            rebuildAfterEditMode = false;
            rebuild();
        }
    }
}

void PresetImageList::buttonClicked (juce::Button* button)
{
    if (suppressClick || button == nullptr)
        return;

    const int index = button->getName().getIntValue();

    if (! juce::isPositiveAndBelow (index, presetFiles.size()))
        return;

    // Delete button, star and thumbnail of a preset share the same index as name; only the list
    // that holds the pointer tells them apart.
    if (deleteButtons.contains (button))
    {
        deletePreset (index);
        return;
    }

    if (favouriteButtons.contains (button))
    {
        toggleFavourite (button, index);
        return;
    }

    auto* thumbnail = dynamic_cast<PresetImageListButton*> (button);

    if (thumbnail == nullptr)
        return;

    const juce::Component::SafePointer<PresetImageList> self (this);

    if (isEditModeShowing())
        toggleEditMode();

    if (selectionFrame != nullptr)
    {
        // Stops an earlier fade where it is, so that it cannot go on changing the frame while the
        // new one runs from 0 to 1.
        animator.cancelAnimation (selectionFrame, false);
        selectionFrame->setTopLeftPosition (thumbnail->getPosition());
        // Thumbnails added after the frame lie above it until this call; false keeps the keyboard
        // focus where it is.
        selectionFrame->toFront (false);
        selectionFrame->setAlpha (0.0f);
        animator.animateComponent (selectionFrame, selectionFrame->getBounds(), 1.0f, fadeMs, false, 1.0, 1.0);
    }

    if (callback != nullptr && self != nullptr)
        callback->presetClicked (thumbnail->presetFile);
}

void PresetImageList::deletePreset (int index)
{
    if (! isPhotoOpen())
        return;

    // A copy, because rebuild below replaces presetFiles while the name and file are still needed.
    const auto file = presetFiles[index];

    // If the file cannot be deleted, the list, the favourites and the previews stay as they were.
    if (! file.deleteFile())
        return;

    const auto baseName = file.getFileNameWithoutExtension();
    favourites.erase (std::remove (favourites.begin(), favourites.end(), baseName), favourites.end());

    renderedPreviews.erase (std::remove_if (renderedPreviews.begin(), renderedPreviews.end(), [&file] (const auto& p)
                                            { return p->file == file; }),
                            renderedPreviews.end());

    const juce::Component::SafePointer<PresetImageList> self (this);

    if (callback != nullptr)
        callback->presetDeleted (file);

    // The pointer turns null if the callback destroyed this list; no member may be touched after
    // that.
    if (self == nullptr)
        return;

    for (const auto& side : thumbnailFiles)
        if (side.getFileNameWithoutExtension() == baseName)
            side.deleteFile();

    // Makes the new delete buttons visible from the start, so several presets can be deleted in a
    // row.
    keepEditMode = true;
    // The long-press timer of this press may still be running; with mouseHeld false it cannot
    // toggle edit mode off.
    mouseHeld = false;
    rebuild();

    // After the last preset is gone there is no delete button, and toggleEditMode returns at once
    // for such a list, so the modal state has to be left here.
    if (thumbnails.empty())
    {
        keepEditMode = false;
        leaveModal();
    }
}

void PresetImageList::toggleFavourite (juce::Button* button, int index)
{
    if (! isPhotoOpen() || ! isEditModeShowing())
        return;

    // Favourites are kept by base name, so files that differ only in extension are starred
    // together.
    const auto baseName = presetFiles[index].getFileNameWithoutExtension();
    const bool nowFavourite = ! containsName (favourites, baseName);

    if (nowFavourite)
        favourites.push_back (baseName);
    else
        favourites.erase (std::remove (favourites.begin(), favourites.end(), baseName), favourites.end());

    setSmallButtonImage (button, getKitImage (nowFavourite ? uiImageButnFavoriteActive : uiImageButnFavorite));
    button->getProperties().set ("favourite", nowFavourite);
    // The thumbnails keep their places for now; the new order appears when edit mode ends and the
    // rebuild timer fires.
    rebuildAfterEditMode = true;
    ignoreNextMouseUp = true;
    saveFavourites();

    if (deleteButtons.isEmpty())
        leaveModal();
}
