// The main screen: where buildUI puts its children, the Tab and space-bar keys, the effect
// panel's slides and their remembered state, the original view, which controls modal
// activity disables, switching between the effects of the group, and an applied crop.

#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "app/VantrokeAppComponent.h"
#include "app/crop/CropController.h"
#include "core/base/SxRandom.h"
#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "effects/tools/SxPanTool.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/PhotoFileFixtures.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/segments/SxScrollingSegmentController.h"
#include "widgets/tabs/SxTabBars.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using photofixtures::encode;
using photofixtures::pixelAt;

namespace
{
/** An application component whose held keys the test decides (the key events themselves
    still arrive through the window's peer).
*/
struct KeyedApp : VantrokeAppComponent
{
    bool isKeyHeld (int keyCode) const override { return held.count (keyCode) > 0; }
    void installCroppedPhoto (std::unique_ptr<SxImageRgbaBytes> image) override { cropped = std::move (image); }

    std::set<int> held;
    std::unique_ptr<SxImageRgbaBytes> cropped;
};

/** A window at the product's size holding the product's component with a photo open:
    the base layer is in the stack, so effects can be switched.
*/
struct ScreenWindow : KitTestWindow
{
    explicit ScreenWindow (KeyedApp* custom = nullptr)
        : KitTestWindow (1024, 768, custom != nullptr ? custom : new KeyedApp(), true)
    {
        // As buildUI leaves it: beyond the right edge.
        app->effectControlComponent->setBounds ("parent.width, topBar.height, left + 256, presetControlComponent.top");
    }

    KeyedApp& keyed() { return *static_cast<KeyedApp*> (app); }

    void openPhoto()
    {
        loadPhoto (64, 48);
        app->originalImage = photo.get();
        auto base = std::make_unique<Layer>();
        app->getLayerManager()->addLayer (base);
        app->enableControls();
    }

    /** A key goes down or up through the peer while the component has the focus. */
    void keyState (int keyCode, bool down, juce::Component* focusTarget = nullptr)
    {
        auto& target = focusTarget != nullptr ? *focusTarget : static_cast<juce::Component&> (*app);
        ASSERT_TRUE (::takeKeyboardFocus (*this, target));

        if (down)
            keyed().held.insert (keyCode);
        else
            keyed().held.erase (keyCode);

        getPeer()->handleKeyUpOrDown (down);
    }

    juce::Component& child (const juce::String& name)
    {
        auto* c = app->findScreenChild (name);
        EXPECT_NE (c, nullptr) << name;
        return c != nullptr ? *c : *app;
    }

    bool panelDockedAt (int x)
    {
        return pumpUntil ([&]
                          { return app->effectControlComponent->getX() == x && ! app->linkedAnimator.isAnimating(); });
    }
    bool stripTopAt (int y)
    {
        return pumpUntil ([&]
                          { return app->getPresetBrowser()->getY() == y; });
    }

    ~ScreenWindow() override
    {
        // The photo is the window's: the component must not show it any more.
        app->originalImage = nullptr;
    }
};

juce::StringPairArray settingsOf (Layer& layer)
{
    SxPropertySet set;
    layer.saveToPropertySet (set, nullptr);
    return set.getAllProperties();
}

/** The open crop panel (inside its call-out box), or null. */
CropController* findCropPanel (GenericAppComponent& app)
{
    for (auto* child : app.getChildren())
        if (auto* box = dynamic_cast<SxCallOutBox*> (child))
            for (auto* inner : box->getChildren())
                if (auto* panel = dynamic_cast<CropController*> (inner))
                    return panel;

    return nullptr;
}
/** The product with its save chooser answered. */
struct CropApp : VantrokeAppComponent
{
    juce::File chooseSaveFile (const juce::File&) override { return answer; }
    void reportSaveFailure (const juce::String& message) override { failures.add (message); }

    juce::File answer;
    juce::StringArray failures;
};

/** Red = y / 8 and green = x / 10: every row and column says where it came from. */
juce::MemoryBlock makeRampPng (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (y / 8), (juce::uint8) (x / 10), (juce::uint8) 90));

    juce::PNGImageFormat png;
    return encode (png, image);
}

} // namespace

TEST (MainScreen, ChildrenSitWhereTheirExpressionsPutThemAt1024)
{
    ScreenWindow window;
    auto* app = window.app;
    ASSERT_EQ (app->getWidth(), 1024);

    // (1024 - 256 - 130) / 2 = 319, plus -23, 39, 101, 163, 225, 287, 349.
    const std::pair<const char*, int> centre[] = { { "cropButton", 296 }, { "undoButton", 358 }, { "zoomInButton", 420 }, { "panTool", 482 }, { "zoomOutButton", 544 }, { "redoButton", 606 }, { "originalButton", 668 }, { "getPhotoButton", 16 }, { "savePhotoButton", 82 }, { "infoButton", 844 }, { "productsButton", 898 }, { "randomizeButton", 956 } };

    for (auto [name, left] : centre)
    {
        auto& button = window.child (name);
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (left, 1, 50, 30)) << name;
    }

    EXPECT_EQ (app->topBar->getBounds(), juce::Rectangle<int> (0, 0, 1024, 33));
    EXPECT_EQ (app->topBarShadow->getBounds(), juce::Rectangle<int> (0, 33, 1024, 8));
    EXPECT_EQ (app->effectControlComponent->getBounds(), juce::Rectangle<int> (1024, 33, 256, 768 - 33)); // beyond the right edge
    EXPECT_EQ (app->mainTabController->getBounds(), juce::Rectangle<int> (0, 30, 256, 768 - 33 - 30)); // under the title bar, down to the panel's bottom
    EXPECT_EQ (app->getPresetBrowser()->getBounds(), juce::Rectangle<int> (0, 768, 1024, 155)); // below the bottom
    EXPECT_EQ (app->subToolBar->getBounds(), juce::Rectangle<int> (0, 0, 1024, 30)); // under the top bar
    EXPECT_EQ (app->getDocument()->getBounds(), juce::Rectangle<int> (0, 30, 1025, 739));
    EXPECT_EQ (app->hidePanelArrow->getBounds(), juce::Rectangle<int> (1024 - 289, 33, 41, 30));
    EXPECT_EQ (app->showPanelArrow->getBounds(), juce::Rectangle<int> (989, 33, 41, 30));
    EXPECT_EQ (app->hidePanelArrow->getAlpha(), 0.0f);
    EXPECT_EQ (app->showPanelArrow->getAlpha(), 1.0f);
    EXPECT_EQ (app->getCurrentTool(), app->getPanTool());

    // The top bar is drawn in its grey.
    EXPECT_EQ (KitTestWindow::pixelOf (*app, 250, 16), juce::Colour (65, 65, 65));
    saveShotIfAsked (*app, "main-screen-empty");
}

TEST (MainScreen, GetPhotoInfoAndProductsAreNeverDisabled)
{
    ScreenWindow window;
    const char* always[] = { "getPhotoButton", "infoButton", "productsButton", "leftArrowButton", "arrowRightButton", "panTool" };
    // Undo and redo also need a step to take (the undo tests); this photo has none.
    const char* edits[] = { "savePhotoButton", "zoomInButton", "cropButton", "zoomOutButton", "originalButton", "randomizeButton" };

    const auto check = [&] (bool editsEnabled, const char* when)
    {
        EXPECT_FALSE (window.child ("undoButton").isEnabled()) << when;
        EXPECT_FALSE (window.child ("redoButton").isEnabled()) << when;

        for (auto* name : always)
            EXPECT_TRUE (window.child (name).isEnabled()) << name << " " << when;

        for (auto* name : edits)
            EXPECT_EQ (window.child (name).isEnabled(), editsEnabled) << name << " " << when;

        // The strip itself stays clickable; its segments and tool buttons follow.
        EXPECT_EQ (window.app->getPresetBrowser()->controlsEnabled, editsEnabled) << when;
    };

    check (false, "after the build");
    window.openPhoto();
    check (true, "with a photo");
    juce::Component sheet;
    window.app->addAndMakeVisible (sheet);
    window.app->beginModalActivity (&sheet, 0);
    check (false, "while modal");
    window.app->endModalActivity (&sheet);
    check (true, "after the modal");
}

TEST (MainScreen, TabOpensBothHiddenPanelsAndOtherwiseHidesTheShownOnes)
{
    ScreenWindow window;
    auto* app = window.app;
    window.openPhoto();
    const int shownX = 1024 - 256, shownY = 768 - 155;

    // Both hidden: both open.
    window.keyState (juce::KeyPress::tabKey, true);
    window.keyState (juce::KeyPress::tabKey, false);
    EXPECT_TRUE (window.panelDockedAt (shownX));
    EXPECT_TRUE (window.stripTopAt (shownY));
    EXPECT_EQ (app->effectControlComponent->getBottom(), shownY); // the panel ends at the strip

    // Both shown: both hide.
    window.keyState (juce::KeyPress::tabKey, true);
    window.keyState (juce::KeyPress::tabKey, false);
    EXPECT_TRUE (window.panelDockedAt (1024));
    EXPECT_TRUE (window.stripTopAt (768));

    // Only the panel shown: it hides and the strip stays hidden.
    app->showEffectPanel();
    ASSERT_TRUE (window.panelDockedAt (shownX));
    window.keyState (juce::KeyPress::tabKey, true);
    window.keyState (juce::KeyPress::tabKey, false);
    EXPECT_TRUE (window.panelDockedAt (1024));
    pumpMessages (300);
    EXPECT_EQ (app->getPresetBrowser()->getY(), 768);

    // Without enabled controls Tab does nothing.
    app->disableControls();
    window.keyState (juce::KeyPress::tabKey, true);
    window.keyState (juce::KeyPress::tabKey, false);
    pumpMessages (300);
    EXPECT_EQ (app->effectControlComponent->getX(), 1024);
    EXPECT_EQ (app->getPresetBrowser()->getY(), 768);
}

TEST (MainScreen, HeldSpaceBarPansUnlessATextEditorHasTheFocus)
{
    ScreenWindow window;
    auto* app = window.app;
    window.openPhoto();
    SxPanTool other ("otherTool", {}, {}, {});
    app->setCurrentTool (&other);
    ASSERT_EQ (app->getCurrentTool(), &other);

    window.keyState (juce::KeyPress::spaceKey, true);
    EXPECT_EQ (app->getCurrentTool(), app->getPanTool());
    EXPECT_TRUE (app->getPanTool()->isSelected());
    window.keyState (juce::KeyPress::spaceKey, false);
    EXPECT_EQ (app->getCurrentTool(), &other);
    EXPECT_TRUE (other.isSelected());

    // A text editor keeps the space bar for its text.
    juce::TextEditor editor;
    app->effectControlComponent->addAndMakeVisible (editor);
    editor.setBounds (10, 40, 200, 24);
    window.keyState (juce::KeyPress::spaceKey, true, &editor);
    EXPECT_EQ (app->getCurrentTool(), &other);
    app->keyStateChanged (true); // as if it reached the component all the same
    EXPECT_EQ (app->getCurrentTool(), &other);
    window.keyState (juce::KeyPress::spaceKey, false, &editor);
    EXPECT_EQ (app->getCurrentTool(), &other);

    app->setCurrentTool (app->getPanTool());
}

TEST (MainScreen, TwoClicksOnTheHideArrowWithinASlideSlideOnceAndTheStateSurvivesARestart)
{
    {
        ScreenWindow window;
        auto* app = window.app;
        window.openPhoto();
        app->showEffectPanel();
        ASSERT_TRUE (window.panelDockedAt (1024 - 256));
        ASSERT_TRUE (pumpUntil ([&]
                                { return app->hidePanelArrow->getAlpha() == 1.0f; }));
        EXPECT_TRUE (app->getUserSettings()->getBoolValue ("effectControlComponentOpened", false));

        const auto arrow = window.positionOf (*app->hidePanelArrow, { 20, 15 });
        juce::Desktop::setMousePosition (window.localPointToGlobal (arrow).roundToInt());
        pumpMessages (20);
        window.waitPastDoubleClick();
        window.click (arrow);
        window.waitPastDoubleClick();
        window.click (arrow); // inside the 150 ms slide
        EXPECT_TRUE (window.panelDockedAt (1024)); // one panel width, not two
        pumpMessages (200);
        EXPECT_EQ (app->effectControlComponent->getX(), 1024);
        EXPECT_TRUE (pumpUntil ([&]
                                { return app->showPanelArrow->isEnabled() && app->showPanelArrow->getAlpha() == 1.0f; }));
        EXPECT_FALSE (app->getUserSettings()->getBoolValue ("effectControlComponentOpened", true));
        app->saveUserSettings();
    }

    // The next start restores the strip (default open) but leaves the panel hidden.
    ScreenWindow window;
    window.app->getUserSettings()->setValue ("PresetManagerOpened", true);
    window.app->GenericAppComponent::restorePanelState();
    EXPECT_TRUE (window.stripTopAt (768 - 155));
    pumpMessages (300);
    EXPECT_EQ (window.app->effectControlComponent->getX(), 1024);
    window.app->getUserSettings()->setValue ("effectControlComponentOpened", true);
}

TEST (MainScreen, HoldingTheOriginalButtonShowsThePhotoAndLeavingItTheComposite)
{
    ScreenWindow window;
    auto* app = window.app;
    window.openPhoto();
    SxImageRgbaBytes last (64, 48);
    app->compositeImage = &last;
    app->setDocumentImage (&last);
    const auto showsComposite = [&]
    {
        auto* shown = app->getDocument()->getImage();
        return shown != nullptr && shown != app->previewImage && ! app->isShowingOriginal();
    };

    auto& button = window.child ("originalButton");
    const auto centre = window.positionOf (button, { 25, 15 });
    juce::Desktop::setMousePosition (window.localPointToGlobal (centre).roundToInt());
    pumpMessages (20);
    window.waitPastDoubleClick();

    window.press (centre);
    EXPECT_EQ (app->getDocument()->getImage(), app->previewImage);
    EXPECT_TRUE (app->isShowingOriginal());
    window.release (centre);
    EXPECT_TRUE (showsComposite());
    EXPECT_FALSE (app->isShowingOriginal());

    // Leaving the button while it is held shows the composite again.
    window.waitPastDoubleClick();
    window.press (centre);
    EXPECT_EQ (app->getDocument()->getImage(), app->previewImage);
    window.dragTo (centre + juce::Point<float> (0.0f, 200.0f));
    EXPECT_TRUE (showsComposite());
    window.release (centre + juce::Point<float> (0.0f, 200.0f));
    EXPECT_TRUE (showsComposite());

    app->setDocumentImage (nullptr);
    app->compositeImage = nullptr;
}

TEST (MainScreen, SwitchingEffectsMovesInstancesAndKeepsEachOnesSettings)
{
    ScreenWindow window;
    auto* app = window.app;
    const auto effects = app->getGroupEffects();
    ASSERT_EQ (effects.size(), 3u);
    auto *fold = effects[0], *crumple = effects[2];

    app->selectEffect (0, false); // before a photo: no base layer, nothing happens
    EXPECT_EQ (app->getLayerManager()->getEffectLayer(), nullptr);

    window.openPhoto();
    app->selectEffect (0, false);
    ASSERT_EQ (app->getLayerManager()->getEffectLayer(), fold);
    EXPECT_EQ (app->getLayerManager()->getNumLayers(), 2);
    EXPECT_EQ (app->effectTitleLabel->getText(), fold->getDisplayName());
    const auto pageCount = fold->getSettingsPages().size();
    ASSERT_GT (pageCount, 0u);
    ASSERT_EQ (app->mainTabController->pages.size(), pageCount);

    // Picking the current effect again rebuilds nothing and asks for no render.
    auto* firstPage = app->mainTabController->pages.front();
    app->renderPending = false;
    app->selectEffect (0, true);
    EXPECT_EQ (app->mainTabController->pages.front(), firstPage);
    EXPECT_FALSE (app->renderPending);

    fold->randomize();
    const auto foldSettings = settingsOf (*fold);
    app->selectEffect (2, true);
    EXPECT_EQ (app->getLayerManager()->getEffectLayer(), crumple);
    EXPECT_EQ (app->getLayerManager()->getNumLayers(), 2);
    EXPECT_TRUE (app->renderPending);
    crumple->randomize();
    const auto crumpleSettings = settingsOf (*crumple);

    app->selectEffect (0, true);
    EXPECT_EQ (app->getLayerManager()->getEffectLayer(), fold);
    EXPECT_TRUE (settingsOf (*fold) == foldSettings);
    // Pages do not pile up over switches.
    EXPECT_EQ (fold->getSettingsPages().size(), pageCount);
    EXPECT_EQ (app->mainTabController->pages.size(), pageCount);
    EXPECT_TRUE (crumple->getSettingsPages().empty()); // released on the way out

    app->selectEffect (2, true);
    EXPECT_TRUE (settingsOf (*crumple) == crumpleSettings);

    // Out of range: nothing.
    app->selectEffect (3, true);
    app->selectEffect (-1, true);
    EXPECT_EQ (app->getLayerManager()->getEffectLayer(), crumple);
    saveShotIfAsked (*app, "main-screen-crumple");
}

TEST (MainScreen, SegmentsRecordUndoAndRandomizeDrawsTheEffectFromTheSharedGenerator)
{
    ScreenWindow window;
    auto* app = window.app;
    window.openPhoto();
    const auto effects = app->getGroupEffects();
    app->selectEffect (0, false);

    app->effectSegmentSelected (1);
    EXPECT_EQ (app->getLayerManager()->getEffectLayer(), effects[1]);
    EXPECT_EQ (app->undoStore.currentIndex, 0);
    EXPECT_EQ (app->undoStore.getCurrentState().getValue ("currentEffectName", {}), effects[1]->getDisplayName());

    for (int seed : { 1, 7, 12345, -3 })
    {
        // The draw: the first float of the generator at that seed, times the group size.
        SxSeededRandom reference (seed);
        const int expected = (int) (reference.nextFloat() * 3.0f);
        setRandomSeed (seed);

        // The buttons are disabled while the previous switch renders.
        ASSERT_TRUE (pumpUntil ([&]
                                { return ! app->isRenderRunning() && app->controlsEnabled; }));
        app->renderPending = false;
        const int before = app->undoStore.currentIndex;
        window.click (window.positionOf (window.child ("randomizeButton"), { 25, 15 }));
        EXPECT_EQ (app->getLayerManager()->getEffectLayer(), effects[(size_t) expected]) << seed;
        EXPECT_TRUE (app->renderPending);
        EXPECT_EQ (app->undoStore.currentIndex, juce::jmin (before + 1, 4));
    }

    // Randomizing the current effect keeps it and changes its settings.
    auto* current = app->getLayerManager()->getEffectLayer();
    const auto settings = settingsOf (*current);
    app->randomizeCurrentEffect();
    EXPECT_EQ (app->getLayerManager()->getEffectLayer(), current);
    EXPECT_FALSE (settingsOf (*current) == settings);
}

TEST (MainScreen, AnEffectWithoutAToolPanelHidesTheSubToolBar)
{
    struct PanelLayer : Layer
    {
        explicit PanelLayer (bool panel)
            : hasPanel (panel) {}
        std::unique_ptr<Layer> createInstance() const override { return std::make_unique<PanelLayer> (hasPanel); }
        juce::String getDisplayName() const override { return hasPanel ? "With" : "Without"; }

        juce::Component* createTools() override
        {
            if (! hasPanel)
                return nullptr;

            // Handed over: the component deletes it when the next panel replaces it.
            auto* panel = new juce::Component();
            panel->setSize (200, 30);
            toolPanel = panel;
            return panel;
        }

        bool hasPanel;
        juce::Component::SafePointer<juce::Component> toolPanel;
    };

    struct TwoEffectApp : KeyedApp
    {
        void registerEffects() override
        {
            addEffect (std::make_unique<PanelLayer> (true));
            addEffect (std::make_unique<PanelLayer> (false));
        }
    };

    ScreenWindow window (new TwoEffectApp());
    auto* app = window.app;
    window.loadPhoto (64, 48);
    auto base = std::make_unique<Layer>();
    app->getLayerManager()->addLayer (base);

    app->selectEffect (0, false);
    EXPECT_TRUE (app->subToolBar->isVisible());
    EXPECT_EQ (app->subToolBar->getBounds(), juce::Rectangle<int> (0, 33, 1024, 30));
    EXPECT_TRUE (app->subToolInside->isVisible());
    auto* withPanel = static_cast<PanelLayer*> (app->getLayerManager()->getEffectLayer());
    auto* panel = withPanel->toolPanel.getComponent();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParentComponent(), app->subToolInside);
    EXPECT_EQ (panel->getX(), (1024 - 200) / 2); // centred in the area left of the panel
    EXPECT_EQ (app->getDocument()->getY(), 63); // the view starts below the bar

    app->selectEffect (1, false);
    EXPECT_FALSE (app->subToolBar->isVisible());
    EXPECT_FALSE (app->subToolInside->isVisible());
    EXPECT_EQ (withPanel->toolPanel, nullptr); // the replaced panel is deleted, not dropped
    EXPECT_EQ (app->getDocument()->getY(), 3 + 30); // topBar.bottom - 30 + 30

    app->selectEffect (0, false);
    EXPECT_TRUE (app->subToolBar->isVisible());
}

TEST (MainScreen, CropPopoverStartsFromTheWorkingCopyAndClampsItsRectangle)
{
    ScreenWindow window;
    auto* app = window.app;
    window.openPhoto();
    const auto workingCopy = getProductFolder().getChildFile (GenericAppComponent::workingCopyFileName);
    SxImageRgbaBytes copy (300, 200);
    ASSERT_TRUE (copy.saveToCacheFile (GenericAppComponent::workingCopyFileName));

    window.clickWithPointer (window.positionOf (window.child ("cropButton"), { 25, 15 }));
    auto* panel = findCropPanel (*app);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->sourceImage->width, 300);
    EXPECT_FALSE (window.child ("savePhotoButton").isEnabled()); // modal: the controls are off
    EXPECT_EQ (panel->getWidth(), juce::jmin (1024, 768) * 2 / 3);

    // An edge outside 0..1 is clamped before the cut: width trunc ((R - L) x 300), height
    // trunc ((B - T) x 200) of the clamped rectangle the panel reports.
    panel->setCropRect ({ -0.5f, 0.25f, 1.5f, 0.75f }, 0);
    int mode = -1;
    const auto reported = panel->getCropRect (mode);
    const float left = juce::jmax (reported.left, 0.0f), top = juce::jmax (reported.top, 0.0f);
    const float right = juce::jmin (reported.right, 1.0f), bottom = juce::jmin (reported.bottom, 1.0f);
    app->controlChanged (panel->applyButton);
    ASSERT_NE (window.keyed().cropped, nullptr);
    EXPECT_EQ (window.keyed().cropped->width, (int) ((right - left) * 300.0f));
    EXPECT_EQ (window.keyed().cropped->height, (int) ((bottom - top) * 200.0f));
    EXPECT_EQ (window.keyed().cropped->width, 300);
    EXPECT_NEAR (window.keyed().cropped->height, 100, 1);
    EXPECT_EQ (app->cropRectangle.left, 0.0f);
    EXPECT_EQ (app->cropRectangle.right, 1.0f);
    EXPECT_EQ (app->cropRectangle.top, top);
    EXPECT_TRUE (pumpUntil ([&]
                            { return findCropPanel (*app) == nullptr; }));
    EXPECT_TRUE (window.child ("savePhotoButton").isEnabled());
    EXPECT_TRUE (workingCopy.existsAsFile()); // the copy stays for the next crop

    // The next opening starts from the last rectangle; Escape changes nothing.
    window.keyed().cropped.reset();
    window.clickWithPointer (window.positionOf (window.child ("cropButton"), { 25, 15 }));
    panel = findCropPanel (*app);
    ASSERT_NE (panel, nullptr);
    EXPECT_NEAR (panel->getCropRect (mode).top, 0.25f, 0.01f);
    pressKeyInto (window, *panel, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([&]
                            { return findCropPanel (*app) == nullptr && window.child ("savePhotoButton").isEnabled(); }));
    EXPECT_EQ (window.keyed().cropped, nullptr);
    EXPECT_EQ (app->cropRectangle.top, top);
    workingCopy.deleteFile();
}

TEST (MainScreen, EscapeClosesTheCropPopOverAfterClicksInsideItWithNoFocusPlacedByHand)
{
    ScreenWindow window;
    auto* app = window.app;
    window.openPhoto();
    const auto workingCopy = getProductFolder().getChildFile (GenericAppComponent::workingCopyFileName);
    SxImageRgbaBytes copy (300, 200);
    ASSERT_TRUE (copy.saveToCacheFile (GenericAppComponent::workingCopyFileName));

    struct Case
    {
        const char* button;
        std::function<juce::Component*()> open; // the pop-over's content, when it is open
        std::function<void (juce::Component&)> clickInside;
    };

    const Case cases[] = {
        { "cropButton", [&]
          { return static_cast<juce::Component*> (findCropPanel (*app)); },
          [&] (juce::Component& panel)
          {
              // "Square", then the photo: the focus goes wherever these clicks put it.
              auto& crop = static_cast<CropController&> (panel);
              auto* square = crop.segmentBar->segmentButtons.at (1);
              window.clickWithPointer (window.positionOf (*square, square->getLocalBounds().getCentre()));
              window.clickWithPointer (window.positionOf (*crop.insideComponent, crop.insideComponent->getLocalBounds().getCentre()));
          } },
    };

    for (const auto& c : cases)
    {
        // The window has the keyboard; from here on only clicks and keys move the focus.
        ASSERT_TRUE (takeKeyboardFocus (window, *app)) << c.button;
        window.clickWithPointer (window.positionOf (window.child (c.button), { 25, 15 }));
        ASSERT_TRUE (pumpUntil ([&]
                                { return c.open() != nullptr && ! window.child ("savePhotoButton").isEnabled(); }))
            << c.button;
        c.clickInside (*c.open());
        ASSERT_NE (c.open(), nullptr) << c.button << ": a click inside closed it";

        window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (pumpUntil ([&]
                                { return c.open() == nullptr && window.child ("savePhotoButton").isEnabled(); }))
            << c.button << ": Escape left it open";
        EXPECT_EQ (window.keyed().cropped, nullptr) << c.button;
    }

    workingCopy.deleteFile();
}

TEST (MainScreen, CropApplyTheCutBecomesThePhotoKeepsTheEffectAndSavesAtItsSize)
{
    const auto previousFolder = getProductFolder();
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    setProductFolder (folder.getFile());

    {
        auto* app = new CropApp();
        KitTestWindow window (1024, 768, app, true);
        const auto photoFile = folder.getFile().getChildFile ("ramp.png");
        const auto png = makeRampPng (2400, 1600);
        photoFile.replaceWithData (png.getData(), png.getSize());

        const auto idle = [&]
        { return ! app->isRenderRunning() && app->controlsEnabled && findCropPanel (*app) == nullptr; };

        app->openImage (photoFile, false);
        ASSERT_TRUE (pumpUntil (idle));
        auto* effect = app->getLayerManager()->getEffectLayer();
        ASSERT_NE (effect, nullptr);
        const auto settings = settingsOf (*effect);

        // The middle half of the height through the real buttons.
        window.clickWithPointer (window.positionOf (*app->findScreenChild ("cropButton"), { 25, 15 }));
        auto* panel = findCropPanel (*app);
        ASSERT_NE (panel, nullptr);
        panel->setCropRect ({ 0.0f, 0.25f, 1.0f, 0.75f }, 0);

        // The panel keeps the rectangle in its own pixels: the cut follows what it reports.
        int mode = -1;
        const auto rect = panel->getCropRect (mode);
        ASSERT_NEAR (rect.top, 0.25f, 0.01f);
        ASSERT_NEAR (rect.bottom, 0.75f, 0.01f);
        const int cutW = (int) ((rect.right - rect.left) * 2400.0f), cutH = (int) ((rect.bottom - rect.top) * 1600.0f);
        const int firstRow = (int) (rect.top * 1600.0f);
        window.clickWithPointer (window.positionOf (*panel->applyButton, panel->applyButton->getLocalBounds().getCentre()));
        ASSERT_TRUE (pumpUntil (idle));

        // Its first row is that row of the photo (red = row / 8), its last column 2399.
        ASSERT_NE (app->originalImage, nullptr);
        EXPECT_EQ (app->originalImage->width, cutW);
        EXPECT_EQ (app->originalImage->height, cutH);
        EXPECT_EQ (cutW, 2400);
        EXPECT_NEAR (cutH, 800, 8);
        EXPECT_NEAR (pixelAt (*app->originalImage, 0, 0).r, firstRow / 8, 1);
        EXPECT_NEAR (pixelAt (*app->originalImage, cutW - 1, cutH - 1).r, (firstRow + cutH - 1) / 8, 1);
        EXPECT_EQ (pixelAt (*app->originalImage, cutW - 1, cutH - 1).g, 2399 / 10);

        // Spans a = W - 1 and b = H - 1 fitted into 1100: width span 1100, height span
        // b x 1100 / a (about 366 for 2400 x 800).
        const int previewH = (cutH - 1) * 1100 / (cutW - 1) + 1;
        ASSERT_NE (app->previewImage, nullptr);
        EXPECT_EQ (app->previewImage->width, 1101);
        EXPECT_EQ (app->previewImage->height, previewH);
        ASSERT_NE (app->document->getImage(), nullptr);
        EXPECT_EQ (app->document->getImage(), app->compositeImage);
        EXPECT_EQ (app->compositeImage->width, 1101);
        EXPECT_EQ (app->compositeImage->height, previewH);

        // The same effect instance with its settings; the rebuild left one undo state.
        EXPECT_EQ (app->getLayerManager()->getEffectLayer(), effect);
        EXPECT_TRUE (settingsOf (*effect) == settings);
        EXPECT_EQ (app->undoStore.currentIndex, 0);

        // The working copy is still the photo as opened, for the next crop.
        SxImageRgbaBytes copy;
        ASSERT_TRUE (copy.loadFromCacheFile (GenericAppComponent::workingCopyFileName, false));
        EXPECT_EQ (copy.width, 2400);
        EXPECT_EQ (copy.height, 1600);

        // A save renders the cropped photo at its own size (the long side is over 2000).
        app->answer = folder.getFile().getChildFile ("cropped.png");
        app->savePhoto();
        EXPECT_TRUE (app->failures.isEmpty()) << app->failures.joinIntoString ("\n");
        const auto saved = loadImageFile (app->answer.getFullPathName());
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->width, cutW);
        EXPECT_EQ (saved->height, cutH);
    }

    setProductFolder (previousFolder);
}
