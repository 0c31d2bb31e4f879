#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SxImageRgbaBytes;
class SxPropertySet;

//==============================================================================
/** Told which saved palette the user chose in the palette list. */
class SxColorPaletteListCallback
{
public:
    virtual ~SxColorPaletteListCallback() = default;

    /** The palette's name and its colours (packed: alpha in the lowest byte, then red,
        green, blue). The default does nothing. Message thread.
    */
    virtual void paletteChosen (const juce::String& /*name*/, std::vector<uint32_t> /*colours*/) {}
};

/** The program's own colour selector as the full colour panel uses it: a component that
    broadcasts a change message (asynchronously) when its colour changes. The selector
    lives in a later library and is made through the palette services. Message thread.
*/
class SxColourSelectorAccess : public juce::Component,
                               public juce::ChangeBroadcaster
{
public:
    /** The colour (opaque unless the selector shows an alpha channel). */
    virtual juce::Colour getCurrentColour() const = 0;

    /** Stores a colour that differs from the current one and, with notify (or while
        alwaysNotify is set), broadcasts; an equal colour changes nothing.
    */
    virtual void setCurrentColour (juce::Colour colour, bool notify) = 0;

    /** Broadcast on every update, whatever asked for it. */
    bool alwaysNotify = false;
};

/** What the colour widgets use of the palette list, the swatch painter and the colour
    selector, which live in later libraries; the application installs the one
    implementation at start-up.
*/
class SxColourPaletteServices
{
public:
    virtual ~SxColourPaletteServices() = default;

    /** Opens the list of saved palettes; a chosen one goes to the requester (which must
        outlive the open list or be a component, which is then watched). Message thread.
    */
    virtual void showColorPaletteList (SxColorPaletteListCallback& requester) = 0;

    /** Paints the colours as a grid of swatches over the whole image. Any thread. */
    virtual void drawColourSwatchGrid (SxImageRgbaBytes& image, const std::vector<uint32_t>& colours) = 0;

    /** A new colour selector with the selector's option bits (alpha channel 1, colour at
        the top 2, sliders 4, colour space 8) and gaps, not yet shown. Message thread.
    */
    virtual std::unique_ptr<SxColourSelectorAccess> createColourSelector (int sectionsToShow, int edgeGap, int gapAroundColourSpace) = 0;
};

/** The installed services, or null before the application installs them. */
SxColourPaletteServices* getColourPaletteServices() noexcept;
void setColourPaletteServices (SxColourPaletteServices* services) noexcept;

//==============================================================================
/** The folder of saved palettes: "ColorPalettes" in the product folder. Not created. */
juce::File getColourPaletteFolder();

/** The two files of a palette. */
struct SxPaletteFiles
{
    juce::File palette; ///< name.opl
    juce::File swatch; ///< name.jpg, beside it
};

/** Where a palette of the user's name goes: the name made a legal file name directly in
    the palette folder, its extension (if any) replaced by ".opl", and the swatch with the
    same base name and ".jpg". Nothing for a blank name, a name with a folder separator,
    "." or "..", or one that would otherwise leave the folder. Any thread.
*/
std::optional<SxPaletteFiles> resolvePaletteFiles (const juce::String& name);

/** Writes the swatch (a 200 x 200 JPEG at quality 0.8 of the colours' grid) and the
    palette file (the set's plist XML, UTF-8, no DTD, lines wrapped at 60), each through
    the atomic writer, creating the folder when missing. An existing pair is replaced
    only when its new contents are complete. Returns false when either could not be
    written. Message thread (the swatch painter is reached through the services).
*/
bool writeColourPalette (const SxPaletteFiles& files, const SxPropertySet& palette, const std::vector<uint32_t>& colours);

/** The save road of the colour widgets: resolves the name (a refused name does nothing),
    asks "Replace Palette?" (OK / Cancel, attached to the component) when the palette
    exists, and writes it; onSaved runs after a successful write, on the message thread.
    The values are taken now: later changes do not reach the file. Message thread.
*/
void saveColourPaletteAsking (const juce::String& name, const SxPropertySet& palette, const std::vector<uint32_t>& colours, juce::Component* associated, std::function<void()> onSaved);
