#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxComponent.h"
#include "widgets/colourhistory/SxColourPalettes.h"

#include <cstdint>
#include <optional>
#include <vector>

class SxPanelComponent;
class SxScroller;

//==============================================================================
/** Reads palette text (the plist XML form): "totalColors" colours (27 when missing, at
    most maxPaletteColours), each from "ColorRed", "ColorGreen", "ColorBlue" and
    "ColorAlpha" followed by its index (255 when missing, low byte kept), packed with
    alpha in the lowest byte, then red, green, blue. Text that is not such XML gives
    nothing; a count of 0 or less gives an empty list. Any thread.
*/
std::optional<std::vector<uint32_t>> parseColourPalette (const juce::String& text);

/** The most colours a palette file may list (the history keeps 27). */
constexpr int maxPaletteColours = 1024;

/** The largest palette file that is read. */
constexpr juce::int64 maxPaletteFileBytes = 1 << 20;

//==============================================================================
/** The panel "Color Palette Presets" that slides in over the effect panel and shows each
    saved palette (a ".opl" file with its ".jpg" swatch in the palette folder) as a
    thumbnail with its name. Clicking one hands its name and colours to the requester and
    slides the panel out; "Close" or a click outside slides it out without a choice. The
    close mark on a thumbnail asks "Delete Palette?"; after OK that palette's two files go
    and the list rebuilds in place 300 ms later, at the same scroll position. The panel
    deletes itself 400 ms after the slide-out starts. Create with new and call show.
    Needs the application component. Message thread only.
*/
class SxColorPaletteList : public SxComponent,
                           public juce::Button::Listener,
                           public juce::MultiTimer
{
public:
    SxColorPaletteList();
    ~SxColorPaletteList() override;

    /** The ".opl" files of the palette folder (files only, not in sub-folders), sorted by
        name so the order does not depend on the file system.
    */
    virtual juce::Array<juce::File> listPaletteFiles();

    /** Reads every listed file into palettes, paletteNames and palettePaths. */
    virtual void reloadPalettes();

    /** The file's colours; empty for a missing, oversized or unreadable file. */
    virtual std::vector<uint32_t> loadPalette (const juce::File& file);

    /** Lists the palettes, places the panel just right of the effect panel's edge (in the
        application component, over the panel's area), builds
        it, makes it modal and slides it in 100 ms later. The requester is watched when it
        is a component; otherwise it must outlive the panel.
    */
    virtual void show (SxColorPaletteListCallback& requester);

    /** Deletes the palette file palettePaths[index] (the one the thumbnail shows, even when
        the folder changed since the list was read) and its swatch, then rebuilds the list
        300 ms later. An index out of range deletes nothing but still rebuilds.
    */
    virtual void deletePalette (int index);

    /** Rebuilds the thumbnails from a fresh reading of the folder, keeping the scroll
        position. Nothing before show.
    */
    virtual void rebuild();

    /** Lays out the thumbnails of the palettes that have a swatch. */
    virtual void buildList();

    void inputCompletedWhenModal() override;
    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerId) override;

    std::vector<std::vector<uint32_t>> palettes;
    juce::StringArray paletteNames, palettePaths;
    SxColorPaletteListCallback* requester = nullptr;
    SxPanelComponent* panel = nullptr;
    SxComponent* panelInside = nullptr;
    SxScroller* scroller = nullptr;
    int itemSize = 0;
    int savedScrollY = 0;
    std::vector<juce::Button*> items;
    std::vector<juce::Button*> deleteButtons;
    EaseComponentAnimator animator;

    static constexpr int rebuildTimer = 300;

private:
    void slideOut();
    void askToDelete (int index);

    juce::Rectangle<int> shownArea; // the effect panel's area in the application component
    juce::Component::SafePointer<juce::Component> requesterComponent;
    bool requesterIsComponent = false, slidingOut = false;
    static constexpr int slideInTimer = 50, deleteTimer = 200;
};
