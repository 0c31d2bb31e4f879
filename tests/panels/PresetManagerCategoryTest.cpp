// The category strip and its list in a test host whose framework switches are on:
// categories as segments, the "Projects" category, saving and opening projects.

#include "panels/presets/PresetManagerCategory.h"
#include "panels/presets/PresetImageListCategory.h"
#include "tests/panels/PresetTestSupport.h"

namespace
{
// Exercises the strip that lists subfolders of EffectPresets as categories, in place of one folder
// per effect. Each test lays out folders on disk, then hands a strip from categoryStrip to a
// PresetStripWindow, whose setup callback sets the application's switches and stored settings.
// Projects need a switch on both sides: setProjectsEnabled on the strip and projects on the
// application. Clicks and direct handler calls then change the strip, and the test application
// records chosen presets, overlays, and saved and opened projects for the checks.
juce::File effectPresets() { return getProductFolder().getChildFile ("EffectPresets"); }

// Clears the whole EffectPresets tree before and after a test. Every folder left in it would
// appear as another category and shift the segment indices that the tests use. Declare it before
// the window, so that it is destroyed last.
struct CleanPresets
{
    CleanPresets() { effectPresets().deleteRecursively(); }
    ~CleanPresets() { effectPresets().deleteRecursively(); }
};

// The projects switch is set before the window receives the strip, so the first list of categories
// already respects it. The result is typed as the base class; tests that need category methods
// cast it back.
std::unique_ptr<PresetManager> categoryStrip (bool projects)
{
    auto strip = std::make_unique<PresetManagerCategory>();
    strip->setProjectsEnabled (projects);
    return strip;
}

juce::StringArray segmentLabels (PresetManager& strip)
{
    juce::StringArray labels;

    // Reads the text as shown to the user: the first child of each segment is expected to be its
    // label, and the order is that of the bar.
    for (auto* segment : strip.effectSegmentBar->getSegments())
        labels.add (dynamic_cast<juce::Label*> (segment->getChildComponent (0))->getText());

    return labels;
}
} // namespace

TEST (PresetManagerCategory, NoCategoriesShowUserPresets)
{
    const CleanPresets clean;
    PresetStripWindow window ({}, categoryStrip (false));
    EXPECT_EQ (segmentLabels (*window.strip), juce::StringArray ({ "User Presets" }));
    EXPECT_EQ (window.list().folderName, "User Presets");
    EXPECT_EQ (window.list().getEffectPresetFolder ({}), effectPresets().getChildFile ("User Presets"));
    EXPECT_TRUE (window.list().thumbnails.empty());

    // selectEffectByName leaves the categories alone.
    window.strip->selectEffectByName ("Crease");
    EXPECT_EQ (window.list().folderName, "User Presets");
}

TEST (PresetManagerCategory, ProjectsComeFirstAndAreCreated)
{
    const CleanPresets clean;
    // Only three folders are made here, so the "Projects" folder found below must have been
    // created by the strip. "Paper 10" is made before "Paper 9" to show that the categories are
    // sorted by number value.
    effectPresets().getChildFile ("Animals").createDirectory();
    effectPresets().getChildFile ("Paper 10").createDirectory();
    effectPresets().getChildFile ("Paper 9").createDirectory();

    PresetStripWindow window ([] (TestPresetApp& app)
                              { app.projects = true; },
                              categoryStrip (true));
    EXPECT_TRUE (effectPresets().getChildFile ("Projects").isDirectory());
    EXPECT_EQ (segmentLabels (*window.strip), juce::StringArray ({ "Projects", "Animals", "Paper 9", "Paper 10" }));
    EXPECT_EQ (window.strip->getCurrentPresetFolder(), effectPresets().getChildFile ("Projects"));

    // A click on a category lists it, remembers it and tells the application at once.
    writePreset (effectPresets().getChildFile ("Paper 9"), "Crinkled");
    // Segment 2 is "Paper 9", counting "Projects" as 0 and "Animals" as 1. Its preset was written
    // after the window opened, so the click must read the folder from disk.
    window.clickWithPointer (window.centreOf (*window.strip->effectSegmentBar->getSegments()[2]));
    EXPECT_EQ (window.list().folderName, "Paper 9");
    EXPECT_EQ (window.list().thumbnails.size(), 1u);
    // Exactly one entry is expected: the category selected at start-up is not reported, and the
    // click is reported once, before any messages are pumped.
    EXPECT_EQ (window.testApp->categories, std::vector<int> ({ 2 }));
    EXPECT_EQ (window.testApp->getUserSettings()->getIntValue ("LastPresetCategory"), 2);

    // selectCategoryByName handles the named category as a click.
    static_cast<PresetManagerCategory*> (window.strip)->selectCategoryByName ("Animals");
    EXPECT_EQ (window.list().folderName, "Animals");
    EXPECT_EQ (window.testApp->categories.back(), 1);
}

TEST (PresetManagerCategory, ProjectsFolderListsProjectsOnlyByItsExactName)
{
    const CleanPresets clean;
    // Where the file system ignores case, both names reach the same folder. The counts below still
    // hold, because the list decides by the exact text of folderName and not by the folder it
    // finds.
    for (auto* folderName : { "Projects", "projects" })
    {
        const auto folder = effectPresets().getChildFile (folderName);
        writePreset (folder, "Beach");
        folder.getChildFile ("Holiday.ohp").replaceWithText ("project");
    }

    TestPresetApp* host = nullptr;
    PresetStripWindow window ([&] (TestPresetApp& app)
                              {
                                  app.projects = true;
                                  // Keeps a pointer to the application so that its switch can be
                                  // changed later; it is valid only while the window lives.
                                  host = &app; });

    // This list is never placed in the window. Setting folderName is enough to direct it, while
    // the projects switch still comes from the running test application.
    PresetImageListCategory list ("presetImageList", false);

    list.folderName = "Projects";
    auto files = list.listEffectPresetFiles ({});
    EXPECT_EQ (files.size(), 2);
    EXPECT_TRUE (files.contains (effectPresets().getChildFile ("Projects").getChildFile ("Holiday.ohp")));

    list.folderName = "projects";
    files = list.listEffectPresetFiles ({});
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "Beach.pre");

    // A sub-path goes below the category folder; an empty one adds nothing.
    EXPECT_EQ (list.getEffectPresetFolder ("Sub"), effectPresets().getChildFile ("projects").getChildFile ("Sub"));
    EXPECT_EQ (list.getEffectPresetFolder ({}), effectPresets().getChildFile ("projects"));

    // Without the switch the projects are not listed.
    host->projects = false;
    list.folderName = "Projects";
    EXPECT_EQ (list.listEffectPresetFiles ({}).size(), 1);
}

TEST (PresetManagerCategory, ClickingAProjectOpensItWithoutAPhoto)
{
    const CleanPresets clean;
    const auto project = effectPresets().getChildFile ("Projects").getChildFile ("Holiday.ohp");
    project.getParentDirectory().createDirectory();
    // The temporary holding the bytes lives until the end of the whole statement, so its data
    // pointer stays valid during the write. The project uses the preset layout, which is how its
    // embedded picture is found.
    project.replaceWithData (makeVer3Preset (makeJpeg (juce::Colours::orange)).getData(), makeVer3Preset (makeJpeg (juce::Colours::orange)).getSize());
    writePreset (effectPresets().getChildFile ("Other"), "Look");

    PresetStripWindow window ([] (TestPresetApp& app)
                              { app.projects = true; },
                              categoryStrip (true));
    auto& app = *window.testApp;
    ASSERT_EQ (window.list().thumbnails.size(), 1u);
    EXPECT_TRUE (window.list().thumbnails.front()->getNormalImage().isValid()); // its embedded picture

    window.clickWithPointer (window.centreOf (*window.list().thumbnails.front()));
    // Checked straight after the click with no pumping: the overlay has to be up before the
    // project is opened, which happens later through the message loop.
    EXPECT_EQ (app.overlays, juce::StringArray ({ "Loading Project..." }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return app.openedProjects.size() == 1; }));
    EXPECT_EQ (app.openedProjects[0], project);
    EXPECT_EQ (app.overlaysHidden, 0); // the opened project's render takes it down

    // A preset of another category still needs a photo.
    window.clickWithPointer (window.centreOf (*window.strip->effectSegmentBar->getSegments()[1]));
    // Confirms that "Other", the segment after "Projects", is now listed, so the next click lands
    // on its preset and not on the project.
    ASSERT_EQ (window.list().thumbnails.size(), 1u);
    window.clickWithPointer (window.centreOf (*window.list().thumbnails.front()));
    EXPECT_TRUE (app.chosen.isEmpty());
}

TEST (PresetManagerCategory, SavingANewProjectWritesItBehindTheOverlay)
{
    const CleanPresets clean;
    PresetStripWindow window ([] (TestPresetApp& app)
                              { app.projects = true; },
                              categoryStrip (true));
    auto& strip = *static_cast<PresetManagerCategory*> (window.strip);
    auto& app = *window.testApp;

    strip.nameEntered ("Trip", nullptr);
    EXPECT_EQ (app.overlays, juce::StringArray ({ "Saving Project..." }));
    // The overlay is hidden once the save is over, so waiting for that makes the checks on the
    // saved file and the refreshed list meaningful.
    ASSERT_TRUE (pumpUntil ([&]
                            { return app.overlaysHidden == 1; }));
    ASSERT_EQ (app.savedProjects.size(), 1);
    EXPECT_EQ (app.savedProjects[0], effectPresets().getChildFile ("Projects").getChildFile ("Trip.ohp"));
    EXPECT_EQ (window.list().thumbnails.size(), 1u); // listed after the save

    // The same name asks first: Cancel keeps the file, OK replaces it.
    strip.replaceProjectAnswered (0);
    // A save that must not happen cannot be waited for, so messages run for a fixed 300 ms to give
    // a wrong one time to show up.
    pumpMessages (300);
    EXPECT_EQ (app.savedProjects.size(), 1);
    strip.replaceProjectAnswered (1);
    ASSERT_TRUE (pumpUntil ([&]
                            { return app.savedProjects.size() == 2; }));

    // Without projects the save button opens the application's preset dialog.
    strip.setProjectsEnabled (false);
    strip.buttonClicked (strip.addPresetButton);
    EXPECT_EQ (app.saveDialogs, 1);
}

TEST (PresetManagerCategory, LastCategoryOutsideTheListFallsBackToTheFirst)
{
    const CleanPresets clean;
    for (auto* name : { "A", "B", "C" })
        writePreset (effectPresets().getChildFile (name), juce::String ("In ") + name);

    // With three categories the valid indices are 0 to 2. The cases cover the last one, one past
    // the end and a negative value; the latter two must select "A".
    for (const auto& [stored, expected] : std::vector<std::pair<int, juce::String>> { { 2, "C" }, { 3, "A" }, { -1, "A" } })
    {
        // The init capture makes a copy of the value; C++17 does not allow a structured binding to
        // be captured by its plain name.
        PresetStripWindow window ([stored = stored] (TestPresetApp& app)
                                  {
                                      app.layerStack = true;
                                      app.getUserSettings()->setValue ("LastPresetCategory", stored); },
                                  categoryStrip (false));
        EXPECT_EQ (window.list().folderName, expected) << stored;
    }
}
