// The application's preset road: saving through the naming dialog, the file it writes,
// applying a clicked preset (at once or 100 ms later behind "Loading Preset"), the
// built-in reinstall, and the preset-thumbnail renderer of the modes that switch it on.

#include "app/GenericAppComponent.h"
#include "app/StaticImageLayer.h"
#include "app/VantrokeAppComponent.h"
#include "app/presets/PresetFile.h"
#include "app/preview/RenderThread.h"
#include "core/properties/SxProductFolder.h"
#include "effects/crease/CreaseEffect.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RenderWorkerSupport.h"
#include "tests/effects/LayerTestHost.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/indicators/SxActivityContainer.h"

#include <gtest/gtest.h>

namespace
{
/** A product with the test effect ("Test": it adds addend to every pixel). */
struct PresetRoadApp : GenericAppComponent
{
    ~PresetRoadApp() override
    {
        // A render the last click started reads this fixture's photo: it ends before the
        // photo goes (the base only stops it after the derived members are gone).
        stopRenderWorker (*this);
    }

    juce::String getProductName() override { return "PresetRoad"; }
    void registerEffects() override { addEffect (std::make_unique<TestEffectLayer>()); }
    bool rendersPresetThumbnails() override { return thumbnails; }

    void renderLayers (bool showProgress, const SxBounds* area) override
    {
        ++renders;
        GenericAppComponent::renderLayers (showProgress, area);
    }

    /** The document as the opening road leaves it: the photo, then the effect. */
    void openPhoto (uint32_t colour = 0x1e140aff)
    {
        photo = std::make_unique<SxImageRgbaBytes> (64, 48);
        photo->fill (colour);
        previewImage = photo.get();
        setDocumentImage (photo.get());
        auto staticLayer = std::make_unique<StaticImageLayer>();
        staticLayer->image = photo.get();
        std::unique_ptr<Layer> base = std::move (staticLayer);
        std::unique_ptr<Layer> effect = std::make_unique<TestEffectLayer>();
        getLayerManager()->addLayer (base);
        getLayerManager()->addLayer (effect);
        enableControls();
    }

    /** Lets the render a preset started finish (a click during a render does nothing). */
    bool waitForRenderEnd()
    {
        return pumpUntil ([this]
                          { return ! isRenderRunning(); });
    }

    TestEffectLayer& effect() { return *static_cast<TestEffectLayer*> (getLayerManager()->getEffectLayer()); }

    std::unique_ptr<SxImageRgbaBytes> photo;
    bool thumbnails = false;
    int renders = 0;
};

/** A temporary product folder for the test. */
struct ProductFolderScope
{
    ProductFolderScope() { setProductFolder (folder.getFile()); }

    ~ProductFolderScope()
    {
        folder.getFile().deleteRecursively();
        setProductFolder (previous);
    }

    juce::File presets (const juce::String& effect) const { return folder.getFile().getChildFile ("EffectPresets").getChildFile (effect); }

    juce::File previous = getProductFolder();
    juce::TemporaryFile folder;
};

/** The application window with the preset strip 155 high along its bottom edge. */
struct RoadWindow : KitTestWindow
{
    RoadWindow()
        : KitTestWindow (1024, 700, new PresetRoadApp())
    {
        road = static_cast<PresetRoadApp*> (app);

        for (auto* key : { "presetFavString", "PresetManagerOpened" })
            app->getUserSettings()->removeValue (key);

        road->openPhoto();
        strip = new PresetManager();
        strip->setName ("presetControlComponent");
        strip->setComponentID ("presetControlComponent");
        app->addAndMakeVisible (strip);
        strip->setBounds (0, 700 - 155, 1024, 155);
        app->attachPresetBrowser (strip);
        strip->buildUI();
        pumpMessages();
    }

    ~RoadWindow() override
    {
        app->attachPresetBrowser (nullptr);
        delete strip;
    }

    PresetImageListButton* thumbnailOf (const juce::String& name)
    {
        for (auto* t : strip->presetImageList->thumbnails)
            if (t->presetFile.getFileNameWithoutExtension() == name)
                return t;

        return nullptr;
    }

    PresetRoadApp* road = nullptr;
    PresetManager* strip = nullptr;
};

juce::int32 intAt (const juce::MemoryBlock& data, size_t offset)
{
    return (juce::int32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data.getData()) + offset);
}

/** A "VER2" preset setting addend, padded with zero bytes to exactly size bytes. */
void writeAddendPreset (const juce::File& file, juce::uint32 addend, juce::int64 size)
{
    juce::MemoryOutputStream out;
    out.write ("VER2", 4);
    out.writeInt (1);
    out.write ("addend", 7);
    const auto value = juce::String ((int) addend);
    out.write (value.toRawUTF8(), value.getNumBytesAsUTF8() + 1);

    while ((juce::int64) out.getDataSize() < size)
        out.writeRepeatedByte (0, (size_t) juce::jmin<juce::int64> (65536, size - (juce::int64) out.getDataSize()));

    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    ASSERT_EQ (file.getSize(), size);
}

/** The naming dialog the application opened, once it has slid in. */
SxNamingDialog* waitForNamingDialog (KitTestWindow& window)
{
    SxNamingDialog* dialog = nullptr;
    pumpUntil ([&]
               {
                   dialog = window.app->savePresetDialog.getComponent();
                   return dialog != nullptr && ! dialog->animator.isAnimating (dialog); });
    return dialog;
}
} // namespace

//==============================================================================
TEST (PresetRoad, SavedFileHoldsTheSettingsEndAndReplacesTheOtherKind)
{
    ProductFolderScope scope;
    PresetRoadApp app;
    app.initialise();
    app.openPhoto();
    app.effect().addend = 0x300;

    const auto folder = scope.presets ("Test");
    folder.createDirectory();
    folder.getChildFile ("Look.prel").replaceWithText ("old layer preset");
    folder.getChildFile ("Look.jpg").replaceWithText ("old side picture");

    app.savePreset ("Look", false);

    const auto file = folder.getChildFile ("Look.pre");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Look.prel").exists());
    EXPECT_FALSE (folder.getChildFile ("Look.jpg").exists());

    // The byte form's size worked out from the pairs the effect saves: a 4-byte count,
    // then each key and value with a closing zero byte.
    SxPropertySet saved;
    app.effect().saveToPropertySet (saved, nullptr);
    juce::int64 n = 4;

    for (const auto& key : saved.getAllProperties().getAllKeys())
        n += (juce::int64) key.getNumBytesAsUTF8() + 1 + (juce::int64) saved.getValue (key).getNumBytesAsUTF8() + 1;

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    EXPECT_EQ (std::memcmp (data.getData(), "VER3", 4), 0);
    EXPECT_EQ (intAt (data, 4), 12 + n);
    EXPECT_EQ (intAt (data, 8), (juce::int64) data.getSize() - (12 + n));

    const auto thumbnail = juce::ImageFileFormat::loadFrom (static_cast<const char*> (data.getData()) + 12 + n, (size_t) intAt (data, 8));
    EXPECT_EQ (thumbnail.getWidth(), 400);
    EXPECT_EQ (thumbnail.getHeight(), 400);
    EXPECT_EQ (readPresetFile (file, false).settings.getValue ("addend"), "768");

    // A layer preset of the same name replaces the effect preset.
    app.savePreset ("Look", true);
    EXPECT_TRUE (folder.getChildFile ("Look.prel").existsAsFile());
    EXPECT_FALSE (file.exists());

    // A name that would leave the folder writes nothing anywhere.
    app.savePreset ("../Escaped", false);
    EXPECT_FALSE (folder.getSiblingFile ("Escaped.pre").exists());
    EXPECT_FALSE (folder.getParentDirectory().getSiblingFile ("Escaped.pre").exists());
}

TEST (PresetRoad, SmallFilesLoadAtOnceFromFiveThousandKilobytesAfterAnOverlay)
{
    ProductFolderScope scope;
    KitTestWindow window (900, 600, new PresetRoadApp());
    auto& app = *static_cast<PresetRoadApp*> (window.app);
    app.openPhoto();

    const auto small = scope.presets ("Test").getChildFile ("Small.pre");
    const auto large = scope.presets ("Test").getChildFile ("Large.pre");
    writeAddendPreset (small, 0x777, 5119999);
    writeAddendPreset (large, 0x888, 5120000);

    const int rendersBefore = app.renders;
    app.presetChosen (small);
    EXPECT_EQ (app.effect().addend, 0x777u);

    // No "Loading Preset": at most the render's own overlay.
    if (auto* overlay = app.getActivityOverlay())
    {
        EXPECT_NE (overlay->messageLabel->getText(), "Loading Preset");
    }
    EXPECT_EQ (app.renders, rendersBefore + 1);
    EXPECT_EQ (app.currentPresetFile, small);
    ASSERT_TRUE (app.waitForRenderEnd());

    app.presetChosen (large);
    EXPECT_EQ (app.effect().addend, 0x777u);
    ASSERT_NE (app.getActivityOverlay(), nullptr);
    EXPECT_EQ (app.getActivityOverlay()->messageLabel->getText(), "Loading Preset");
    EXPECT_TRUE (app.getActivityOverlay()->isShowing());

    // JUCE's timer thread may count time it slept before the timer was set, so the load is
    // checked by its scheduled interval rather than by the clock.
    EXPECT_TRUE (app.isTimerRunning (GenericAppComponent::pendingPresetTimerId));
    EXPECT_EQ (app.getTimerInterval (GenericAppComponent::pendingPresetTimerId), 100);

    ASSERT_TRUE (pumpUntil ([&]
                            { return app.effect().addend == 0x888u; }));
    EXPECT_FALSE (app.isTimerRunning (GenericAppComponent::pendingPresetTimerId));
}

TEST (PresetRoad, ThumbnailFieldsNeverChangeTheSettingsLoaded)
{
    ProductFolderScope scope;
    PresetRoadApp app;
    app.initialise();
    app.openPhoto();
    const auto file = scope.presets ("Test").getChildFile ("Forged.pre");
    file.getParentDirectory().createDirectory();

    for (const auto& [offset, length] : { std::pair { 0, 0 }, { -7, 3 }, { 0x7fffffff, -1 }, { 12, 1 << 30 } })
    {
        app.effect().addend = 1;
        juce::MemoryOutputStream out;
        out.write ("VER3", 4);
        out.writeInt (offset);
        out.writeInt (length);
        out.writeInt (1);
        out.write ("addend\0"
                   "4660",
                   12); // 0x1234
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

        app.presetChosen (file);
        EXPECT_EQ (app.effect().addend, 0x1234u) << offset;
        ASSERT_TRUE (app.waitForRenderEnd());
    }
}

TEST (PresetRoad, AClickWhileRenderingOrBeforeAPhotoLoadsNothing)
{
    ProductFolderScope scope;
    PresetRoadApp app;
    app.initialise();
    const auto file = scope.presets ("Test").getChildFile ("P.pre");
    writeAddendPreset (file, 0x42, 64);

    // No photo: the choice is remembered, nothing is applied.
    app.presetChosen (file);
    EXPECT_EQ (app.currentPresetFile, file);
    EXPECT_EQ (app.renders, 0);

    app.openPhoto();
    app.currentPresetFile = juce::File();
    app.rendering = true;
    app.presetChosen (file);
    EXPECT_EQ (app.currentPresetFile, juce::File());
    EXPECT_NE (app.effect().addend, 0x42u);

    // A file that holds nothing records nothing and renders nothing.
    app.rendering = false;
    const auto empty = file.getSiblingFile ("Empty.pre");
    empty.create();
    const int renders = app.renders;
    app.presetChosen (empty);
    EXPECT_EQ (app.renders, renders);
}

TEST (PresetRoad, RebuildDefaultPresetsRestoresABuiltInAndKeepsUserPresets)
{
    ProductFolderScope scope;
    registerBuiltInPresetFiles(); // the program's tables, as its start-up hands them over
    VantrokeAppComponent app;
    app.initialise();
    app.waitForBuiltInPresetInstall();

    const auto crease = scope.presets ("Crease");
    auto presets = crease.findChildFiles (juce::File::findFiles, false, "*.pre");
    ASSERT_EQ (presets.size(), 25);
    const auto builtIn = presets.getFirst();
    const auto original = builtIn.loadFileAsString();
    ASSERT_TRUE (builtIn.deleteFile());
    ASSERT_TRUE (builtIn.withFileExtension ("jpg").deleteFile());
    const auto mine = crease.getChildFile ("Mine.pre");
    ASSERT_TRUE (mine.replaceWithText ("user preset"));

    app.rebuildDefaultPresets();

    EXPECT_EQ (builtIn.loadFileAsString(), original);
    EXPECT_TRUE (builtIn.withFileExtension ("jpg").existsAsFile());
    EXPECT_EQ (mine.loadFileAsString(), "user preset");
}

//==============================================================================
TEST (PresetRoad, SaveThroughTheDialogThenClickTheNewPresetBringsItsSettingsBack)
{
    ProductFolderScope scope;
    RoadWindow window;
    auto& app = *window.road;
    app.effect().addend = 0x2a00;

    // The strip's save button opens the dialog; the name is typed and Return saves it.
    window.clickWithPointer (window.positionOf (*window.strip->addPresetButton, window.strip->addPresetButton->getLocalBounds().getCentre()));
    auto* dialog = waitForNamingDialog (window);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "PresetSaveDialog");
    typeInto (window, *dialog->nameBox, "My Look");
    pressKeyInto (window, *dialog->nameBox, juce::KeyPress (juce::KeyPress::returnKey));

    const auto saved = scope.presets ("Test").getChildFile ("My Look.pre");
    ASSERT_TRUE (pumpUntil ([&]
                            { return saved.existsAsFile(); }));

    // The strip reloads and shows the new preset; another setting, then a click on it.
    PresetImageListButton* thumbnail = nullptr;
    ASSERT_TRUE (pumpUntil ([&]
                            { return (thumbnail = window.thumbnailOf ("My Look")) != nullptr; }));
    app.effect().addend = 0x10000;
    window.clickWithPointer (window.positionOf (*thumbnail, thumbnail->getLocalBounds().getCentre()));
    EXPECT_TRUE (pumpUntil ([&]
                            { return app.effect().addend == 0x2a00u; }));
    saveShotIfAsked (window, "preset-road");
}

TEST (PresetRoad, EmptyNameSavesNothingAndCancellingReplaceKeepsTheOldFile)
{
    ProductFolderScope scope;
    RoadWindow window;
    auto& app = *window.road;

    // Return on the empty box is refused and the dialog stays; Ok hands the empty name on,
    // and the application saves nothing.
    app.showSavePresetDialog();
    auto* dialog = waitForNamingDialog (window);
    ASSERT_NE (dialog, nullptr);
    pressKeyInto (window, *dialog->nameBox, juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (100);
    ASSERT_EQ (app.savePresetDialog.getComponent(), dialog);
    EXPECT_TRUE (dialog->isCurrentlyModal (false));
    window.clickWithPointer (window.positionOf (*dialog->okButton, dialog->okButton->getLocalBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&]
                            { return app.savePresetDialog == nullptr; }));
    pumpMessages (100);
    EXPECT_EQ (scope.presets ("Test").getNumberOfChildFiles (juce::File::findFiles), 0);

    // An existing name asks first; Cancel leaves the file as it was.
    const auto existing = scope.presets ("Test").getChildFile ("Kept.pre");
    writeAddendPreset (existing, 5, 64);
    juce::MemoryBlock before;
    existing.loadFileAsData (before);

    app.showSavePresetDialog();
    dialog = waitForNamingDialog (window);
    ASSERT_NE (dialog, nullptr);
    typeInto (window, *dialog->nameBox, "Kept");
    pressKeyInto (window, *dialog->nameBox, juce::KeyPress (juce::KeyPress::returnKey));

    juce::AlertWindow* question = nullptr;
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                                    if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                                        question = w;
                                return question != nullptr; }));
    EXPECT_EQ (question->getName(), "Replace Preset?");
    question->exitModalState (0); // Cancel
    pumpMessages (100);

    juce::MemoryBlock after;
    existing.loadFileAsData (after);
    EXPECT_EQ (before, after);

    // OK replaces it.
    app.replacePresetAnswered (1, "Kept");
    EXPECT_EQ (readPresetFile (existing, false).form, PresetFileForm::ver3);
}

TEST (PresetRoad, ThumbnailRendererDrawsEveryEffectPresetOnTheSmallPhoto)
{
    ProductFolderScope scope;
    RoadWindow window;
    auto& app = *window.road;
    app.thumbnails = true;

    // The photo is (r 10, g 20, b 30); one preset adds 64 to red, the other to green.
    writeAddendPreset (scope.presets ("Test").getChildFile ("Red.pre"), 0x4000, 64);
    writeAddendPreset (scope.presets ("Test").getChildFile ("Green.pre"), 0x400000, 64);
    writeAddendPreset (scope.presets ("Test").getChildFile ("Layered.prel"), 0x40000000, 64);
    window.strip->buildUI();
    app.presetListChanged();

    auto& previews = window.strip->presetImageList->renderedPreviews;
    ASSERT_TRUE (pumpUntil ([&]
                            { return previews.size() >= 2; }));
    pumpMessages (200);
    ASSERT_EQ (previews.size(), 2u); // the layer preset is not rendered

    for (const auto& preview : previews)
    {
        const auto colour = preview->image.getPixelAt (preview->image.getWidth() / 2, preview->image.getHeight() / 2);
        const bool red = preview->file.getFileNameWithoutExtension() == "Red";
        EXPECT_EQ (colour.getRed(), red ? 74 : 10) << preview->file.getFileName();
        EXPECT_EQ (colour.getGreen(), red ? 20 : 84) << preview->file.getFileName();
        EXPECT_EQ (colour.getBlue(), 30);
        EXPECT_EQ (preview->image.getWidth(), 300);
    }

    // A run still going when the window closes is stopped and joined with it.
    previews.clear();
    app.presetListChanged();
    pumpMessages (1050);
}
