// The crease effect's "Adjust" page, its tool strip and the callbacks through which the
// panels, the image lists, the reset button and the canvas tools reach it: every change
// records one undo state and asks for one render; the reset button adds a light or
// resets the creases by the selected tool.

#include "LayerTestHost.h"

#include "core/resources/SxResourceNames.h"
#include "effects/crease/CreaseEffect.h"
#include "effects/effectui/SxEffectPanels.h"
#include "effects/tools/SxCreaseTool.h"
#include "effects/tools/SxLightTool.h"
#include "tests/effects/PanelTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/layout/SxMainTabComponent.h"
#include "widgets/segments/SxLabelSegmentController.h"
#include "widgets/segments/SxSegmentController.h"
#include "widgets/sliders/SxLabelSliders.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
/** The application's side: counts undo states and render requests and notes what the
    effect holds when a render is asked for. */
class RecordingHost : public TestLayerHost
{
public:
    // The state is noted before the base class handles the request, so it is what a render started
    // at this moment would read.
    void renderLayers (bool showProgress, const SxBounds* area) override
    {
        noteEffect();
        TestLayerHost::renderLayers (showProgress, area);
    }

    void requestRender() override
    {
        noteEffect();
        TestLayerHost::requestRender();
    }

    // Both render entry points come through here, and a later request overwrites the earlier note,
    // so the fields hold the state at the latest request.
    void noteEffect()
    {
        // The pointer is set at the end of the fixture's constructor; requests made before that
        // leave the notes at their defaults.
        if (effect != nullptr)
        {
            textureAtRender = effect->paperTextureFileName;
            factorAtRender = effect->textureStrengthFactor;
            tiledAtRender = effect->textureTiled;
        }
    }

    CreaseEffect* effect = nullptr;
    juce::String textureAtRender;
    float factorAtRender = 0.0f;
    bool tiledAtRender = false;
};

// Holds a window with a photo and a separate stack of a base layer and the crease effect, with the
// counting host behind both. The constructor makes no page or tool strip; a test calls buildUI for
// them. Each test runs in a new fixture, so no edit carries over to the next.
struct CreaseUIFixture : ::testing::Test
{
    CreaseUIFixture()
    {
        window.loadPhoto (400, 300);
        host.sourceImage = &picture;
        manager.callback = &host;
        std::unique_ptr<Layer> base = std::make_unique<TestImageLayer> (400, 300);
        manager.addLayer (base);
        std::unique_ptr<Layer> layer = std::make_unique<CreaseEffect>();
        // The raw pointer is taken before addLayer gets the unique_ptr, which may no longer hold
        // the layer afterwards.
        effect = static_cast<CreaseEffect*> (layer.get());
        manager.addLayer (layer);
        effect->setLayerCallback (&host);
        effect->sourceImageChanged (&picture, false);
        host.effect = effect;
    }

    // releaseUI deletes the panels and the two tools but leaves the strip alive, so the strip is
    // deleted here. In a test that never calls buildUI the strip is null, and deleting null does
    // nothing.
    ~CreaseUIFixture() override
    {
        effect->releaseUI();
        delete strip;
    }

    /** The page and the strip, shown in the effect column and under the picture. */
    SxMainTabComponent& buildUI()
    {
        effect->buildSettingsUI();
        auto* page = effect->getSettingsPages().front();
        window.app->getEffectControlComponent()->addAndMakeVisible (page);
        page->setBounds (0, 40, 256, 500);
        // The caller owns the strip. Call buildUI once per test: a second call would overwrite
        // this pointer, and the destructor deletes only the latest strip.
        strip = effect->createTools();
        window.app->addAndMakeVisible (strip);
        strip->setTopLeftPosition (10, 5);
        pumpMessages();
        // Cleared after the messages have run, so a test starts from zero whatever building the
        // page has asked for.
        host.undoStates = 0;
        host.renderRequests = 0;
        return *page;
    }

    // Checks the counters and then clears them, so that calls can follow one another and each
    // covers only what happened since the last. EXPECT lets a failed check go on to the reset,
    // which keeps one wrong step from failing the next.
    void expectOneUndoAndRender (const juce::String& what)
    {
        EXPECT_EQ (host.undoStates, 1) << what;
        EXPECT_EQ (host.renderRequests, 1) << what;
        host.undoStates = 0;
        host.renderRequests = 0;
    }

    // The component must already be laid out, because the click goes to its centre in window
    // coordinates. Running the messages afterwards lets handlers posted by the click finish before
    // the caller looks at the result.
    void clickTool (juce::Component& c)
    {
        window.clickWithPointer (window.positionOf (c, c.getLocalBounds().getCentre()));
        pumpMessages();
    }

    KitTestWindow window { 1000, 700 };
    SxImageRgbaBytes picture { 400, 300 };
    RecordingHost host; // after the window: the layers reach this host's services
    // The manager points at the host through its callback. Members are destroyed in reverse order,
    // so standing after the host makes the manager go first.
    LayerManager manager;
    CreaseEffect* effect = nullptr;
    juce::Component* strip = nullptr;
};
} // namespace

TEST_F (CreaseUIFixture, TheAdjustPageHoldsTheEffectPanelAndTheBackgroundBoundToTheModel)
{
    auto& page = buildUI();
    EXPECT_EQ (page.getName(), "Adjust");
    ASSERT_NE (page.tabButton, nullptr);
    const auto adjust = getKitImage ("icon_tab_adjust");
    // The button takes half the image's pixel size each way, rounded down by the integer division.
    EXPECT_EQ (page.tabButton->getWidth(), adjust.getWidth() / 2);
    EXPECT_EQ (page.tabButton->getHeight(), adjust.getHeight() / 2);

    ASSERT_NE (effect->mainUI, nullptr);
    ASSERT_NE (effect->backgroundUI, nullptr);
    EXPECT_EQ (effect->mainUI->callback, static_cast<SxUIComponentCallback*> (effect));
    EXPECT_EQ (effect->backgroundUI->callback, static_cast<SxUIComponentCallback*> (effect));
    // These three checks compare addresses, not values: the panel and its pickers must point at
    // this effect's own fields, so equal contents held elsewhere would not pass.
    EXPECT_EQ (effect->backgroundUI->styleMode, &effect->backgroundStyleMode);
    EXPECT_EQ (effect->backgroundUI->tileBackgroundColorPicker2->colorPointer, &effect->backgroundColor);
    EXPECT_EQ (effect->backgroundUI->paperTintColorPicker->colorPointer, &effect->backgroundPaperColor);

    // The rows stack from the top offset 3 with spacing 5; the background sits 15 higher.
    EXPECT_EQ (effect->mainUI->getY(), 3);
    // The first row ends at 3 + 190 = 193, the spacing brings that to 198, and the lift of 15
    // gives 183.
    EXPECT_EQ (effect->backgroundUI->getY(), 3 + 190 + 5 - 15);
    EXPECT_TRUE (effect->mainUI->isShowing());

    // Every control shows its own value of the model after an update.
    struct Binding
    {
        SxSlider* slider;
        float* value;
        float shown;
    };
    // The values all differ, so a slider bound to the wrong field cannot pass by chance.
    const Binding bindings[] = {
        { effect->mainUI->perspectiveSlider, &effect->perspective, 0.31f },
        { effect->mainUI->variationSlider, &effect->seed, 0.42f },
        { effect->mainUI->imageSizeSlider, &effect->imageSize, 0.53f },
        { effect->mainUI->paperTextureSlider, &effect->paperTextureStrength, 0.64f },
        { effect->mainUI->textureScaleSlider, &effect->textureScale, 0.75f },
        { effect->backgroundUI->backgroundColorStrengthSlider, &effect->backgroundStrength, 0.86f },
        { effect->backgroundUI->imageBackgroundColorSlider, &effect->backgroundPaperTintStrength, 0.17f },
    };

    for (const auto& b : bindings)
        *b.value = b.shown;

    effect->backgroundStyleMode = 2;
    effect->updateUI();

    for (const auto& b : bindings)
        EXPECT_FLOAT_EQ ((float) b.slider->slider->getValue(), b.shown) << b.slider->getName();

    // Style 2 selects the segment of the same index, shows the picker bound to
    // backgroundPaperColor and hides the one bound to backgroundColor.
    EXPECT_EQ (effect->backgroundUI->imageStyleSegmentController->segmentController->getSelectedIndex(), 2);
    EXPECT_TRUE (effect->backgroundUI->paperTintColorPicker->isVisible());
    EXPECT_FALSE (effect->backgroundUI->tileBackgroundColorPicker2->isVisible());
}

TEST_F (CreaseUIFixture, RebuildingThePageReplacesThePanelsAndReleaseForgetsPanelsAndTools)
{
    buildUI();
    // A SafePointer turns null when its component is deleted. Comparing raw pointers would prove
    // less, since a new panel could be given the old one's address.
    const juce::Component::SafePointer<juce::Component> oldMain (effect->mainUI), oldBackground (effect->backgroundUI);
    effect->buildSettingsUI();
    EXPECT_EQ (oldMain.getComponent(), nullptr);
    EXPECT_EQ (oldBackground.getComponent(), nullptr);
    ASSERT_NE (effect->mainUI, nullptr);
    effect->getSettingsPages().back()->layoutNow(); // no row of a page is a deleted panel

    const juce::Component::SafePointer<juce::Component> light (effect->lightTool), crease (effect->creaseTool);
    ASSERT_NE (light.getComponent(), nullptr);
    // The crease tool is the host's current tool from the start, so the release also has to take
    // it away from the host, which would otherwise keep a pointer to a deleted component.
    EXPECT_EQ (host.current, effect->creaseTool);
    effect->releaseUI();
    EXPECT_EQ (effect->mainUI, nullptr);
    EXPECT_EQ (effect->backgroundUI, nullptr);
    EXPECT_EQ (effect->lightTool, nullptr);
    EXPECT_EQ (effect->creaseTool, nullptr);
    EXPECT_EQ (light.getComponent(), nullptr);
    EXPECT_EQ (crease.getComponent(), nullptr);
    EXPECT_EQ (host.current, nullptr);
    // Of the six children the strip is built with, the release removes the two tools; three
    // captions and the button remain.
    EXPECT_EQ (strip->getNumChildComponents(), 4); // the captions and the reset button stay
}

TEST_F (CreaseUIFixture, TheToolStripPlacesCaptionsToolsAndResetButton)
{
    buildUI();
    EXPECT_EQ (strip->getName(), "toolComponent");
    EXPECT_EQ (strip->getWidth(), 768);
    EXPECT_EQ (strip->getHeight(), 27);

    struct Placed
    {
        const char* name;
        juce::Rectangle<int> bounds;
        // For a label this is the caption, for the other components the tooltip; the loop below
        // tells them apart by type.
        const char* text;
    };
    const Placed placed[] = {
        { "showLightLabel", { 154, 3, 65, 23 }, "Light Tool" },
        { "lightTool", { 210, 1, 25, 25 }, "Drag light around to move light and shadow direction. Use sub-menus to edit, delete and clone a selected light. Click anywhere on the desktop area to hide and show lights." },
        { "addCreaseLabel", { 250, 3, 70, 23 }, "Crease Tool" },
        { "creaseTool", { 320, 1, 25, 25 }, "Create manual crease lines by dragging from a start area to an end area. Click anywhere on the desktop area to hide and show the existing crease lines." },
        { "resetLabel", { 365, 3, 40, 23 }, "Reset" },
        { "resetSegmentButton", { 394, 2, 45, 25 }, "Reset the lighting or crease lines (depending on which tool is currently selected)." },
    };

    for (const auto& p : placed)
    {
        auto* c = findNamed (*strip, p.name);
        ASSERT_NE (c, nullptr) << p.name;
        EXPECT_EQ (c->getBounds(), p.bounds) << p.name;

        if (auto* label = dynamic_cast<juce::Label*> (c))
        {
            EXPECT_EQ (label->getText(), p.text);
        }
        else
        {
            auto* tip = dynamic_cast<juce::SettableTooltipClient*> (c);
            ASSERT_NE (tip, nullptr) << p.name;
            EXPECT_EQ (tip->getTooltip(), p.text) << p.name;
        }
    }

    EXPECT_EQ (findNamed (*strip, "lightTool"), effect->lightTool);
    EXPECT_EQ (findNamed (*strip, "creaseTool"), effect->creaseTool);
    EXPECT_TRUE (effect->creaseTool->isSelected());
    EXPECT_EQ (host.current, effect->creaseTool);

    // The tools draw their pictures in the strip.
    const auto shot = strip->createComponentSnapshot (strip->getLocalBounds(), true, 1.0f);
    // The loops cover x from 320 to 344 and y from 1 to 25, which are the crease tool's bounds in
    // the table above, and stop at the first pixel that is not fully transparent.
    bool toolDrawn = false;

    for (int y = 1; y < 26 && ! toolDrawn; ++y)
        for (int x = 320; x < 345 && ! toolDrawn; ++x)
            toolDrawn = shot.getPixelAt (x, y).getAlpha() > 0;

    EXPECT_TRUE (toolDrawn);
}

TEST_F (CreaseUIFixture, ResetWithTheCreaseToolReplacesTheCreasesByOneDefaultCrease)
{
    buildUI();
    const int lightsBefore = effect->shading->lights.size();
    // Starting with more than one crease makes the size check below meaningful: with a single one,
    // a reset that did nothing would pass it.
    ASSERT_GT (effect->manualSegments.size(), 1u);
    clickTool (*findNamed (*strip, "resetSegmentButton"));

    ASSERT_EQ (effect->manualSegments.size(), 1u);
    // The two vectors run in parallel, entry i of the data belonging to segment i, so a reset has
    // to bring both to the same size.
    ASSERT_EQ (effect->manualSegmentData.size(), 1u);
    const auto& crease = effect->manualSegments[0];
    // From (0, H / 2) to (W / 2, 0) of the 400 x 300 picture.
    EXPECT_NEAR (crease.mPt1.x, 0.0f, 0.02f);
    EXPECT_NEAR (crease.mPt1.y, 150.0f, 0.02f);
    EXPECT_NEAR (crease.mPt2.x, 200.0f, 0.02f);
    EXPECT_NEAR (crease.mPt2.y, 0.0f, 0.02f);
    EXPECT_EQ (effect->shading->lights.size(), lightsBefore);
    expectOneUndoAndRender ("reset creases");
}

TEST_F (CreaseUIFixture, ResetWithTheLightToolAddsOneSelectedLightAndKeepsTheCreases)
{
    buildUI();
    // The strip starts with the crease tool selected, so the light tool must be chosen first for
    // the reset button to act on lights.
    clickTool (*effect->lightTool);
    ASSERT_TRUE (effect->lightTool->isSelected());
    // The click that selected the tool is not under test, so whatever it counted is dropped.
    host.undoStates = host.renderRequests = 0;

    const auto creases = effect->manualSegments.size();
    const int lightsBefore = effect->shading->lights.size();
    clickTool (*findNamed (*strip, "resetSegmentButton"));

    ASSERT_EQ (effect->shading->lights.size(), lightsBefore + 1);
    EXPECT_EQ (effect->manualSegments.size(), creases);
    EXPECT_EQ (effect->manualSegmentData.size(), creases);

    // The new light goes to the end, so its index equals the old count. With two lights before,
    // only index 2 may be selected, which also means that any earlier selection is cleared.
    for (int i = 0; i < effect->shading->lights.size(); ++i)
        EXPECT_EQ (effect->shading->lights[i]->selected, i == lightsBefore) << i;

    expectOneUndoAndRender ("add light");

    // Never beyond the most lights a shading holds; the change is still recorded.
    while (effect->shading->lights.size() < SxShading::maxLights)
        effect->shading->lights.add (new SxLight());

    // The handler is called directly with the button as its argument instead of through a click.
    // The lights added in the loop above went straight into the array, past the effect, so the
    // counters are still zero here.
    effect->uiControlChanged (findNamed (*strip, "resetSegmentButton"));
    EXPECT_EQ (effect->shading->lights.size(), SxShading::maxLights);
    expectOneUndoAndRender ("full lights");
}

TEST_F (CreaseUIFixture, EveryControlChangeRecordsOneUndoStateAndAsksForOneRender)
{
    buildUI();

    // A real drag of a pro row: the value follows, the effect hears once at release.
    auto& row = *effect->mainUI->perspectiveSlider;
    const auto start = window.positionOf (*row.slider, { 10, row.slider->getHeight() / 2 });
    // A press too soon after an earlier click could count as a double click instead of the start
    // of a drag.
    window.waitPastDoubleClick();
    window.press (start);
    window.dragTo (start.translated (50.0f, 0.0f));
    EXPECT_EQ (host.undoStates, 0);
    window.release (start.translated (50.0f, 0.0f));
    pumpMessages();
    // The field is compared with the slider's own value, not with a fixed number, so the test does
    // not depend on how far 50 pixels move the slider.
    EXPECT_FLOAT_EQ (effect->perspective, (float) row.slider->getValue());
    expectOneUndoAndRender ("perspective drag");

    // A click on the style bar.
    auto* bar = effect->backgroundUI->imageStyleSegmentController->segmentController;
    // A button's index is the style it sets, so button 2 must give style 2.
    window.clickWithPointer (window.positionOf (*bar->segmentButtons[2], bar->segmentButtons[2]->getLocalBounds().getCentre()));
    pumpMessages();
    EXPECT_EQ (effect->backgroundStyleMode, 2);
    expectOneUndoAndRender ("style");

    // Whatever reaches controlChanged, named or not.
    juce::Component unnamed;
    effect->controlChanged (&unnamed);
    expectOneUndoAndRender ("unnamed");
    effect->uiControlChanged (effect->backgroundUI->tileBackgroundColorPicker2);
    expectOneUndoAndRender ("picker");
    // Null counts as a change like any other control, so controlChanged must not dereference its
    // argument without checking it.
    effect->controlChanged (nullptr);
    expectOneUndoAndRender ("null");

    // The tools' news.
    effect->lightsChanged (nullptr);
    expectOneUndoAndRender ("lights changed");
    effect->segmentChanged (0);
    expectOneUndoAndRender ("segment changed");

    // Selections and refreshes change nothing that is saved or drawn.
    effect->lightSelected (effect->shading->lights.getFirst());
    effect->segmentSelected (0);
    effect->refresh();
    // The last expectOneUndoAndRender left both counters at zero, so these two checks cover all
    // three calls above.
    EXPECT_EQ (host.undoStates, 0);
    EXPECT_EQ (host.renderRequests, 0);
}

TEST_F (CreaseUIFixture, ChoosingAPaperReadsItsEntryAndOptionsBeforeTheRender)
{
    const ProgramArchive archive;
    buildUI();
    const auto textures = getResourceArchiveEntryNames (resourceFolderPaperTextures, false);
    const auto papers = getResourceArchiveEntryNames (resourceFolderBackgroundPapers, false);

    // Two entries of each kind are the minimum: paper index 1 is chosen below, and the last
    // texture has to differ from the current one.
    if (textures.size() < 2 || papers.size() < 2)
        GTEST_SKIP() << "the resource archive holds no papers";

    // A texture that is not the current one; its options as the archive states them:
    // the factor is the option's percentage, and names ending in "_t" tile.
    const int index = textures.size() - 1;
    const auto entry = textures[index];
    ASSERT_NE (entry, effect->paperTextureFileName);
    const int percent = getResourceArchiveOption (resourceFolderPaperTextures, entry).getIntValue();
    ASSERT_GT (percent, 0);
    // Both fields get values that a correct selection cannot leave in place: a factor below zero,
    // and the opposite of the tiling the name calls for. If the render were asked for before the
    // options were read, the host would note these values and the checks below would fail.
    effect->textureStrengthFactor = -1.0f;
    effect->textureTiled = ! entry.endsWithIgnoreCase ("_t");

    effect->uiImageListItemSelected (effect->mainUI->textureImageList, index);
    EXPECT_EQ (host.textureAtRender, entry);
    // An option of 60, for example, must arrive as a factor of 0.6.
    EXPECT_FLOAT_EQ (host.factorAtRender, (float) percent / 100.0f);
    EXPECT_EQ (host.tiledAtRender, entry.endsWithIgnoreCase ("_t"));
    expectOneUndoAndRender ("texture");

    // The same entry again (a list reports its index when it opens and closes) changes nothing.
    effect->uiImageListItemSelected (effect->mainUI->textureImageList, index);
    // Only the undo count is checked here, but a stray render request would not go unseen: the
    // counter is not cleared, so the next expectOneUndoAndRender would find two.
    EXPECT_EQ (host.undoStates, 0);

    effect->uiImageListItemSelected (effect->backgroundUI->backgroundPaperImageList, 1);
    EXPECT_EQ (effect->backgroundPaper, papers[1]);
    expectOneUndoAndRender ("paper");

    // Indices outside the folder and other lists are ignored.
    GenericImageList other (false, false, {}, false);
    other.setName ("otherImageList");

    // The cases are the first index past the end, a negative one, one far too large, a valid index
    // from a list that is not the effect's, and no list at all.
    for (auto [list, i] : { std::pair<GenericImageList*, int> { effect->mainUI->textureImageList, textures.size() }, { effect->mainUI->textureImageList, -1 }, { effect->backgroundUI->backgroundPaperImageList, 1 << 20 }, { &other, 0 }, { nullptr, 0 } })
        effect->uiImageListItemSelected (list, i);

    EXPECT_EQ (effect->paperTextureFileName, entry);
    EXPECT_EQ (effect->backgroundPaper, papers[1]);
    EXPECT_EQ (host.undoStates, 0);
    EXPECT_EQ (host.renderRequests, 0);

    // The lists show the model's choices.
    effect->updateUI();
    // The model's choices checked above are entry names, while a list holds an index, so updateUI
    // has to find the index that belongs to each name.
    EXPECT_EQ (effect->mainUI->textureImageList->selectedIndex, index);
    EXPECT_EQ (effect->backgroundUI->backgroundPaperImageList->selectedIndex, 1);
}

// Saves a picture of the whole application component for a person to look at. No pixel is
// compared: the test fails if the file cannot be opened or written, or if the panel is not
// showing.
TEST_F (CreaseUIFixture, PictureOfThePageAndTheToolStrip)
{
    const ProgramArchive archive;
    buildUI();
    effect->backgroundStyleMode = 1;
    effect->updateUI();
    pumpMessages (100);

    const auto shot = window.app->createComponentSnapshot (window.app->getLocalBounds(), true, 1.0f);
    juce::FileOutputStream out (juce::File (VANTROKE_BINARY_DIR).getChildFile ("crease-settings-showcase.png"));
    ASSERT_TRUE (out.openedOk());
    // A FileOutputStream opens an existing file at its end. Without going back to the start and
    // truncating, a second run would append its PNG to the old one, and the file would still show
    // the old picture.
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    EXPECT_TRUE (effect->mainUI->isShowing());
}
