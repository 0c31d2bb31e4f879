// The fixed file-type lists of the program's file dialogs, and how JUCE's own chooser
// takes them.

#include "guilib/FileChooserFilters.h"
#include "tests/guilib/GuiTestWindow.h"

#include <gtest/gtest.h>

namespace
{
// Neither list holds a word that the single-entry cases below use, so both give the image entries.
// The entries' patterns are not copied from here: "*.JPEG" is expected in a result though no list
// names it.
const juce::String openPatterns ("*.jpg;*.jpeg;*.png;*.tiff;*.tif");
const juce::String savePatterns ("*.jpg;*.jpeg;*.png;*.tif");

juce::StringArray labelsOf (const juce::FileChooser::FilterList& list)
{
    juce::StringArray labels;

    for (auto& e : list.entries)
        labels.add (e.label);

    return labels;
}

// The index is used unchecked, so the list must have entries and a selection within them; a
// negative index would turn into a huge one in the cast.
juce::String selectedLabel (const juce::FileChooser::FilterList& list)
{
    return list.entries[(size_t) list.selectedIndex].label;
}

// The browser inside the chooser dialog that JUCE shows on the desktop, if any.
juce::FileBrowserComponent* findOpenFileBrowser()
{
    auto& desktop = juce::Desktop::getInstance();

    // The dialog is a top-level component of its own, while the browser sits somewhere below it,
    // so each dialog's whole tree is searched. Null means that no dialog is up yet, which lets a
    // caller poll.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
        {
            std::vector<juce::Component*> all;
            box->getAllDescendants (all);

            for (auto* c : all)
                if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (c))
                    return browser;
        }
    }

    return nullptr;
}

// Only builds a path: the file need not exist, as the tests use nothing but its name.
juce::File inHome (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
}
} // namespace

TEST (FileChooserFilterLists, OpenDialogsShowTheFourImageEntriesWithAllSelected)
{
    const auto list = makeFileChooserFilterList (false, openPatterns, {});

    EXPECT_EQ (labelsOf (list), juce::StringArray ("All", "JPG", "PNG", "TIFF"));
    EXPECT_EQ (list.entries[0].patterns, "*.jpg;*.JPG;*.JPEG;*.jpeg;*.png;*.PNG;*.tiff;*.tif;*.TIFF");
    // "All" takes index 0, which puts TIFF at 3; its patterns are also the tail of the "All"
    // entry's.
    EXPECT_EQ (list.entries[3].patterns, "*.tiff;*.tif;*.TIFF");
    EXPECT_EQ (list.selectedIndex, 0);
    EXPECT_EQ (list.defaultExtension, "png");

    // the starting file plays no part in an open dialog
    EXPECT_EQ (makeFileChooserFilterList (false, openPatterns, inHome ("scan.tif")).selectedIndex, 0);
}

TEST (FileChooserFilterLists, SaveDialogsPreselectTheEntryOfTheStartingFilesExtension)
{
    // Save lists have no "All" entry, so JPG is at 0, PNG at 1 and TIFF at 2. The extension
    // matches in either case, and an unknown or absent one falls back to PNG.
    const struct
    {
        const char* fileName;
        const char* selected;
    } cases[] = {
        { "photo.JPG", "JPG" },
        { "photo.jpeg", "JPG" },
        { "picture.png", "PNG" },
        { "scan.tif", "TIFF" },
        { "scan.TIFF", "TIFF" },
        { "picture.gif", "PNG" },
        { "noextension", "PNG" },
    };

    for (const auto& c : cases)
    {
        const auto list = makeFileChooserFilterList (true, savePatterns, inHome (c.fileName));
        EXPECT_EQ (labelsOf (list), juce::StringArray ("JPG", "PNG", "TIFF"));
        EXPECT_EQ (selectedLabel (list), c.selected) << c.fileName;
        EXPECT_EQ (list.defaultExtension, "png") << c.fileName;
    }

    EXPECT_EQ (selectedLabel (makeFileChooserFilterList (true, savePatterns, {})), "PNG");
}

TEST (FileChooserFilterLists, WordsInTheWildcardGiveASingleEntryFirstWordWinning)
{
    // A save dialog takes its default extension from a lone pattern: "*.ohp" gives "ohp", but
    // "*.opl;*.ohp" holds two patterns and stays at "png", as open dialogs do.
    const struct
    {
        bool save;
        const char* wildcard;
        const char* label;
        const char* pattern;
        const char* defaultExtension;
    } cases[] = {
        { true, "*.ohp", "Project", "*.ohp", "ohp" },
        { false, "*.ohp", "Project", "*.ohp", "png" },
        { false, "*.orp", "Project", "*.orp", "png" },
        { true, "*.opl", "Color Palette", "*.opl", "opl" },
        { true, "*.opl;*.ohp", "Project", "*.ohp", "png" }, // "ohp" is tested before "opl"
        { false, "*.oipp", "Project", "*.oipp", "png" },
        { true, "*.binproj", "Bin Project", "*.binproj", "binproj" },
        { false, "*.*", "Anything", "*.*", "png" },
        { true, "*.*", "Anything", "*.*", "png" }, // only asterisks and points: no extension of its own
    };

    for (const auto& c : cases)
    {
        const auto list = makeFileChooserFilterList (c.save, c.wildcard, inHome ("x.jpg"));
        // Stops the test here, because the checks below read entry 0.
        ASSERT_EQ (list.entries.size(), 1u) << c.wildcard;
        EXPECT_EQ (list.entries[0].label, c.label) << c.wildcard;
        EXPECT_EQ (list.entries[0].patterns, c.pattern) << c.wildcard;
        EXPECT_EQ (list.selectedIndex, 0) << c.wildcard;
        EXPECT_EQ (list.defaultExtension, c.defaultExtension) << c.wildcard;
    }

    // case-sensitive words; the library's one-pattern rule still names the extension
    const auto upper = makeFileChooserFilterList (true, "*.OHP", {});
    EXPECT_EQ (labelsOf (upper), juce::StringArray ("JPG", "PNG", "TIFF"));
    EXPECT_EQ (upper.defaultExtension, "OHP");
    // Quotes, spaces and the empty part after the comma are dropped, leaving one pattern. "readme"
    // is also a single pattern but has no point, so the result is empty rather than "png".
    EXPECT_EQ (makeFileChooserFilterList (true, " \"*.psd\" , ", {}).defaultExtension, "psd");
    EXPECT_EQ (makeFileChooserFilterList (true, "readme", {}).defaultExtension, "");
}

TEST (FileChooserFilterLists, JuceOwnSaveChooserShowsThePreselectedTypeAndSuggestsTheDefaultExtension)
{
    const auto folder = juce::File::createTempFile ("chooser");
    ASSERT_TRUE (folder.createDirectory());

    // The last argument turns the native dialog off, so JUCE builds its own, which
    // findOpenFileBrowser() can find. "photo" has no extension, so PNG is preselected.
    auto chooser = std::make_unique<juce::FileChooser> ("Save Image Location", folder.getChildFile ("photo"), savePatterns, false);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                          [] (const juce::FileChooser&) {});

    juce::FileBrowserComponent* browser = nullptr;
    // The launch returns at once and the dialog needs the message loop to appear. The condition
    // stores what it finds, so browser stays null if time runs out.
    pumpUntil ([&]
               { return (browser = findOpenFileBrowser()) != nullptr; });

    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getSelectedFile (0).getFileName(), "photo.png");
    EXPECT_TRUE (browser->isFileSuitable (folder.getChildFile ("a.PNG")));
    // Refused although savePatterns contains "*.jpg": only the selected entry's patterns filter
    // the files.
    EXPECT_FALSE (browser->isFileSuitable (folder.getChildFile ("a.jpg")));

    // Closes the dialog, and the browser goes with it, so the pointer must not be used from here
    // on. Messages still pending run before the folder is deleted.
    chooser.reset();
    pumpMessages();
    folder.deleteRecursively();
}
