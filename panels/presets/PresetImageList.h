#pragma once

#include "panels/presets/PresetImageListButton.h"
#include "widgets/base/SxDueTimers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <vector>

class SxImageRgbaBytes;
class SxImageComponent;
class SxScroller;
class WhiteTurquoiseThickBorderComponent;

//==============================================================================
/** How a preset list reports to its owner (the preset strip). Not deleted through this
    interface. Message thread.
*/
class PresetImageListCallback
{
public:
    /** A thumbnail was clicked: its preset file. */
    virtual void presetClicked (const juce::File&) {}

    /** A preset file was deleted through its delete button: the deleted file. */
    virtual void presetDeleted (const juce::File&) {}

protected:
    ~PresetImageListCallback() = default;
};

//==============================================================================
/** The strip of preset thumbnails of one folder (an effect's or a category's): square
    pictures with their names under them, favourites first, then the rest, each group in
    natural name order, in a horizontally scrolling viewport. A click reports the preset
    to the owner; a one-second press with a photo open (or the strip's remove button)
    enters an edit mode in which every thumbnail shows a delete button and a favourite
    star; stars move presets to the front, delete buttons delete preset files. Rendered
    previews handed in replace the stored pictures.

    The list owns the scroller, which owns the content and with it every thumbnail and
    its companions; the small-button arrays only point into that content. Edit mode is
    the state in which the first delete button is not fully transparent; the list is
    modal while it lasts. Message thread only.
*/
class PresetImageList : public juce::Component,
                        public juce::Button::Listener,
                        public juce::MultiTimer
{
public:
    /** A list named name showing the folder of that name; reads the favourites from the
        settings ("presetFavString"). gridMode wraps the thumbnails into rows.
    */
    PresetImageList (const juce::String& name, bool gridMode);

    /** Deletes the children (the whole build) and every rendered preview. */
    ~PresetImageList() override;

    //==============================================================================
    // Listings (virtual so a category list can change where they look)
    /** Files matching "*.pre*" in getEffectPresetFolder (subPath), hidden ones included;
        empty when the folder does not exist.
    */
    virtual juce::Array<juce::File> listEffectPresetFiles (const juce::String& subPath);

    /** Files matching "*.jpg" in the same folder. */
    virtual juce::Array<juce::File> listEffectThumbnailFiles (const juce::String& subPath);

    /** Files matching "*.pre" in getLayerPresetFolder (subPath). */
    virtual juce::Array<juce::File> listLayerPresetFiles (const juce::String& subPath);

    /** Files matching "*.jpg" in the layer-preset folder. */
    virtual juce::Array<juce::File> listLayerThumbnailFiles (const juce::String& subPath);

    /** The effect presets and, in layer-stack mode, the layer presets, sorted. */
    virtual juce::Array<juce::File> listPresetFiles();

    /** Keeps a rendered preview of the preset file (a copy of the image, which stays the
        caller's) and shows it on every thumbnail of that file, stretched, at full
        opacity. Nothing for a null image.
    */
    virtual void addRenderedPreview (const juce::File& presetFile, const SxImageRgbaBytes* image);

    /** Enters edit mode (the list becomes modal; delete buttons, and without deleteMode
        the stars, fade in and take clicks; layer badges fade out) or leaves it (the
        reverse; stars stay on favourites; a pending favourite change reloads the list
        350 ms later). Nothing without thumbnails.
    */
    virtual void toggleEditMode();

    /** Reads the folders again and builds every thumbnail anew. A missing folder gives an
        empty viewport.
    */
    virtual void rebuild();

    /** Builds the thumbnail of presetFiles[fileIndex] with its shadow, name, delete and
        favourite buttons and layer badge at (x, y) of the content.
    */
    virtual void addThumbnail (int fileIndex, int x, int y);

    /** The folder the list shows: the product folder's "EffectPresets", then folderName in
        single-effect mode, then subPath when it is not empty.
    */
    virtual juce::File getEffectPresetFolder (const juce::String& subPath);

    /** The product folder's "Layer_Presets", then subPath when it is not empty. */
    virtual juce::File getLayerPresetFolder (const juce::String& subPath);

    //==============================================================================
    /** Deletes every rendered preview and fades the selection frame out (a new photo). */
    void clearRenderedPreviews();

    bool isEditModeShowing() const;
    bool isSelectionFrameShowing() const;
    void fadeOutSelectionFrame();

    /** A ".prel" file or one of the listed layer presets. */
    bool isLayerPreset (const juce::File& file) const;

    /** Writes "presetFavString" and saves the settings file at once. */
    void saveFavourites();

    /** The list's preset files in layout order (favourites first); the thumbnails follow it. */
    juce::Array<juce::File> getLayoutOrder() const;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    /** A click outside the list while it is modal: leaves edit mode. */
    void inputCompletedWhenModal() override;

    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerId) override;

    //==============================================================================
    juce::String folderName;
    bool gridMode;
    int columns = 1;
    float thumbnailSize = 100.0f;
    int labelHeight = 10;

    SxScroller* scroller = nullptr; // a child
    juce::Component* insideComponent = nullptr; // viewed and owned by scroller
    WhiteTurquoiseThickBorderComponent* selectionFrame = nullptr; // in insideComponent

    std::vector<PresetImageListButton*> thumbnails;
    juce::Array<juce::Button*> deleteButtons, favouriteButtons;
    juce::Array<juce::Component*> layerBadges;
    std::vector<juce::String> favourites;
    juce::Array<juce::File> presetFiles, thumbnailFiles, layerPresetFiles, layerThumbnailFiles;
    std::vector<std::unique_ptr<PresetRenderedCacheImage>> renderedPreviews;

    PresetImageListCallback* callback = nullptr;
    juce::ComponentAnimator animator;

    bool keepEditMode = false;
    bool deleteMode = false;
    bool rebuildAfterEditMode = false;
    bool ignoreNextMouseUp = false;
    bool suppressClick = false;
    bool mouseHeld = false;
    bool showsHoverPanels = true;
    bool frameInsideContent = true;

    static constexpr int longPressTimer = 100;
    static constexpr int longPressMs = 1000;
    static constexpr int rebuildTimer = 200;
    static constexpr int rebuildMs = 350;
    static constexpr int fadeMs = 300;

private:
    SxDueTimers due { *this }; // a press becomes long only after its whole second

    /** Whether a photo is open (the layers' host has a source image). */
    static bool isPhotoOpen();

    /** Whether the picture view shows an image. */
    static bool documentShowsImage();

    juce::Image findPicture (const juce::File& preset) const;
    PresetRenderedCacheImage* findRenderedPreview (const juce::File& preset) const;
    void placeScroller (int margin);
    void fadeInSmall (juce::Component* c);
    void fadeOutSmall (juce::Component* c);
    void deletePreset (int index);
    void toggleFavourite (juce::Button* button, int index);
    void enterModal();
    void leaveModal();

    bool built = false;
    bool modal = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageList)
};
