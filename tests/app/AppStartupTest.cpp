// The application component chain as the program starts it: product values and switches,
// the version bookkeeping, the built-in preset install rule, the effect list, the busy
// overlay, the deferred first screen, and the main window's size and saved state.

#include "app/GenericAppDocument.h"
#include "app/GenericApplication.h"
#include "app/OrloMainWindow.h"
#include "app/SxAppIcon.h"
#include "app/VantrokeAppComponent.h"
#include "core/properties/SxProductFolder.h"
#include "effects/crease/AutoFoldEffect.h"
#include "effects/crease/CreaseEffect.h"
#include "effects/crease/CrumpleEffect.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerRegistry.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/app/MenuTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/indicators/SxActivityContainer.h"

#include <gtest/gtest.h>

#include <future>
#include <typeinfo>

namespace
{
/** Each test starts from an empty product folder of its own. */
struct FreshProductFolder : ::testing::Test
{
    // By the time this body runs, the member initialisers have already saved the old folder in
    // previous, so the switch cannot overwrite what the destructor restores.
    FreshProductFolder() { setProductFolder (folder.getFile()); }

    ~FreshProductFolder() override
    {
        // A TemporaryFile deletes a single file by itself, not a folder with contents, so the tree
        // is removed here. This happens before the previous product folder is set again.
        folder.getFile().deleteRecursively();
        setProductFolder (previous);
    }

    juce::File presetFolder (const juce::String& effect) const
    {
        return folder.getFile().getChildFile ("EffectPresets").getChildFile (effect);
    }

    juce::File previous = getProductFolder();
    juce::TemporaryFile folder;
};

/** An effect whose built-in table is two small files. */
struct TableEffect : Layer
{
    // The application works with instances made from the registered effect, so a test never holds
    // the object that installs. That is why the install count is static; tests set it back to 0
    // before they start a component.
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<TableEffect>(); }
    juce::String getDisplayName() const override { return "Table"; }

    void installDefaultPresets() override
    {
        ++installs;
        static const char thumbnail[] = "jpg bytes", settings[] = "<plist/>";
        // Each install writes exactly two files, a thumbnail and its settings. The tests look at
        // the number of files, not at their contents, which are no real image or preset.
        installPresetFile ("Table 01.jpg", thumbnail, sizeof (thumbnail), {});
        installPresetFile ("Table 01.pre", settings, sizeof (settings), {});
    }

    static inline int installs = 0;
};

// A product with the table effect as its only one, so the expected number of installs and files
// depends on a single preset folder.
struct TableProduct : GenericAppComponentLayers
{
    juce::String getProductName() override { return "TableProduct"; }
    void registerEffects() override { addEffect (std::make_unique<TableEffect>()); }
};

int countFiles (const juce::File& folder, const juce::String& pattern = "*")
{
    // Counts files directly in the folder, not in subfolders; a folder that does not exist counts
    // as 0.
    return folder.getNumberOfChildFiles (juce::File::findFiles, pattern);
}

/** The table effect whose install waits until the test opens its gate. */
struct GatedTableEffect : TableEffect
{
    // Has to be overridden again: the inherited version would make a plain TableEffect, whose
    // install does not wait.
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<GatedTableEffect>(); }

    void installDefaultPresets() override
    {
        // Blocks the thread that runs the install until the gate opens. The gate must hold a valid
        // future by then, so a Gate has to exist before the component is initialised.
        gate.wait();
        TableEffect::installDefaultPresets();
    }

    // Static for the same reason as the install count: the application makes the instance, so the
    // test has no object to hand the future to.
    static inline std::shared_future<void> gate;
};

/** Records when, where and over how many files the install's completion arrives. */
struct GatedTableProduct : TableProduct
{
    void registerEffects() override { addEffect (std::make_unique<GatedTableEffect>()); }

    void builtInPresetsInstalled() override
    {
        // Everything is recorded before the base class reacts, so the file count is the one at the
        // moment the completion arrived.
        ++completions;
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        filesWhenDone = countFiles (getProductFolder().getChildFile ("EffectPresets").getChildFile ("Table"));
        TableProduct::builtInPresetsInstalled();
    }

    // -1 means the completion never came, which a count of 0 files could not tell apart.
    int completions = 0, filesWhenDone = -1;
    bool onMessageThread = false;
};

/** The install's gate. */
struct Gate : TestGate
{
    // The base class is constructed first, so its future is ready to be shared here. Its
    // destructor opens the gate, which also frees the install when an assertion ends the test
    // early.
    Gate() { GatedTableEffect::gate = future; }
};
} // namespace

//==============================================================================
TEST_F (FreshProductFolder, FirstStartWritesTheVersionAndFillsEveryPresetFolderFromItsTable)
{
    {
        // The inner block ends the first run completely, so the second component below starts from
        // what the first one left on disk.
        VantrokeAppComponent app;
        EXPECT_EQ (getAppComponent(), &app);
        app.initialise();
        // The install runs on a worker; counting files without this wait could catch a folder half
        // filled.
        app.waitForBuiltInPresetInstall();
        // The component keeps the previous run's version, 0 as nothing was stored, while the
        // settings already hold the current one. The second run therefore reads 67584 as its last
        // version.
        EXPECT_EQ (app.lastVersionNumber, 0);
        EXPECT_EQ (app.currentVersionNumber, 67584);
        EXPECT_EQ (app.getUserSettings()->getIntValue ("lastVersionNumber"), 67584);

        // The program's own start hands its compiled-in presets over: 25 fold, 25 crease
        // and 20 crumple presets, each a ".pre" with its ".jpg" thumbnail.
        for (const auto& [effect, expected] : { std::pair { "Fold", 25 }, { "Crease", 25 }, { "Crumple", 20 } })
        {
            EXPECT_EQ (countFiles (presetFolder (effect), "*.pre"), expected) << effect;
            EXPECT_EQ (countFiles (presetFolder (effect), "*.jpg"), expected) << effect;
        }
        // An empty value is not the same as a missing one: a missing useImageLocation defaults to
        // true, a stored empty text must read as false.
        app.getUserSettings()->setValue ("useImageLocation", juce::String());
        app.saveUserSettings();
    }

    VantrokeAppComponent second;
    second.initialise();
    EXPECT_EQ (second.lastVersionNumber, 67584);
    EXPECT_FALSE (second.useImageLocation); // stored empty reads false
}

TEST_F (FreshProductFolder, APresetFolderWithOneFileIsFilledAgainOneWithTwoIsLeftAlone)
{
    struct Case
    {
        // -1 stands for no folder at all, which differs from an existing folder with a number of
        // files in it.
        int filesBefore;
        int installs;
        int filesAfter;
    };

    // The table adds two files: a missing folder ends with 2, one file of the user's with 1 + 2 =
    // 3. Two files already there mean no install, so the count stays 2.
    for (auto c : { Case { -1, 1, 2 }, Case { 1, 1, 3 }, Case { 2, 0, 2 } })
    {
        const auto presets = folder.getFile().getChildFile ("TableProduct").getChildFile ("EffectPresets").getChildFile ("Table");
        // All cases use the same folder, so the files of the case before must go first.
        presets.deleteRecursively();

        if (c.filesBefore >= 0)
            presets.createDirectory();

        // The names differ from the table's, so an install adds to these files instead of
        // replacing one, and the totals stay distinct.
        for (int i = 0; i < c.filesBefore; ++i)
            presets.getChildFile ("Mine " + juce::String (i) + ".pre").replaceWithText ("x");

        setProductFolder (folder.getFile().getChildFile ("TableProduct"));
        TableEffect::installs = 0;
        TableProduct app;
        app.initialise();
        app.waitForBuiltInPresetInstall();
        EXPECT_EQ (TableEffect::installs, c.installs) << c.filesBefore;
        EXPECT_EQ (countFiles (presets), c.filesAfter) << c.filesBefore;
    }
}

TEST_F (FreshProductFolder, TheStartLeavesThePresetInstallToAWorkerAndHearsWhenItIsDone)
{
    setProductFolder (folder.getFile().getChildFile ("TableProduct"));
    TableEffect::installs = 0;
    GatedTableProduct app;
    Gate gate; // goes before the component, whose destructor waits for the install

    // initialise returns while the install still waits; nothing is announced meanwhile
    app.initialise();
    // Being still busy after initialise has returned shows that the start does not wait for the
    // worker.
    EXPECT_TRUE (app.isInstallingBuiltInPresets());
    // Gives a completion sent too early the time to be delivered; without running messages the
    // zero below would prove little.
    pumpMessages (100);
    EXPECT_EQ (app.completions, 0);

    // once it has written both files the component hears of it, once, on its own thread
    gate.open();
    EXPECT_TRUE (pumpUntil ([&]
                            { return app.completions > 0; }));
    // Keeps messages running after the first completion, so that a second one would show up in the
    // count.
    pumpMessages (100);
    EXPECT_EQ (app.completions, 1);
    EXPECT_TRUE (app.onMessageThread);
    // Counted inside the completion itself: both files were on disk before it was announced.
    EXPECT_EQ (app.filesWhenDone, 2);
    EXPECT_EQ (TableEffect::installs, 1);
    EXPECT_FALSE (app.isInstallingBuiltInPresets());
}

TEST_F (FreshProductFolder, ProductValuesEffectsAndRenderSize)
{
    VantrokeAppComponent app;
    app.initialise();
    EXPECT_EQ (app.getProductName(), "Vantroke");
    EXPECT_EQ (app.getShortName(), "Vantroke");
    EXPECT_EQ (app.getProjectExtension(), "ohp");
    EXPECT_EQ (app.getPreviewSize(), juce::Rectangle<float> (0, 0, 1100, 1100));
    EXPECT_TRUE (app.usesAreaAverageScaling());
    EXPECT_FALSE (app.isLayerStackMode());
    EXPECT_FALSE (app.offersManualRendering());
    EXPECT_TRUE (app.isHost (0));
    EXPECT_FALSE (app.isHost (1));
    EXPECT_EQ (app.getMaximumImageSize(), 2 * getMaxTextureSize());

    // Fold, crease, crumple, in that order, in one group named after the product with the
    // icon at 128 x 128.
    auto& groups = app.getEffectGroups();
    ASSERT_EQ (groups.size(), 1u);
    EXPECT_EQ (groups[0].name, "Vantroke");
    EXPECT_EQ (groups[0].icon.getBounds(), juce::Rectangle<int> (0, 0, 128, 128));
    ASSERT_EQ (groups[0].effects.size(), 3u);
    EXPECT_EQ (typeid (*groups[0].effects[0]), typeid (AutoFoldEffect));
    EXPECT_EQ (typeid (*groups[0].effects[1]), typeid (CreaseEffect));
    EXPECT_EQ (typeid (*groups[0].effects[2]), typeid (CrumpleEffect));
    EXPECT_FALSE (isRegisteredPrototype (groups[0].effects[0])); // working instances, not prototypes
    // The class name of a working effect is enough to make another of its kind, so its class is
    // known to the layer registry.
    EXPECT_NE (createLayerByClassName (getLayerClassName (*groups[0].effects[1])), nullptr);

    const auto count = groups[0].effects.size();
    EXPECT_NE (app.addEffect (std::make_unique<TableEffect>()), nullptr);
    // groups is a reference to the application's own list, so the added effect shows up here, at
    // the end of the existing group, without asking again.
    EXPECT_EQ (groups[0].effects.size(), count + 1);
    EXPECT_EQ (typeid (*groups[0].effects.back()), typeid (TableEffect));

    struct Case
    {
        const char* stored; // null: missing
        float side;
    };

    auto* user = app.getUserSettings();

    // Only a stored 0 or 1 chooses a smaller square. Any other case here, be it 7, a negative
    // number or no value, falls back to 2400.
    for (auto c : { Case { "0", 850 }, Case { "1", 1400 }, Case { "7", 2400 }, Case { nullptr, 2400 }, Case { "-3", 2400 } })
    {
        // Removing the value matters because the case before stored "7", which would otherwise
        // still be there. The message below also avoids streaming a null pointer.
        if (c.stored == nullptr)
            user->removeValue ("RenderSize");
        else
            user->setValue ("RenderSize", c.stored);

        EXPECT_EQ (app.getRenderSize(), juce::Rectangle<float> (0, 0, c.side, c.side)) << (c.stored ? c.stored : "missing");
    }
}

TEST_F (FreshProductFolder, OverlaySuppressionLastsOneAskAndQuitRemovesTheWorkingCopy)
{
    VantrokeAppComponent app;
    app.initialise();
    EXPECT_TRUE (app.shouldShowActivityOverlay());
    // The flag is used up by the question itself: the first ask returns false and clears it, the
    // next returns true. Code that asks twice for one decision would get two different answers.
    app.suppressOverlayOnce = true;
    EXPECT_FALSE (app.shouldShowActivityOverlay());
    EXPECT_TRUE (app.shouldShowActivityOverlay());

    // Detached first: made, but not shown; a later attaching call reuses it as it is.
    app.showActivityOverlay ("Working", true, false);
    auto* overlay = app.getActivityOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent(), nullptr);
    // Asks for attachment, yet the existing overlay is returned as it was, still without a parent.
    // Only after hideActivityOverlay does a new call make one that is attached to the document.
    app.showActivityOverlay ("Rendering", false, true);
    EXPECT_EQ (app.getActivityOverlay(), overlay);
    EXPECT_EQ (overlay->getParentComponent(), nullptr);
    app.hideActivityOverlay();
    EXPECT_EQ (app.getActivityOverlay(), nullptr);

    app.showActivityOverlay ("Rendering", true, true);
    ASSERT_NE (app.getActivityOverlay(), nullptr);
    EXPECT_EQ (app.getActivityOverlay()->getParentComponent(), app.document);
    app.hideActivityOverlay();

    const auto workingCopy = getProductFolder().getChildFile ("origBeforeEdit.tmp");
    workingCopy.replaceWithText ("photo");
    // confirmQuit does more than answer: it also deletes the working copy from the product folder,
    // so it should be called only when the program is really about to quit.
    EXPECT_TRUE (app.confirmQuit());
    EXPECT_FALSE (workingCopy.exists());
    EXPECT_TRUE (app.confirmQuit()); // nothing to delete is no reason to refuse
}

TEST_F (FreshProductFolder, TheFirstScreenIsFinished100MsAfterTheStartMessage)
{
    VantrokeAppComponent app;
    app.initialise();
    // 5 differs from the component's initial 0, so the moment the stored value is taken over can
    // be seen.
    app.getUserSettings()->setValue ("lastNotifyValue", 5);
    app.getUserSettings()->setValue ("PresetManagerOpened", false);
    // Only starts a timer. The stored values are taken over when it fires, so lastNotifyValue is
    // still 0 on return and messages have to run before it becomes 5.
    app.restorePanelState();
    EXPECT_TRUE (app.isTimerRunning (GenericAppComponentLayers::restorePanelStateTimerId));
    EXPECT_EQ (app.lastNotifyValue, 0);
    ASSERT_TRUE (pumpUntil ([&]
                            { return app.lastNotifyValue == 5; }));
    // The timer stops itself after one run and leaves the notify timer going at 3000 ms. The
    // browser follows the false stored above; the effect panel, for which this test stores
    // nothing, is to open.
    EXPECT_FALSE (app.isTimerRunning (GenericAppComponentLayers::restorePanelStateTimerId));
    EXPECT_EQ (app.getTimerInterval (GenericAppComponent::notifyTimerId), 3000);
    EXPECT_FALSE (app.presetBrowserShouldOpen);
    EXPECT_TRUE (app.effectPanelShouldOpen);
}

TEST (AppIcon, IsTheCompiledInIconPng)
{
    // The full-size picture; the effect group shows the icon at 128 x 128.
    const auto icon = getApplicationIcon();
    ASSERT_TRUE (icon.isValid());
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (0, 0, 1024, 1024));
}

//==============================================================================
TEST (MainWindow, ContentSizeFromInjectedDisplayLists)
{
    using Areas = juce::Array<juce::Rectangle<int>>;
    using R = juce::Rectangle<int>;

    struct Case
    {
        Areas areas;
        int width, height;
    };

    // Displays side by side count as one desktop: 3840 + 3840 = 7680 gives the capped 1920 x 1497.
    // If the empty display at x 5000 counted, the width would be 1500 and not 0.3 x 3840 = 1152.
    // No display at all gives the smallest size.
    const Case cases[] = {
        { Areas { R (0, 0, 1920, 1050) }, 1024, 601 },
        { Areas { R (0, 0, 4000, 2000) }, 1200, 780 },
        { Areas { R (0, 0, 3840, 2100), R (3840, 0, 3840, 2100) }, 1920, 1497 },
        { Areas { R (0, 0, 3840, 2100), R (5000, 0, 0, 0) }, 1152, 748 }, // an empty display does not count
        { Areas {}, 1024, 601 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OrloMainWindow::getContentSizeForUserAreas (c.areas), juce::Point<int> (c.width, c.height)) << c.width;
}

TEST (MainWindow, OnlyAStateThatShowsOnADisplayIsRestored)
{
    const juce::Array<juce::Rectangle<int>> desktop { juce::Rectangle<int> (0, 0, 1920, 1080) };

    struct Case
    {
        // The window state as JUCE writes it: x, y, width and height, with "fs" in front for a
        // full-screen window.
        const char* state;
        bool restorable;
    };

    for (auto c : { Case { "100 100 1200 700", true }, Case { "fs 0 0 1920 1080", true }, Case { "5000 5000 1200 700", false }, // on no display
                    Case { "1900 100 1200 700", false }, // 20 pixels show
                    Case { "100 100 99999999 700", false },
                    Case { "100 100 1200", false },
                    Case { "a b c d", false },
                    Case { "", false } })
        EXPECT_EQ (OrloMainWindow::isRestorableWindowState (c.state, desktop), c.restorable) << c.state;

    // Without a display nothing can be visible, so even a well-formed state is refused.
    EXPECT_FALSE (OrloMainWindow::isRestorableWindowState ("100 100 1200 700", {}));
}

TEST_F (FreshProductFolder, TheSmallestWindowIsTheOneAFirstStartOpensOnASmallDesktop)
{
    // The test's display is narrower than 3414 pixels: the content comes out at its
    // smallest, 1024 x 601 (0.3 x the width raised to 1024, at least 601 high).
    ASSERT_LT (juce::Desktop::getInstance().getDisplays().getTotalBounds (true).getWidth(), 3414);
    auto window = std::make_unique<OrloMainWindow>();
    // The window's peer supplies the frame size used below, and it exists only once the window is
    // on the desktop.
    ASSERT_TRUE (pumpUntil ([&]
                            { return window->isShowing() && window->getPeer() != nullptr; }));

    // The window holds the content at exactly that size below its menu bar.
    auto* content = window->getContentComponent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 1024);
    EXPECT_EQ (content->getHeight(), 601);
    // A missing menu bar becomes 0 and fails the next check, instead of crashing the test through
    // a null pointer.
    const int menuBar = window->getMenuBarComponent() != nullptr ? window->getMenuBarComponent()->getHeight() : 0;
    EXPECT_GT (menuBar, 0);
    EXPECT_EQ (window->getWidth(), 1024);
    EXPECT_EQ (window->getHeight(), 601 + menuBar);

    // The limits (which count the window manager's frame: none on the test's server) allow
    // no smaller window, and the window itself is not below them.
    const auto frame = window->getPeer()->getFrameSize();
    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    // The limits include the frame, while the window's own width and height do not, so the frame
    // is added before comparing.
    EXPECT_EQ (limits->getMinimumWidth(), window->getWidth() + frame.getLeftAndRight());
    EXPECT_EQ (limits->getMinimumHeight(), window->getHeight() + frame.getTopAndBottom());

    // Dragged smaller, it stops at that size.
    window->setBoundsConstrained (window->getBounds().withSize (900, 500));
    // setBoundsConstrained applies the limits, which a plain setBounds would not. Both 900 and 500
    // lie below them, so both sides stop at the minimum.
    EXPECT_EQ (window->getWidth(), 1024);
    EXPECT_EQ (window->getHeight(), 601 + menuBar);
    EXPECT_EQ (content->getHeight(), 601);
}

TEST_F (FreshProductFolder, SeveralMovesWriteTheWindowStateOnceAfterTheLast)
{
    auto window = std::make_unique<OrloMainWindow>();
    auto* user = window->mainComponent->getUserSettings();
    ASSERT_NE (user, nullptr);
    EXPECT_FALSE (user->containsKey ("windowSavedState"));

    // Each move only replaces the remembered state and starts the delay again; the settings stay
    // untouched, so a long drag does not write at every step.
    for (int i = 1; i <= 3; ++i)
    {
        window->setTopLeftPosition (window->getPosition().translated (7, 5));
        EXPECT_TRUE (window->windowStatePending);
        EXPECT_EQ (window->getTimerInterval(), OrloMainWindow::windowStateSaveDelayMs); // restarted by every move
        EXPECT_FALSE (user->containsKey ("windowSavedState"));
    }

    const auto last = window->getWindowStateAsString();
    EXPECT_EQ (window->pendingWindowState, last);

    // Called directly, so the test need not sit out the delay. The pending state is stored, and
    // the timer stops until the next move.
    window->timerCallback(); // the 10 s are over
    EXPECT_EQ (user->getValue ("windowSavedState"), last);
    EXPECT_FALSE (window->windowStatePending);
    EXPECT_FALSE (window->isTimerRunning());

    // A marker in place of the real state: with nothing pending, another callback must not write,
    // and the marker would be lost if it did.
    user->setValue ("windowSavedState", "written once");
    window->timerCallback();
    EXPECT_EQ (user->getValue ("windowSavedState"), "written once");
}

TEST_F (FreshProductFolder, TheStartsSettingsReachTheDiskOnAQuitRightAfterTheStartAndOnALaterOne)
{
    // Makes the main window build the real product's component for as long as this object lives;
    // the settings file then carries the product's name.
    const ScopedMainComponentFactory product ([]() -> GenericAppComponent*
                                              { return new VantrokeAppComponent(); });
    const auto plist = folder.getFile().getChildFile ("Vantroke.plist");

    // With 0 the window goes almost at once after the start, with 300 the messages the start left
    // behind get time to run. The settings must reach the disk either way.
    for (const int messagesMs : { 0, 300 })
    {
        // Removes the file of the round before, so that a round that writes nothing cannot pass on
        // old contents.
        plist.deleteFile();

        {
            auto window = std::make_unique<OrloMainWindow>();
            pumpMessages (messagesMs);
        }

        // What the start writes: the version of this run and a fresh project.
        juce::PropertiesFile::Options options;
        // These options must lead to the same path as plist above: the folder, the application
        // name and the suffix together form the file name.
        options.applicationName = "Vantroke";
        options.filenameSuffix = "plist";
        options.folderName = folder.getFile().getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // A separate object that loads the file itself, so the values checked come from the disk
        // and not from the destroyed window's memory.
        juce::PropertiesFile onDisk (options);
        ASSERT_TRUE (plist.existsAsFile()) << messagesMs;
        EXPECT_EQ (onDisk.getIntValue ("lastVersionNumber"), 67584) << messagesMs;
        EXPECT_TRUE (onDisk.getBoolValue ("freshProject")) << messagesMs;
    }
}

//==============================================================================
namespace
{
/** The framework's application object without a start-up of its own. */
struct TestApplication : GenericApplication
{
    // The empty initialise opens no window and makes no component; each test sets mainComponent
    // itself and clears it before its window is destroyed.
    const juce::String getApplicationName() override { return "VtTestApplication"; }
    void initialise (const juce::String&) override {}
};
} // namespace

TEST (Application, StartupArgumentsReachTheComponent)
{
    TestApplication application;
    // Constructing the application object is enough to make it the one getGenericApplication
    // returns.
    EXPECT_EQ (getGenericApplication(), &application);
    KitTestWindow window (900, 600, new VantrokeAppComponent());
    application.mainComponent = window.app;

    // The quotes are removed and the text is split at the first comma only: "in put.jpg,out,1.png"
    // gives the input "in put.jpg" and the output "out,1.png", which keeps its own comma.
    application.handleStartupCommandLine (nullptr, { "-r", "\"in put.jpg,out,1.png\"" });
    EXPECT_TRUE (window.app->batchMode);
    EXPECT_EQ (window.app->batchInputPath, "in put.jpg");
    EXPECT_EQ (window.app->batchOutputPath, "out,1.png");

    const juce::TemporaryFile photo (".jpg");
    photo.getFile().replaceWithText ("x");
    // Cleared so that the check below shows that a plain path does not turn batch mode on. The
    // file holds a single letter and no image: only the request is looked at, not the opening.
    window.app->batchMode = false;
    application.handleStartupCommandLine (nullptr, { photo.getFile().getFullPathName() });
    EXPECT_FALSE (window.app->batchMode);
    EXPECT_EQ (window.app->requestedImageFile, photo.getFile());
    // The window is declared after the application and destroyed before it, taking the component
    // along; the application must not keep a pointer to it.
    application.mainComponent = nullptr;
}

TEST (Application, SecondStartsWaitForModalActivityAndRendersThenOpenInOrder)
{
    TestApplication application;
    KitTestWindow window (900, 600, new VantrokeAppComponent());
    auto* app = window.app;
    application.mainComponent = app;
    const juce::TemporaryFile photo (".png");
    {
        // A photo that opens: a failed open would show its (modal) alert.
        juce::Image tiny (juce::Image::RGB, 4, 3, true);
        // The stream closes at the end of this block, so the whole picture is on disk before
        // anything tries to open it.
        juce::FileOutputStream out (photo.getFile());
        juce::PNGImageFormat().writeImageToStream (tiny, out);
    }

    juce::Component dialog;
    app->addAndMakeVisible (dialog);
    // Stands in for an open dialog: while it lasts, second starts are received but held back.
    app->beginModalActivity (&dialog, 1);
    application.secondStartArrived ({ photo.getFile().getFullPathName() });
    // The extension is in capitals while the product's is "ohp", so the comparison must ignore
    // case for this to be taken as a project.
    application.secondStartArrived ({ "/elsewhere/project.OHP" });
    application.secondStartArrived ({});
    pumpMessages (100);
    EXPECT_EQ (app->requestedImageFile, juce::File());
    // The start without arguments waits in the queue like the others, hence 3 and not 2.
    // receivedSecondStarts has the same number, as it notes arrivals whether or not they were
    // handled.
    EXPECT_EQ (application.pendingSecondStarts.size(), 3u);
    EXPECT_EQ (application.receivedSecondStarts.size(), 3);

    // Nothing else is called for the queue: ending the activity and running messages is enough for
    // it to empty.
    app->endModalActivity (&dialog);
    // Each start waits for the render the one before it began: slow under ThreadSanitizer.
    ASSERT_TRUE (pumpUntil ([&]
                            { return application.pendingSecondStarts.empty(); },
                            60000));
    EXPECT_EQ (app->requestedImageFile, photo.getFile());
    EXPECT_EQ (app->requestedProjectFile, juce::File ("/elsewhere/project.OHP"));

    // Never in the middle of a render: it waits for the render's end.
    app->requestedImageFile = juce::File();
    // The flag is set by hand, so the test decides when the render ends. requestedImageFile was
    // emptied before, or the same photo's second request could not be seen.
    app->renderBusy = true;
    application.secondStartArrived ({ photo.getFile().getFullPathName() });
    // Long enough for a start that ignored the render to show itself.
    pumpMessages (300);
    EXPECT_EQ (app->requestedImageFile, juce::File());
    app->renderBusy = false;
    // Clearing the flag sends no notice, so the waiting start has to look again by itself while
    // messages run.
    ASSERT_TRUE (pumpUntil ([&]
                            { return app->requestedImageFile == photo.getFile(); }));
    application.mainComponent = nullptr;
}
