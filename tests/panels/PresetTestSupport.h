#pragma once

// The application's part in the preset strip tests: a real application component in a
// window, with the strip's callbacks and the framework switches the strips read; preset
// files written into the temporary product folder.

#include "core/properties/SxProductFolder.h"
#include "effects/layers/SxLayer.h"
#include "panels/presets/PresetBrowserHost.h"
#include "panels/presets/PresetManager.h"
#include "tests/guilib/DisplayHand.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

//==============================================================================
/** An effect with a display name and a preset folder name, nothing else. */
class NamedTestEffect : public Layer
{
public:
    NamedTestEffect (juce::String display, juce::String shortName)
        : displayName (std::move (display)), folder (std::move (shortName)) {}

    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<NamedTestEffect> (displayName, folder); }
    juce::String getDisplayName() const override { return displayName; }
    juce::String getShortName() const override { return folder; }

    juce::String displayName, folder;
};

//==============================================================================
/** The application component as the strips see it: it records every report. */
class TestPresetApp : public GenericAppComponent,
                      public PresetBrowserHost
{
public:
    TestPresetApp() { setPresetBrowserHost (this); }
    ~TestPresetApp() override { setPresetBrowserHost (nullptr); }

    // PresetManagerCallback
    void presetChosen (const juce::File& f) override { chosen.add (f); }
    void presetListChanged() override { ++listChanges; }
    void randomizeCurrentEffect() override { ++randomizes; }
    void effectSegmentSelected (int index) override { selectedEffects.push_back ({ index, juce::Time::getMillisecondCounter() }); }
    std::vector<juce::String> getEffectGroupNames() override { return groupNames; }
    void selectEffectGroup (int group, int, bool) override { selectedGroups.push_back (group); }
    void presetCategoryChanged (int category, int, bool) override { categories.push_back (category); }

    // PresetBrowserHost
    bool isLayerStackMode() const override { return layerStack; }
    bool showsProjectsCategory() const override { return projects; }
    std::vector<Layer*> getCurrentEffectGroupEffects() override
    {
        std::vector<Layer*> list;

        for (auto& e : effects)
            list.push_back (e.get());

        return list;
    }
    Layer* getCurrentEffectLayer() override { return effects.empty() ? nullptr : effects.front().get(); }
    void showSavePresetDialog() override { ++saveDialogs; }
    void saveProject (const juce::File& f) override
    {
        savedProjects.add (f);
        f.replaceWithText ("project");
    }
    void openProject (const juce::File& f) override { openedProjects.add (f); }
    void showActivityOverlay (const juce::String& message) override { overlays.add (message); }
    void hideActivityOverlay() override { ++overlaysHidden; }

    /** The built-in presets come back: the table installs again, then the strip reloads. */
    void rebuildDefaultPresets() override
    {
        for (const auto& name : builtInNames)
            if (! effects.empty())
                effects.front()->installPresetFile (name + ".pre", "<plist><dict/></plist>", 22, {});

        if (strip != nullptr)
            strip->buildUI();
    }

    struct SegmentReport
    {
        int index;
        juce::uint32 time;
    };

    std::vector<std::unique_ptr<NamedTestEffect>> effects;
    std::vector<juce::String> groupNames;
    juce::StringArray builtInNames;
    PresetManager* strip = nullptr;
    bool layerStack = false, projects = false;

    juce::Array<juce::File> chosen, savedProjects, openedProjects;
    juce::StringArray overlays;
    std::vector<SegmentReport> selectedEffects;
    std::vector<int> selectedGroups, categories;
    int listChanges = 0, randomizes = 0, saveDialogs = 0, overlaysHidden = 0;
};

//==============================================================================
/** A JPEG of one colour. */
inline juce::MemoryBlock makeJpeg (juce::Colour colour, int width = 40, int height = 40)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);
    jpeg.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A "VER3" preset: magic, thumbnail offset, thumbnail length, the settings bytes, then
    the picture (offsetOverride replaces the stored offset).
*/
inline juce::MemoryBlock makeVer3Preset (const juce::MemoryBlock& picture, std::optional<juce::int32> offsetOverride = std::nullopt)
{
    const char settings[] = "\x01\x00\x00\x00key\0value"; // one pair in byte form
    const auto settingsSize = (juce::int32) sizeof (settings); // with the final NUL
    juce::MemoryOutputStream out;
    out.write ("VER3", 4);
    out.writeInt (offsetOverride.value_or (12 + settingsSize));
    out.writeInt ((int) picture.getSize());
    out.write (settings, (size_t) settingsSize);
    out.write (picture.getData(), picture.getSize());
    return out.getMemoryBlock();
}

/** The folder of an effect's presets in the temporary product folder. */
inline juce::File presetFolder (const juce::String& shortName)
{
    return getProductFolder().getChildFile ("EffectPresets").getChildFile (shortName);
}

/** Writes a plain XML preset (no picture) of that name. */
inline juce::File writePreset (const juce::File& folder, const juce::String& name, const juce::String& extension = ".pre")
{
    folder.createDirectory();
    const auto file = folder.getChildFile (name + extension);
    file.replaceWithText ("<plist><dict><key>k</key><string>v</string></dict></plist>");
    return file;
}

inline juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

//==============================================================================
/** A 1024-wide application window with the strip 155 high along its bottom edge. */
class PresetStripWindow : public KitTestWindow
{
public:
    explicit PresetStripWindow (std::function<void (TestPresetApp&)> setUp = {}, std::unique_ptr<PresetManager> customStrip = {})
        : KitTestWindow (1024, 700, new TestPresetApp())
    {
        testApp = static_cast<TestPresetApp*> (app);

        // Each test starts from the strip's defaults.
        for (auto* key : { "presetFavString", "LastPresetCategory", "PresetManagerOpened" })
            testApp->getUserSettings()->removeValue (key);

        if (setUp)
            setUp (*testApp);

        // The strip under test takes the place of the one the main screen built.
        delete app->getPresetBrowser();

        strip = customStrip != nullptr ? customStrip.release() : new PresetManager();
        strip->setName ("presetControlComponent");
        strip->setComponentID ("presetControlComponent");
        app->addAndMakeVisible (strip);
        strip->setBounds ("0, parent.height, left + parent.width, top + 155");
        strip->callback = testApp;
        testApp->strip = strip;
        strip->buildUI();

        // As at start-up with "PresetManagerOpened" true: a click of the up arrow shows it.
        if (auto* arrow = strip->upArrowButton.getComponent())
            strip->buttonClicked (arrow);

        pumpUntil ([this]
                   { return strip->getY() == app->getHeight() - 155 && ! strip->animator.isAnimating (strip); });
        pumpMessages();
    }

    ~PresetStripWindow() override
    {
        testApp->strip = nullptr;
        delete strip;
    }

    PresetImageList& list() { return *strip->presetImageList; }

    /** Window position of the centre of a component. */
    juce::Point<float> centreOf (juce::Component& c) { return positionOf (c, c.getLocalBounds().getCentre()); }

    /** Presses the button at pos with the display's own pointer, pumps messages while it is
        held until done() holds (or for ms milliseconds when there is no done()), then
        releases it there. False when done() never held within the time.
    */
    bool holdButtonDown (juce::Point<float> pos, int ms, const std::function<bool()>& done = {})
    {
        DisplayHand hand;
        EXPECT_TRUE (hand.isReady()) << "no XTest on the display";

        if (! hand.isReady())
            return false;

        hand.pressAt (localPointToGlobal (pos).roundToInt());
        const bool reached = done ? pumpUntil (done, ms) : (pumpMessages (ms), true);
        hand.release();
        pumpMessages();
        return reached;
    }

    /** A press held for the given time before its release. */
    void holdPress (juce::Point<float> pos, int ms)
    {
        holdButtonDown (pos, ms);
    }

    /** A press held until the list enters edit mode (a second's hold, longer on a loaded
        machine), then released. False when it never did.
    */
    bool longPressIntoEditMode (juce::Point<float> pos)
    {
        return holdButtonDown (pos, 30000, [this]
                               { return list().isEditModeShowing(); });
    }

    /** The thumbnail that shows the preset of that base name, or null. */
    PresetImageListButton* thumbnailFor (const juce::String& baseName)
    {
        for (auto* t : list().thumbnails)
            if (t->presetFile.getFileNameWithoutExtension() == baseName)
                return t;

        return nullptr;
    }

    /** Base names of the thumbnails from left to right. */
    juce::StringArray namesInOrder()
    {
        auto thumbs = list().thumbnails;
        std::sort (thumbs.begin(), thumbs.end(), [] (auto* a, auto* b)
                   { return a->getX() < b->getX(); });
        juce::StringArray names;

        for (auto* t : thumbs)
            names.add (t->presetFile.getFileNameWithoutExtension());

        return names;
    }

    TestPresetApp* testApp = nullptr;
    PresetManager* strip = nullptr;
};
