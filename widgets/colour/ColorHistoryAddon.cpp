/*
 * Keeps a list of packed colours in memory and mirrors it to a settings file and to property sets,
 * one integer per channel. Edits change the list first, then save and tell the listener, except
 * that setColors tells nobody. Both load methods rebuild the list through packColour, and both
 * save methods split it with channelOf, so the two must agree on the byte order. The settings file
 * is opened afresh for each load or save, from the options that settingsOptions builds.
 */
#include "widgets/colour/ColorHistoryAddon.h"

#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySet.h"

#include <algorithm>

namespace
{
// The shift picks the channel: 0 alpha, 8 red, 16 green, 24 blue. For 0xFACE87FF a shift of 16
// leaves 0xFACE, and the mask keeps 0xCE, which is 206.
int channelOf (uint32_t packed, int shift) noexcept
{
    return (int) ((packed >> shift) & 0xffu);
}

juce::String indexedKey (const char* key, int index)
{
    return juce::String (key) + juce::String (index);
}
} // namespace

uint32_t ColorHistoryAddon::packColour (int alpha, int red, int green, int blue) noexcept
{
    // Values come from outside files: one out of range must not spill into its neighbour.
    const auto byte = [] (int v)
    { return (uint32_t) juce::jlimit (0, 255, v); };
    // Alpha 255, red 135, green 206 and blue 250 give 0xFACE87FF; a red of 300 is stored as 255.
    return byte (alpha) | (byte (red) << 8) | (byte (green) << 16) | (byte (blue) << 24);
}

juce::PropertiesFile::Options ColorHistoryAddon::settingsOptions() const
{
    juce::PropertiesFile::Options options;
    // The name becomes the file name, so changing it makes the store read and write another file.
    options.applicationName = name;
    options.filenameSuffix = "plist";
    // An absolute folder: on Linux JUCE would otherwise put it under the home folder.
    options.folderName = getProductFolder().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File ColorHistoryAddon::getSettingsFile() const
{
    return settingsOptions().getDefaultFile();
}

void ColorHistoryAddon::loadFromSettings()
{
    colors.clear();
    juce::PropertiesFile file (settingsOptions());

    for (int i = 0; i < capacity; ++i)
        colors.push_back (packColour (file.getIntValue ("alpha" + juce::String (i)),
                                      file.getIntValue ("red" + juce::String (i)),
                                      file.getIntValue ("green" + juce::String (i)),
                                      file.getIntValue ("blue" + juce::String (i))));
}

void ColorHistoryAddon::saveToSettings()
{
    juce::PropertiesFile file (settingsOptions());

    for (size_t i = 0; i < colors.size(); ++i)
    {
        const auto index = juce::String ((int) i);
        file.setValue ("red" + index, channelOf (colors[i], 8));
        file.setValue ("green" + index, channelOf (colors[i], 16));
        file.setValue ("blue" + index, channelOf (colors[i], 24));
        file.setValue ("alpha" + index, channelOf (colors[i], 0));
    }

    (void) file.save();
}

void ColorHistoryAddon::notify (bool userEdit)
{
    if (listener != nullptr)
        listener->colorHistoryChanged (colors, userEdit);
}

void ColorHistoryAddon::addColor (uint32_t colour)
{
    if (std::find (colors.begin(), colors.end(), colour) != colors.end())
        return;

    colors.insert (colors.begin(), colour);

    // Empty places count as entries: a full list of 27 grows to 28 here and loses its last one,
    // whether that is a zero or a real colour. The jmax keeps a negative capacity from turning
    // into a huge size_t.
    if ((int) colors.size() > juce::jmax (0, capacity))
        colors.resize ((size_t) juce::jmax (0, capacity));

    saveToSettings();
    notify (true);
}

void ColorHistoryAddon::removeColor (uint32_t colour)
{
    if (std::find (colors.begin(), colors.end(), colour) == colors.end())
        return;

    for (size_t i = 0; i < colors.size(); ++i)
    {
        if (colors[i] == colour)
        {
            // The entry that moves up into place i is not looked at: the scan goes on
            // at i + 1.
            colors.erase (colors.begin() + (std::ptrdiff_t) i);
            // Refilling at the end keeps the size constant, so the loop ends after one pass per
            // original entry, even when the colour being removed is 0.
            colors.push_back (0);
        }
    }

    saveToSettings();
    notify (true);
}

void ColorHistoryAddon::setColors (const std::vector<uint32_t>& newColours)
{
    // The capacity is not applied here: a longer list stays whole until addColor next inserts a
    // colour and trims it.
    colors = newColours;
    saveToSettings();
}

void ColorHistoryAddon::clearColors()
{
    colors.assign ((size_t) juce::jmax (0, capacity), 0u);
    // The listener runs before the save, so a change it makes to the list is what gets written.
    notify (true);
    saveToSettings();
}

void ColorHistoryAddon::loadFromPropertySet (const SxPropertySet& set)
{
    colors.clear();
    // A stored count of 5000 becomes 1024 and -3 becomes 0. The result may exceed the capacity,
    // which serves here only as the default count.
    const int count = juce::jlimit (0, maxPropertySetColours, set.getIntValue ("totalColors", capacity));

    for (int i = 0; i < count; ++i)
        colors.push_back (packColour (set.getIntValue (indexedKey ("ColorAlpha", i)),
                                      set.getIntValue (indexedKey ("ColorRed", i)),
                                      set.getIntValue (indexedKey ("ColorGreen", i)),
                                      set.getIntValue (indexedKey ("ColorBlue", i))));

    notify (false);
    saveToSettings();
}

void ColorHistoryAddon::saveToPropertySet (SxPropertySet& set) const
{
    set.setValue ("totalColors", (int) colors.size());

    for (size_t i = 0; i < colors.size(); ++i)
    {
        set.setValue (indexedKey ("ColorRed", (int) i), channelOf (colors[i], 8));
        set.setValue (indexedKey ("ColorGreen", (int) i), channelOf (colors[i], 16));
        set.setValue (indexedKey ("ColorBlue", (int) i), channelOf (colors[i], 24));
        set.setValue (indexedKey ("ColorAlpha", (int) i), channelOf (colors[i], 0));
    }
}
