// The layers variant of the main component with its framework switches on: the top
// bar's tool tips, drops (project files with projects on and off) and the project save
// road through the chooser and timer 303.

#include "app/GenericAppComponentLayers.h"
#include "app/preview/RenderThread.h"
#include "app/projects/ProjectFile.h"
#include "core/properties/SxProductFolder.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/app/PhotoFileFixtures.h"
#include "tests/app/RenderWorkerSupport.h"
#include "tests/effects/LayerTestHost.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

namespace
{
// Drives the layers component without a window, replacing its two outward steps with recorders:
// the file chooser returns an answer set by the test, and project openings are noted before the
// base class handles them. The tests then compare these records with the component's own state,
// such as the requested photo and the pending project path. Each test creates the product folder
// before the component, so the folder outlives it, and calls initialise() before anything else.
// Photo and project work finishes through the message loop, so some results are pumped for.
struct LayersApp : GenericAppComponentLayers
{
    ~LayersApp() override
    {
        // Stopped here because the overrides and fields of this type are already gone once the
        // base destructor runs.
        stopRenderWorker (*this);
    }

    juce::String getProductName() override { return "LayersVariantTest"; }
    void registerEffects() override { addEffect (std::make_unique<TestEffectLayer>()); }
    // Read on each call, so a test can switch projects off on a live component.
    bool supportsProjects() override { return projects; }

    juce::File chooseProjectFile (const juce::String& title, const juce::File& initial, const juce::String& pattern, bool save) override
    {
        // One string per call, in the form title|initial name|pattern|mode, so a single comparison
        // checks every argument.
        chooserCalls.add (title + "|" + initial.getFileName() + "|" + pattern + "|" + (save ? "save" : "open"));
        return chooserAnswer;
    }

    void openProject (const juce::File& file) override
    {
        // Noted before forwarding, so a file with unreadable content still counts as an attempt to
        // open it.
        openedProjects.add (file.getFileName());
        GenericAppComponentLayers::openProject (file);
    }

    bool projects = true;
    juce::File chooserAnswer;
    juce::StringArray chooserCalls, openedProjects;
};

} // namespace

TEST (LayersVariant, TopBarToolTipsReplaceTheBuildOnes)
{
    ScopedProductFolder scope;
    LayersApp app;
    app.initialise();
    // Declared after app, so the buttons are destroyed before their parent component.
    juce::OwnedArray<juce::TextButton> buttons;

    // The first three names get new tips; undoButton is the control that must keep its own.
    for (auto* name : { "getPhotoButton", "savePhotoButton", "leftArrowButton", "undoButton" })
    {
        auto* b = buttons.add (new juce::TextButton (name));
        b->setTooltip ("from the build");
        app.addAndMakeVisible (b);
    }

    app.setUpTooltips();
    EXPECT_EQ (buttons[0]->getTooltip(), "Load a photo or project");
    EXPECT_EQ (buttons[1]->getTooltip(), "Save your image or project");
    EXPECT_EQ (buttons[2]->getTooltip(), "Click to hide/show layers and settings");
    EXPECT_EQ (buttons[3]->getTooltip(), "from the build");

    for (auto* b : buttons)
        app.removeChildComponent (b);
}

TEST (LayersVariant, DropsOpenTheFirstFileAndProjectsOnlyWithProjectsOn)
{
    ScopedProductFolder scope;
    LayersApp app;
    app.initialise();
    const auto folder = scope.folder.getFile();
    const auto png = photofixtures::makePng (8, 6, juce::Colour (10, 20, 30));
    // The upper-case extensions here and in x.OHP check that matching ignores case.
    folder.getChildFile ("photo.JPG").replaceWithData (png.getData(), png.getSize());
    folder.getChildFile ("b.png").replaceWithData (png.getData(), png.getSize());
    folder.getChildFile ("x.OHP").replaceWithText ("not really a project");

    EXPECT_TRUE (app.isInterestedInFileDrag ({ folder.getChildFile ("x.OHP").getFullPathName() }));
    EXPECT_FALSE (app.isInterestedInFileDrag ({ "/tmp/notes.txt" }));

    app.filesDropped ({ folder.getChildFile ("photo.JPG").getFullPathName(), folder.getChildFile ("b.png").getFullPathName() }, 0, 0);
    EXPECT_EQ (app.requestedImageFile.getFileName(), "photo.JPG");

    // This file was never created, so the drop must stop before openProject, which would have
    // recorded the name.
    app.filesDropped ({ folder.getChildFile ("missing.ohp").getFullPathName() }, 0, 0);
    EXPECT_TRUE (app.openedProjects.isEmpty());

    app.filesDropped ({ folder.getChildFile ("x.OHP").getFullPathName() }, 0, 0);
    EXPECT_EQ (app.openedProjects, juce::StringArray ("x.OHP"));
    // Still the earlier photo: the project drop did not pass through the photo road.
    EXPECT_EQ (app.requestedImageFile.getFileName(), "photo.JPG");

    // With projects off a project file is a photo to the opening road.
    app.projects = false;
    app.filesDropped ({ folder.getChildFile ("x.OHP").getFullPathName() }, 0, 0);
    // The one entry is from the drop made while projects were on.
    EXPECT_EQ (app.openedProjects.size(), 1);
    EXPECT_TRUE (pumpUntil ([&]
                            { return app.requestedImageFile.getFileName() == "x.OHP"; })); // after the running render

    // A plug-in host wants no drops.
    app.hostKind = 2;
    EXPECT_FALSE (app.isInterestedInFileDrag ({ folder.getChildFile ("photo.JPG").getFullPathName() }));
}

TEST (LayersVariant, ProjectSaveTakesTheProjectExtensionAndMarksTheSettingsFresh)
{
    ScopedProductFolder scope;
    LayersApp app;
    app.initialise();
    const auto folder = scope.folder.getFile();
    const auto png = photofixtures::makePng (12, 8, juce::Colour (10, 20, 30));
    const auto photo = folder.getChildFile ("photo.png");
    photo.replaceWithData (png.getData(), png.getSize());
    app.openImage (photo, false);
    pumpUntil ([&]
               { return ! app.isRenderRunning(); });
    auto* user = app.getUserSettings();

    // The name is cut at its first dot: "shot.png" gives shot.ohp, and "plain", having no dot, is
    // kept whole and gives plain.ohp.
    for (auto* chosen : { "shot.png", "plain" })
    {
        app.chooserAnswer = folder.getChildFile (chosen);
        app.saveImageOrProject (false);
        const auto expected = folder.getChildFile (juce::String (chosen).upToFirstOccurrenceOf (".", false, false) + ".ohp");
        // The path is set by the time the call returns; the file itself appears only while
        // messages are pumped.
        EXPECT_EQ (app.pendingProjectPath, expected.getFullPathName());
        ASSERT_TRUE (pumpUntil ([&]
                                { return expected.existsAsFile(); }))
            << chosen;
        ProjectFileContents contents;
        EXPECT_TRUE (readProjectFile (expected, contents).wasOk()) << chosen;
    }

    EXPECT_EQ (app.chooserCalls[0], "Save Project Location|project.ohp|*.ohp;|save");

    // Cancelled: nothing written, the settings still marked fresh.
    user->setValue ("freshProject", false);
    // An empty File is the chooser's answer for a cancelled dialog.
    app.chooserAnswer = juce::File();
    // The loop left a path here, which would hide whether the cancelled save set one.
    app.pendingProjectPath = {};
    app.saveImageOrProject (false);
    EXPECT_TRUE (app.pendingProjectPath.isEmpty());
    // Both the stored value and the fallback were false, so true can only come from the cancelled
    // save.
    EXPECT_TRUE (user->getBoolValue ("freshProject", false));

    // The open chooser's pattern has no dot; a chosen file opens as a project.
    app.chooserAnswer = folder.getChildFile ("plain.ohp");
    app.showOpenProjectDialog();
    EXPECT_EQ (app.chooserCalls.strings.getLast(), "Image Selection||*ohp;|open");
    // Comparing the whole list also shows that the saves above opened no project.
    EXPECT_EQ (app.openedProjects, juce::StringArray ("plain.ohp"));
}
