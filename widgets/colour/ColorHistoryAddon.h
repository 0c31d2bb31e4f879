#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <vector>

class SxPropertySet;

//==============================================================================
/** Told when the colour history changes. Objects are never deleted through it by the
    store; the virtual destructor lets owners keep them in any form.
*/
class ColorHistoryChangedCallback
{
public:
    virtual ~ColorHistoryChangedCallback() = default;

    /** The list changed: colours is a copy of it, userEdit is true after an add, remove or
        clear and false when the list was replaced from a property set. The default does
        nothing. Message thread.
    */
    virtual void colorHistoryChanged (std::vector<uint32_t> /*colours*/, bool /*userEdit*/) {}
};

//==============================================================================
/**
    The recently used colours that the kit's colour pickers offer as buttons: one store per
    application (a base of the application component).

    Colours are packed in the kit's form (alpha in the lowest byte, then red, green, blue);
    a zero value marks an empty place. The list is written to its own small settings file
    ("Color History.plist" in the product folder) after every change, so nothing needs
    saving at exit, and is copied into and out of project and palette property sets.

    Message thread only.
*/
class ColorHistoryAddon
{
public:
    /** Capacity 27, name "Color History", no listener, an empty list. */
    ColorHistoryAddon() = default;

    /** Replaces the one listener (null: none); the last caller wins. Not owned. */
    void setChangedCallback (ColorHistoryChangedCallback* callback) noexcept { listener = callback; }

    /** Empties the list and reads exactly capacity entries from the settings file; missing
        values (or a missing, unreadable file) read as 0. No notification, no save.
    */
    void loadFromSettings();

    /** Writes every entry into the settings file and saves it at once. A failed save is
        ignored (the next change tries again).
    */
    void saveToSettings();

    /** Puts a colour that is not yet listed at the front, drops entries from the end down
        to the capacity, saves and notifies (userEdit true). A listed colour changes nothing.
    */
    void addColor (uint32_t colour);

    /** Removes every entry equal to the colour, appending a zero for each so the length
        stays the same, then saves and notifies (userEdit true). The entry that moves into a
        removed place is not looked at in the same scan. An unlisted colour changes nothing.
    */
    void removeColor (uint32_t colour);

    /** Replaces the list and saves; no notification. */
    void setColors (const std::vector<uint32_t>& newColours);

    /** Replaces the list with capacity zero colours, notifies (userEdit true) and saves. */
    void clearColors();

    /** Replaces the list with the entries of a project or palette set ("totalColors", then
        "ColorRed" + i, "ColorGreen" + i, "ColorBlue" + i, "ColorAlpha" + i). Without
        "totalColors" capacity entries are read; a negative count reads none and counts
        above maxPropertySetColours are cut there (the set comes from outside files).
        Missing values read 0, channel values are clamped to 0..255. Notifies (userEdit
        false), then saves.
    */
    void loadFromPropertySet (const SxPropertySet& set);

    /** Writes "totalColors" and the four channel values of every entry into the set. */
    void saveToPropertySet (SxPropertySet& set) const;

    /** The settings file the store reads and writes (in the product folder). */
    juce::File getSettingsFile() const;

    /** Packs four channel values in the kit's form, each clamped to 0..255 first. */
    static uint32_t packColour (int alpha, int red, int green, int blue) noexcept;

    //==============================================================================
    int capacity = 27;
    juce::String name { "Color History" };
    ColorHistoryChangedCallback* listener = nullptr;

    /** Newest first; read directly by the colour widgets. */
    std::vector<uint32_t> colors;

    /** The most entries a property set may bring in. */
    static constexpr int maxPropertySetColours = 1024;

private:
    juce::PropertiesFile::Options settingsOptions() const;
    void notify (bool userEdit);
};
