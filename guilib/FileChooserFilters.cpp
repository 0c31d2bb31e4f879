#include "guilib/FileChooserFilters.h"

namespace
{
const juce::FileChooser::FilterEntry allImages { "All", "*.jpg;*.JPG;*.JPEG;*.jpeg;*.png;*.PNG;*.tiff;*.tif;*.TIFF" };
const juce::FileChooser::FilterEntry jpegImages { "JPG", "*.jpg;*.JPG;*.JPEG;*.jpeg" };
const juce::FileChooser::FilterEntry pngImages { "PNG", "*.png;*.PNG" };
const juce::FileChooser::FilterEntry tiffImages { "TIFF", "*.tiff;*.tif;*.TIFF" };

struct SingleEntryList
{
    const char* word;
    juce::FileChooser::FilterEntry entry;
};

// Tested in this order: the first word found in the wildcard wins.
const SingleEntryList singleEntryLists[] = {
    { "ohp", { "Project", "*.ohp" } },
    { "orp", { "Project", "*.orp" } },
    { "opl", { "Color Palette", "*.opl" } },
    { "oipp", { "Project", "*.oipp" } },
    { "binproj", { "Bin Project", "*.binproj" } },
    { "*.*", { "Anything", "*.*" } },
};

// Index of the save list's entry for the starting file's extension.
int saveEntryForExtension (const juce::File& startingFile)
{
    const auto extension = startingFile.getFileExtension().toLowerCase();

    if (extension == ".jpg" || extension == ".jpeg")
        return 0;

    if (extension == ".tiff" || extension == ".tif")
        return 2;

    return 1;
}

// A save dialog's wildcard of exactly one real pattern names its own extension, as the
// stock dialog has it: "*.ohp" gives "ohp", a pattern without a point gives none.
juce::String defaultExtensionFor (bool isSaveDialog, const juce::String& wildcard)
{
    if (isSaveDialog)
    {
        juce::StringArray patterns;
        patterns.addTokens (wildcard, ";,", "\"'");
        patterns.trim();
        patterns.removeEmptyStrings();

        // unlike the stock rule, a quoted pattern gives its extension without the quote
        const auto pattern = patterns[0].unquoted();

        if (patterns.size() == 1 && pattern.removeCharacters ("*.").isNotEmpty())
            return pattern.fromFirstOccurrenceOf (".", false, false);
    }

    return "png";
}
} // namespace

juce::FileChooser::FilterList makeFileChooserFilterList (bool isSaveDialog,
                                                         const juce::String& wildcard,
                                                         const juce::File& startingFile)
{
    juce::FileChooser::FilterList list;
    list.defaultExtension = defaultExtensionFor (isSaveDialog, wildcard);

    for (const auto& single : singleEntryLists)
    {
        if (wildcard.contains (single.word))
        {
            list.entries = { single.entry };
            return list;
        }
    }

    if (isSaveDialog)
    {
        list.entries = { jpegImages, pngImages, tiffImages };
        list.selectedIndex = saveEntryForExtension (startingFile);
    }
    else
    {
        list.entries = { allImages, jpegImages, pngImages, tiffImages };
    }

    return list;
}
