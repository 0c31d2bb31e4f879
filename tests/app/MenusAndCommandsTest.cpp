// The menu bar and the keyboard commands: the menus this product shows, their states with
// and without a photo, the default keys, and the menus driven with the mouse in the main
// window.

#include "app/GenericAppComponent.h"
#include "app/OrloMainWindow.h"
#include "tests/app/MenuTestSupport.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

namespace
{
// One menu row cut down to the two things the tests compare, its text and whether it can be
// chosen, so a whole menu can be checked against a literal list.
struct MenuLine
{
    juce::String text; // "-" for a separator
    bool active;

    bool operator== (const MenuLine& other) const { return text == other.text && active == other.active; }
};

// GoogleTest finds this operator through MenuLine's namespace and prints failed comparisons with
// it, so a mismatch reads {Undo (inactive)} instead of raw bytes.
std::ostream& operator<< (std::ostream& out, const MenuLine& line)
{
    return out << "{" << line.text << (line.active ? "" : " (inactive)") << "}";
}

// Builds the menu by asking the component directly, with no window opened, and flattens it in
// display order. Separators keep their own line, so they count in the indices the tests use.
std::vector<MenuLine> linesOf (GenericAppComponent& app, int menuIndex)
{
    std::vector<MenuLine> lines;
    // StringArray gives an empty string for an index past its end, so asking for menu 4 of four (0
    // to 3) is allowed and reaches getMenuForIndex with an empty name.
    const auto menu = app.getMenuForIndex (menuIndex, app.getMenuBarNames()[menuIndex]);

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // A separator counts as active whatever its own flag says, which is why the expected lists
        // write { "-", on } throughout.
        lines.push_back ({ item.isSeparator ? juce::String ("-") : item.text, item.isSeparator || item.isEnabled });
    }

    return lines;
}

constexpr bool on = true, off = false;
} // namespace

TEST (Menus, ThisProductShowsFourMenusAndTheirStatesFollowThePhotoAndTheControls)
{
    // Never used by name, but it must exist while the menus are built: the Quit row comes from the
    // application object's standard command. Declared before the window, it also outlives it.
    const RecordingApplication application;
    KitTestWindow window (900, 600, new ProductComponent());
    auto& app = *window.app;
    EXPECT_EQ (app.getMenuBarNames(), juce::StringArray ({ "File", "Edit", "Window", "Help" }));

    // No photo: only what needs none is active.
    using Lines = std::vector<MenuLine>;
    EXPECT_EQ (linesOf (app, 0), (Lines { { "Get Photo...", on }, { "Save Photo...", off }, { "-", on }, { "Save Preset", off }, { "-", on }, { "Preferences", on }, { "-", on }, { "Quit", on } }));
    EXPECT_EQ (linesOf (app, 1), (Lines { { "Undo", off }, { "Redo", off }, { "-", on } })); // JUCE's cut, copy, paste: no target
    EXPECT_EQ (linesOf (app, 2), (Lines { { "Zoom In", off }, { "Zoom Out", off }, { "Fit In Window", off }, { "Actual Size", off }, { "-", on }, { "Hide Panels", on } }));
    EXPECT_EQ (linesOf (app, 3), (Lines { { "About Vantroke", on }, { "-", on }, { "Orlomet Info", on }, { "Orlomet Products", on } }));
    EXPECT_TRUE (linesOf (app, 4).empty());

    // A photo with the controls enabled.
    window.loadPhoto();
    // The rows depend on the photo and on the controls, so the test sets both before it expects
    // Save Photo and the zoom rows to be active.
    app.enableControls();
    EXPECT_EQ (linesOf (app, 0)[1], (MenuLine { "Save Photo...", on }));
    EXPECT_EQ (linesOf (app, 1), (Lines { { "Undo", off }, { "Redo", off }, { "-", on } })); // nothing to take back yet
    EXPECT_EQ (linesOf (app, 2)[0], (MenuLine { "Zoom In", on }));

    // The same photo while a dialog holds the controls: not even Get Photo.
    juce::Component dialog;
    app.addAndMakeVisible (dialog);
    app.beginModalActivity (&dialog, 1);
    EXPECT_EQ (linesOf (app, 0)[0], (MenuLine { "Get Photo...", off }));
    EXPECT_EQ (linesOf (app, 2)[0], (MenuLine { "Zoom In", off }));
    // Index 5 counts the separator: four zoom rows take 0 to 3, the separator 4, Hide Panels 5. It
    // stays active during the dialog, unlike the zoom rows.
    EXPECT_EQ (linesOf (app, 2)[5], (MenuLine { "Hide Panels", on }));

    // An exclusive mode keeps the zoom commands.
    app.endModalActivity (&dialog);
    // Here controlsEnabled is false just as Zoom In is active, so the zoom rows cannot be
    // following that flag alone; Undo does go inactive.
    app.beginExclusiveMode (&dialog);
    EXPECT_FALSE (app.controlsEnabled);
    EXPECT_EQ (linesOf (app, 2)[0], (MenuLine { "Zoom In", on }));
    EXPECT_EQ (linesOf (app, 1)[0], (MenuLine { "Undo", off }));
    app.enableControls(); // does nothing while the mode lasts
    EXPECT_FALSE (app.controlsEnabled);
    // Ending the mode is what gives the controls back; the enableControls call made during it had
    // no effect.
    app.endExclusiveMode();
    EXPECT_TRUE (app.controlsEnabled);
    EXPECT_FALSE (app.alertSoundAllowed);
    // Each test here that loads a photo ends by clearing the view's picture and previewImage, so
    // neither still points at the picture when the window is torn down.
    window.app->setDocumentImage (nullptr);
    window.app->previewImage = nullptr;
}

TEST (Menus, FrameworkSwitchesAddTheirItemsWithoutDoubleSeparators)
{
    // Answers yes to the optional features and inherits the rest, so any difference from the lists
    // in the test above comes from these switches or from the absent application object.
    struct AllSwitchesOn : ProductComponent
    {
        bool isLayerStackMode() override { return true; }
        bool hasDefaultLayerSettings() override { return true; }
        bool supportsProjects() override { return true; }
        bool supportsNewProject() override { return true; }
        bool offersPluginInstall() override { return true; }
        bool hasProductTips() override { return true; }
        bool hasSecondProductTips() override { return true; }
    };

    // Drops the active flag, because this test is about which rows appear and where the separators
    // fall, not about their states.
    const auto texts = [] (GenericAppComponent& app, int index)
    {
        juce::StringArray result;
        for (const auto& line : linesOf (app, index))
            result.add (line.text);
        return result;
    };

    KitTestWindow window (900, 600, new AllSwitchesOn());
    EXPECT_EQ (texts (*window.app, 0), juce::StringArray ({ "Get Photo...", "Save Photo...", "-", "Open Project", "Save Project", "New Project", "-", "Save Preset", "-", "Photoshop/Affinity Plugin...", "-", "Preferences", "-" })); // no application object: no Quit
    EXPECT_EQ (texts (*window.app, 1), juce::StringArray ({ "Undo", "Redo", "-", "Select All" }));
    // Two rows share the text Product Tips. A lookup by text cannot tell them apart:
    // chooseMenuItem keeps scanning after a match, so it would run the later one.
    EXPECT_EQ (texts (*window.app, 3), juce::StringArray ({ "About Vantroke", "-", "Reveal Preset Folder", "-", "Define Current Settings as Defaults", "Reset Default Settings", "-", "Orlomet Info", "Product Tips", "Product Tips", "Orlomet Products" }));
}

TEST (Commands, NamesDescriptionsAndDefaultKeys)
{
    KitTestWindow window (900, 600, new ProductComponent());
    auto& app = *window.app;
    const int ctrl = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier, alt = juce::ModifierKeys::altModifier;

    // A key of 0 means the command has no default key; the test then demands an empty mapping and
    // ignores mods.
    struct Case
    {
        int id;
        const char* name;
        const char* description;
        int key, mods;
    };

    const char* applyBack = "This will Apply your last change back";
    // These 21 rows are a selection of the 32 commands. Names and descriptions are compared letter
    // by letter, so a change of wording in getCommandInfo has to be made here too.
    const Case cases[] = {
        { 8192, "Save Preset", "Saves your current effect into a preset", 's', ctrl | shift },
        { 8193, "Save Photo...", "Saves your current photo", 's', ctrl },
        { 8194, "Undo", "This will revert your last change", 'z', ctrl },
        { 8195, "Redo", applyBack, 'z', ctrl | shift },
        { 8196, "Cut", applyBack, 'x', ctrl },
        { 8199, "Past and Match Style", applyBack, 'v', ctrl | shift | alt },
        { 8200, "Delete", applyBack, 0, 0 },
        { 8201, "Select All", "Selects All", 'a', ctrl },
        { 8208, "Preferences", "Preferences", 0, 0 },
        { 8209, "Get Photo...", "Saves your current effect into a preset", 'o', ctrl },
        { 8210, "Print", "Print", 'p', ctrl },
        { 12289, "Zoom In", applyBack, '=', ctrl },
        { 12290, "Zoom Out", applyBack, '-', ctrl },
        { 12291, "Fit In Window", applyBack, '0', ctrl },
        { 12292, "Actual Size", applyBack, '1', ctrl },
        { 12293, "Hide Panels", applyBack, juce::KeyPress::tabKey, 0 },
        { 16385, "Orlomet Info", "", 0, 0 },
        { 16392, "About Vantroke", "", 0, 0 },
        { 16640, "Photoshop/Affinity Plugin...", "Install or locate the included plugin", 0, 0 },
        { 20482, "New Project", "Start a new workspace", 'n', ctrl },
        { 69889, "Pen Gesture", "", 0, 0 },
    };

    juce::Array<juce::CommandID> ids;
    // The list keeps the component's own order, not numeric order: it starts with 8209 although
    // 8192 is lower. The two end checks pin that order.
    app.getAllCommands (ids);
    EXPECT_EQ (ids.size(), 32);
    EXPECT_EQ (ids.getFirst(), 8209);
    EXPECT_EQ (ids.getLast(), 69889);

    for (const auto& c : cases)
    {
        juce::ApplicationCommandInfo info (c.id);
        app.getCommandInfo (c.id, info);
        EXPECT_EQ (info.shortName, c.name) << c.id;
        EXPECT_EQ (info.description, c.description) << c.id;
        EXPECT_EQ (info.categoryName, "General") << c.id;
        // Reads the keys from the command manager's mappings rather than from info, so it proves
        // that the defaults were really registered and would be acted on.
        const auto keys = app.getCommandManager()->getKeyMappings()->getKeyPressesAssignedToCommand (c.id);

        // GoogleTest's macros are built to stand in an if without braces, so the else belongs to
        // this if. The mapping is tested with contains because a command may have further keys, as
        // Zoom In does for a plain +.
        if (c.key == 0)
            EXPECT_TRUE (keys.isEmpty()) << c.id;
        else
            EXPECT_TRUE (keys.contains (juce::KeyPress (c.key, juce::ModifierKeys (c.mods), 0))) << c.id;
    }

    // An unknown id must leave the caller's info as it was, and perform must return false, which
    // tells JUCE that this target did not handle the command.
    juce::ApplicationCommandInfo untouched (4242);
    untouched.shortName = "kept";
    app.getCommandInfo (4242, untouched);
    EXPECT_EQ (untouched.shortName, "kept");
    EXPECT_FALSE (app.perform (juce::ApplicationCommandTarget::InvocationInfo (4242)));
}

TEST (Commands, EachCommandReachesItsOperationAndInactiveKeysDoNothing)
{
    auto* product = new ProductComponent();
    KitTestWindow window (900, 600, product);

    // No photo: Ctrl+S, Ctrl+Z and the zoom keys do nothing; Ctrl+O asks for a photo.
    for (const auto& key : { juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0),
                             juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0),
                             juce::KeyPress ('=', juce::ModifierKeys::commandModifier, 0),
                             juce::KeyPress ('o', juce::ModifierKeys::commandModifier, 0) })
        pressKeyInto (window, *product, key);

    // An exact comparison: the three inactive keys must leave no entry at all, and Ctrl+O exactly
    // one.
    EXPECT_EQ (product->calls, juce::StringArray ({ "getPhoto" }));

    // With a photo (and a step each way in the undo store) every command reaches its
    // operation.
    window.loadPhoto();
    SxPropertySet state;
    state.setValue ("currentEffectName", "Fold");

    // Three pushes and then index 1 leave an earlier and a later state, so Undo and Redo are both
    // active. The recorder's undo does not move the index, so Redo is still active when its turn
    // comes.
    for (int i = 0; i < 3; ++i)
        product->undoStore.push (state);

    product->undoStore.currentIndex = 1;
    product->enableControls();
    product->calls.clear();

    // The false asks for a synchronous call, so the log is complete when the loop ends. An
    // inactive command would return false, so this also checks that each one is active. The log
    // below follows the order of these ids.
    for (int id : { 8192, 8193, 8194, 8195, 8209, 12289, 12290, 12291, 12292, 12293, 16388, 16391, 16641, 20480, 20481, 20482 })
        EXPECT_TRUE (product->getCommandManager()->invokeDirectly (id, false)) << id;

    EXPECT_EQ (product->calls, juce::StringArray ({ "showSavePresetDialog", "savePhoto", "undo", "redo", "getPhoto", "zoomIn", "zoomOut", "fitInWindow", "actualSize", "togglePanels", "showProductTips", "showSecondProductTips", "saveStartupLayerSettings", "showOpenProjectDialog", "saveImageOrProject false", "newProject" }));

    // Reset Default Settings removes the start-up stack from both settings files.
    for (auto* properties : { product->settings.get(), product->defaultLayerSettings.get() })
        properties->getUserSettings()->setValue ("startupLayerSettings", "<stack/>");

    EXPECT_TRUE (product->getCommandManager()->invokeDirectly (16642, false));

    for (auto* properties : { product->settings.get(), product->defaultLayerSettings.get() })
    {
        EXPECT_FALSE (properties->getUserSettings()->containsKey ("startupLayerSettings"));
        // A changed settings file needs saving until it is written, so false here shows that the
        // removal reached the disk and not just memory.
        EXPECT_FALSE (properties->getUserSettings()->needsToBeSaved());
    }

    window.app->setDocumentImage (nullptr);
    window.app->previewImage = nullptr;
}

TEST (Commands, PlainPlusEqualsAndMinusZoomUnlessATextFieldHoldsTheKeyboard)
{
    auto* product = new ProductComponent();
    KitTestWindow window (900, 600, product);
    window.loadPhoto();
    product->enableControls();
    product->calls.clear();

    // The keys the X11 window system reports for +, Shift and = (the + key), =, the keypad's
    // + (reported as +), - and the keypad's - (reported as 0xAD, the soft hyphen's code),
    // besides Ctrl with = and -.
    const int shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::commandModifier;

    // The third KeyPress argument is the character the key types; the Ctrl combinations carry
    // none. Four presses should zoom in and three zoom out.
    for (const auto& key : { juce::KeyPress ('+', 0, '+'), juce::KeyPress ('+', shift, '+'), juce::KeyPress ('=', 0, '='), juce::KeyPress ('=', ctrl, 0),
                             juce::KeyPress ('-', 0, '-'), juce::KeyPress (0xad, 0, '-'), juce::KeyPress ('-', ctrl, 0) })
        pressKeyInto (window, *product, key);

    EXPECT_EQ (product->calls, juce::StringArray ({ "zoomIn", "zoomIn", "zoomIn", "zoomIn", "zoomOut", "zoomOut", "zoomOut" }));

    // The menu still names Ctrl with = and -.
    const auto keys = product->getCommandManager()->getKeyMappings()->getKeyPressesAssignedToCommand (GenericAppComponent::zoomInCommand);
    ASSERT_FALSE (keys.isEmpty());
    EXPECT_EQ (keys.getFirst(), juce::KeyPress ('=', ctrl, 0));

    // A text field that holds the keyboard takes them as text.
    juce::TextEditor field;
    product->addAndMakeVisible (field);
    field.setBounds (10, 10, 200, 24);
    // Emptied again so that the final check speaks only of the typing into the field.
    product->calls.clear();
    typeInto (window, field, "+=-");
    EXPECT_EQ (field.getText(), "+=-");
    EXPECT_TRUE (product->calls.isEmpty()) << product->calls.joinIntoString (", ").toStdString();

    window.app->setDocumentImage (nullptr);
    window.app->previewImage = nullptr;
}

// Sets up one obstacle at a time (no photo, a render, a dialog) and removes it before the next, so
// each empty log has a single cause.
TEST (Commands, SelectAllSendsCtrlAToTheSelectedToolOnlyWhenNothingIsInTheWay)
{
    KitTestWindow window (900, 600, new ProductComponent());
    auto& app = *window.app;
    auto* tool = new KeyRecordingTool();
    app.addAndMakeVisible (tool);
    app.setCurrentTool (tool);

    app.selectAll(); // no photo
    EXPECT_TRUE (tool->keys.isEmpty());

    window.loadPhoto();
    // Set by hand, with no render running; it must go back to false or the last selectAll would be
    // blocked too.
    app.rendering = true;
    app.selectAll();
    EXPECT_TRUE (tool->keys.isEmpty());
    app.rendering = false;

    juce::Component dialog;
    app.addAndMakeVisible (dialog);
    app.beginModalActivity (&dialog, 0);
    app.selectAll();
    EXPECT_TRUE (tool->keys.isEmpty());
    app.endModalActivity (&dialog);

    app.selectAll();
    // Exactly one key also shows that the three blocked calls were dropped, not kept for later.
    ASSERT_EQ (tool->keys.size(), 1);
    EXPECT_EQ (tool->keys[0], juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));

    // The order matters: the component lets go of the tool before the test deletes it. A JUCE
    // component leaves its parent when destroyed, so no child pointer remains either.
    app.setCurrentTool ((SxTool*) nullptr);
    app.forgetTool (tool);
    delete tool;
    window.app->setDocumentImage (nullptr);
    window.app->previewImage = nullptr;
}

TEST (Commands, AHostRenamesSavePhotoToApplyToPhoto)
{
    auto* hosted = new ProductComponent();
    KitTestWindow window (900, 600, hosted);
    const std::pair<int, const char*> cases[] = { { 2, "Save your changes and go back to Host." },
                                                  { 3, "Save your changes and go back to Aperture." },
                                                  { 4, "Save your changes and go back to Lightroom." },
                                                  { 8, "Save your changes and go back to Photos." },
                                                  { 11, "Save your changes and go back to Host." } };

    for (const auto& [kind, description] : cases)
    {
        hosted->hostKind = kind;
        // A fresh info for each kind, so no text from the previous pass can satisfy the checks.
        // The kind changes on a living component, so getCommandInfo has to read it at each call.
        juce::ApplicationCommandInfo info (8193);
        hosted->getCommandInfo (8193, info);
        EXPECT_EQ (info.shortName, "Apply to Photo...") << kind;
        EXPECT_EQ (info.description, description) << kind;
    }
}

//==============================================================================
TEST (MenusOnScreen, TheMenusOpenUnderTheMouseTheirCommandsRunAndCtrlQAsksToQuit)
{
    ShownMainWindow shownWindow;
    ASSERT_TRUE (shownWindow.shown);
    auto& window = shownWindow.window;
    auto& app = shownWindow.app;
    auto* bar = window->getMenuBarComponent();
    ASSERT_NE (bar, nullptr);

    ASSERT_TRUE (takeKeyboardFocus (*window, app)); // an open menu closes when the program loses the focus

    // File > Preferences opens the sheet; Help > About the about box.
    ASSERT_TRUE (chooseMenuItem (*window, 0, "Preferences"));
    // The command is posted, so the sheet appears only once messages are pumped. Waiting for the
    // animation to stop makes the y checked below the resting one.
    ASSERT_TRUE (pumpUntil ([&]
                            { return app.getPreferencesSheet() != nullptr && ! app.animator.isAnimating (app.getPreferencesSheet()); }));
    saveSnapshot (*window, "menus-preferences.png");
    EXPECT_EQ (app.getPreferencesSheet()->getY(), -26);
    app.closePreferences();
    ASSERT_TRUE (pumpUntil ([&]
                            { return app.getPreferencesSheet() == nullptr; }));

    ASSERT_TRUE (chooseMenuItem (*window, 3, "About Vantroke"));
    ASSERT_TRUE (pumpUntil ([&]
                            { return findByName (app, "aboutBox") != nullptr; }));
    saveSnapshot (*window, "menus-about.png");
    findByName (app, "aboutBox")->inputCompletedWhenModal();

    // Each menu shown with the mouse has a row per item (no trailing separator).
    for (auto [index, rows] : { std::pair { 0, 8 }, std::pair { 1, 2 }, std::pair { 2, 6 }, std::pair { 3, 4 } })
    {
        ASSERT_TRUE (openMenu (*window, index)) << index;
        EXPECT_EQ (findMenuWindow()->getNumChildComponents(), rows) << index;
        saveSnapshot (*findMenuWindow(), "menus-" + app.getMenuBarNames()[index].toLowerCase() + ".png");
        closeMenus();
    }

    ASSERT_TRUE (takeKeyboardFocus (*window, app));
    // The key enters at the peer, as one from the window system would, and goes to the focused
    // component, hence the focus taken just before. The request is counted at once, with no
    // pumping, and the recorder does not really quit.
    window->getPeer()->handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (shownWindow.application.quitRequests, 1);
}
