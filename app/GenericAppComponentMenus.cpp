// The menu bar and the keyboard commands of the application component.

#include "app/GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "effects/layers/SxTool.h"
#include "platform/SxDesktopLauncher.h"
#include "widgets/base/SxFocusKeeper.h"

namespace
{
/** When a command may run. */
enum class Active
{
    always,
    enabled, // the controls are enabled
    enabledOrExclusive, // the controls are enabled or a component holds the screen
    undoable, // the controls are enabled and there is a step to undo
    redoable, // the controls are enabled and there is a step to redo
    getPhoto, // not while a shown photo's controls are disabled, never with a plug-in host
    penGesture, // not while a shown photo's controls are disabled
    pluginInstall, // offersPluginInstall and no plug-in host
    notPluginMode,
    enabledNotPluginMode
};

// One row per command, read by getCommandInfo and listed by getAllCommands. The row holds a rule
// for when the command may run, not a state, so the answer is worked out anew at each query. A new
// command needs its row here and a case in perform, which otherwise reports it as not handled.
struct CommandEntry
{
    // Must be unique in the table: findCommand returns the first row with the id, so the texts,
    // key and rule of a second one would never be read.
    juce::CommandID id;
    // The starting name only: getCommandInfo appends the product name to the About row, which is
    // why that text ends in a space, and replaces the name of Save Photo under host 1.
    const char* shortName;
    const char* description;
    int keyCode; // 0: no default key
    // Modifier flags joined with |, 0 for a plain key. Not read when keyCode is 0.
    int modifiers;
    Active active;
};

// JUCE maps commandModifier to the Command key on macOS and to Ctrl elsewhere, so one table serves
// each platform.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

const char* const applyBack = "This will Apply your last change back";

using C = GenericAppComponent;

// In the order the component lists them.
const CommandEntry commandTable[] = {
    { C::getPhotoCommand, "Get Photo...", "Saves your current effect into a preset", 'o', ctrl, Active::getPhoto },
    { C::openProjectCommand, "Open Project", "Opens a Project File", 0, 0, Active::notPluginMode },
    { C::savePresetCommand, "Save Preset", "Saves your current effect into a preset", 's', ctrl | shift, Active::enabled },
    { C::savePhotoCommand, "Save Photo...", "Saves your current photo", 's', ctrl, Active::enabled },
    { C::saveProjectCommand, "Save Project", "Saves your current effect into a project", 0, 0, Active::enabledNotPluginMode },
    { C::newProjectCommand, "New Project", "Start a new workspace", 'n', ctrl, Active::notPluginMode },
    { C::preferencesCommand, "Preferences", "Preferences", 0, 0, Active::always },
    { C::printCommand, "Print", "Print", 'p', ctrl, Active::enabled },
    { C::undoCommand, "Undo", "This will revert your last change", 'z', ctrl, Active::undoable },
    { C::redoCommand, "Redo", "This will Apply your last change back", 'z', ctrl | shift, Active::redoable },
    { C::cutCommand, "Cut", applyBack, 'x', ctrl, Active::enabled },
    { C::copyCommand, "Copy", applyBack, 'c', ctrl, Active::enabled },
    { C::pasteCommand, "Paste", applyBack, 'v', ctrl, Active::enabled },
    { C::pasteAndMatchStyleCommand, "Past and Match Style", applyBack, 'v', ctrl | shift | alt, Active::enabled },
    { C::deleteCommand, "Delete", applyBack, 0, 0, Active::enabled },
    { C::selectAllCommand, "Select All", "Selects All", 'a', ctrl, Active::enabled },
    { C::zoomInCommand, "Zoom In", applyBack, '=', ctrl, Active::enabledOrExclusive },
    { C::zoomOutCommand, "Zoom Out", applyBack, '-', ctrl, Active::enabledOrExclusive },
    { C::fitInWindowCommand, "Fit In Window", applyBack, '0', ctrl, Active::enabledOrExclusive },
    { C::actualSizeCommand, "Actual Size", applyBack, '1', ctrl, Active::enabledOrExclusive },
    { C::hidePanelsCommand, "Hide Panels", applyBack, juce::KeyPress::tabKey, 0, Active::always },
    { C::aboutCommand, "About ", "", 0, 0, Active::always },
    { C::productInfoCommand, "Orlomet Info", "", 0, 0, Active::always },
    { C::productTipsCommand, "Product Tips", "", 0, 0, Active::enabled },
    { C::secondProductTipsCommand, "Product Tips", "", 0, 0, Active::enabled },
    { C::makerProductsCommand, "Orlomet Products", "", 0, 0, Active::always },
    { C::checkForUpdatesCommand, "Check for Updates", "", 0, 0, Active::always },
    { C::revealPresetFolderCommand, "Reveal Preset Folder", "", 0, 0, Active::always },
    { C::installPluginCommand, "Photoshop/Affinity Plugin...", "Install or locate the included plugin", 0, 0, Active::pluginInstall },
    { C::defineDefaultsCommand, "Define Current Settings as Defaults", "", 0, 0, Active::enabled },
    { C::resetDefaultsCommand, "Reset Default Settings", "", 0, 0, Active::enabled },
    { C::penGestureCommand, "Pen Gesture", "", 0, 0, Active::penGesture },
};

/** Further keys of a command, after its first (the one the menu shows). */
struct ExtraKey
{
    juce::CommandID id;
    int keyCode;
    int modifiers;
};

// The zoom buttons' tooltips promise the plain keys: + (typed with or without Shift, or on
// the keypad, which the X11 window system reports as +), = (the + key unshifted) and -
// (on the keypad the X11 window system reports the code of the soft hyphen, 0xAD). A text
// field that holds the keyboard takes them as text before the commands hear them.
constexpr int x11KeypadMinus = 0xad;

// Several rows may share an id; getCommandInfo adds them in this order after the key from
// commandTable. Zoom In thus gets five keys: the command key with =, then +, Shift and +, plain =,
// and the keypad's add key.
const ExtraKey extraKeys[] = {
    { C::zoomInCommand, '+', 0 },
    { C::zoomInCommand, '+', shift },
    { C::zoomInCommand, '=', 0 },
    { C::zoomInCommand, juce::KeyPress::numberPadAdd, 0 },
    { C::zoomOutCommand, '-', 0 },
    { C::zoomOutCommand, x11KeypadMinus, 0 },
    { C::zoomOutCommand, juce::KeyPress::numberPadSubtract, 0 },
};

// Returns a pointer into the constant table, so it stays valid for the whole run. Null for an id
// that has no row, such as JUCE's standard command ids; callers must test for it.
const CommandEntry* findCommand (juce::CommandID id)
{
    for (const auto& entry : commandTable)
        if (entry.id == id)
            return &entry;

    return nullptr;
}

/** The description of "Apply to Photo..." for the host that started the program. */
juce::String describeApplyToHost (int hostKind)
{
    switch (hostKind)
    {
        case 3:
            return "Save your changes and go back to Aperture.";
        case 4:
            return "Save your changes and go back to Lightroom.";
        case 8:
            return "Save your changes and go back to Photos.";
        default:
            return "Save your changes and go back to Host.";
    }
}

/** Builds a menu of command items; a separator is never first nor follows another. */
class MenuBuilder
{
public:
    // The manager is borrowed and must not be null, because add looks each command up through it.
    explicit MenuBuilder (juce::ApplicationCommandManager* manager)
        : commandManager (manager) {}

    // JUCE adds an item only for an id that is registered with the manager, so this may leave the
    // menu as it was. Callers can therefore offer ids that no target has registered.
    void add (juce::CommandID id)
    {
        const int before = menu.getNumItems();
        menu.addCommandItem (commandManager, id);
        // The flag is cleared only when an item really arrived. After a separator and an
        // unregistered id the count is unchanged, say 2 before and 2 after, so the flag stays true
        // and the next separator() is dropped instead of doubling the line.
        lastWasSeparator = lastWasSeparator && menu.getNumItems() == before;
    }

    void separator()
    {
        // The count covers a menu that has no item yet, where lastWasSeparator is still false; the
        // flag covers two separators in a row.
        if (menu.getNumItems() == 0 || lastWasSeparator)
            return;

        menu.addSeparator();
        lastWasSeparator = true;
    }

    juce::PopupMenu menu;

private:
    juce::ApplicationCommandManager* commandManager;
    bool lastWasSeparator = false;
};
} // namespace

//==============================================================================
void GenericAppComponent::initialiseCommands()
{
    // Registering asks the target for its ids through getAllCommands and for each one's details
    // through getCommandInfo, and installs the default keys found there. The command table must
    // therefore be answerable at this point.
    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    commandManager->registerAllCommandsForTarget (this);
    // The application object brings the standard Quit command, which the File menu adds by its id;
    // without this registration that item would not appear.
    commandManager->registerAllCommandsForTarget (juce::JUCEApplication::getInstance());

    // The component is the one target of this program whatever holds the focus (a menu
    // window, a call-out); JUCE's application object still answers Quit after it.
    commandManager->setFirstCommandTarget (this);
    // The key mappings belong to the manager, so this listener has to be taken off again before
    // the manager goes, as releaseCommands does.
    addKeyListener (commandManager->getKeyMappings());
    // A component's key listeners hear keys only while it or a child holds the keyboard focus, so
    // it must be able to take it.
    setWantsKeyboardFocus (true);
    // Lets the menu bar model follow the manager, so that the menus are refreshed when command
    // states change.
    setApplicationCommandManagerToWatch (commandManager.get());

    // Whatever takes the focus away (a rebuilt panel, a closed sheet, the window coming
    // back), it returns here, so the commands hear every key.
    focusKeeper = std::make_unique<SxFocusKeeper> (*this);
}

void GenericAppComponent::releaseCommands()
{
    // Makes a second call, or a call without initialiseCommands before it, do nothing.
    if (commandManager == nullptr)
        return;

    // The menu model and the key listener list both point at objects that reset() destroys, so
    // they are detached while the manager is still alive. Resetting first would leave them with
    // dangling pointers.
    setApplicationCommandManagerToWatch (nullptr);
    removeKeyListener (commandManager->getKeyMappings());
    commandManager.reset();
}

juce::StringArray GenericAppComponent::getMenuBarNames()
{
    // The position of a name is the menuIndex that getMenuForIndex switches on: 0 is File, 3 is
    // Help. Reordering or inserting a name means renumbering the cases there.
    return { "File", "Edit", "Window", "Help" };
}

// Builds the menu from scratch on each request, so the product's answers (supportsProjects,
// hasProductTips and so on) and the command states are read at that moment. It needs the command
// manager, so it may be called only between initialiseCommands and releaseCommands. An unknown
// index gives an empty menu.
juce::PopupMenu GenericAppComponent::getMenuForIndex (int menuIndex, const juce::String&)
{
    MenuBuilder m (commandManager.get());

    switch (menuIndex)
    {
        case 0:
            m.add (getPhotoCommand);
            m.add (savePhotoCommand);
            m.separator();

            // Without projects and without a new-project command this group is empty, and
            // MenuBuilder merges the separators before and after it into one.
            if (supportsProjects())
            {
                m.add (openProjectCommand);
                m.add (saveProjectCommand);
            }

            if (supportsNewProject())
                m.add (newProjectCommand);

            m.separator();
            m.add (savePresetCommand);
            m.separator();

            if (offersPluginInstall())
            {
                m.add (installPluginCommand);
                m.separator();
            }

            m.add (preferencesCommand);
            m.separator();
            m.add (juce::StandardApplicationCommandIDs::quit);
            break;

        case 1:
            m.add (undoCommand);
            m.add (redoCommand);
            m.separator();
            // JUCE's standard editing commands: no target registers them, so they add no item.
            m.add (juce::StandardApplicationCommandIDs::cut);
            m.add (juce::StandardApplicationCommandIDs::copy);
            m.add (juce::StandardApplicationCommandIDs::paste);

            // This decides only about the menu item. The command itself is registered in either
            // mode, so its key still reaches perform and selectAll.
            if (isLayerStackMode())
                m.add (selectAllCommand);

            m.add (juce::StandardApplicationCommandIDs::deselectAll);
            break;

        case 2:
            m.add (zoomInCommand);
            m.add (zoomOutCommand);
            m.add (fitInWindowCommand);
            m.add (actualSizeCommand);
            m.separator();
            m.add (hidePanelsCommand);
            break;

        case 3:
            m.add (aboutCommand);
            m.separator();

            if (isLayerStackMode() || offersRevealPresetFolder())
            {
                m.add (revealPresetFolderCommand);
                m.separator();
            }

            if (hasDefaultLayerSettings())
            {
                m.add (defineDefaultsCommand);
                m.add (resetDefaultsCommand);
                m.separator();
            }

            m.add (productInfoCommand);

            if (hasProductTips())
                m.add (productTipsCommand);

            if (hasSecondProductTips())
                m.add (secondProductTipsCommand);

            m.add (makerProductsCommand);
            break;

        default:
            break;
    }

    return m.menu;
}

// Reports each row, including commands that no menu shows, such as Print; their keys are
// registered all the same.
void GenericAppComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& entry : commandTable)
        commands.add (entry.id);
}

// True only with a picture in the document and the controls disabled. Before a first photo it is
// false even though the controls may be disabled, which keeps Get Photo available in an empty
// program.
bool GenericAppComponent::showsPhotoWhileDisabled() const
{
    return document != nullptr && document->getImage() != nullptr && ! controlsEnabled;
}

// Runs at registration and again whenever JUCE asks for a command's current state, so it should
// stay quick and free of side effects. The name, description and active flag may differ from one
// call to the next.
void GenericAppComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& info)
{
    const auto* entry = findCommand (commandID);

    // Leaves info untouched for an id that is not in the table.
    if (entry == nullptr)
        return;

    juce::String name (entry->shortName), description (entry->description);

    if (commandID == aboutCommand)
        name << getProductName();

    // Under host 1 saving hands the picture back to the calling program, so the command is named
    // for that; hostKind then picks the program named in the description.
    if (commandID == savePhotoCommand && isHost (1))
    {
        name = "Apply to Photo...";
        description = describeApplyToHost (hostKind);
    }

    info.setInfo (name, description, "General", 0);

    // The table's key goes in before the extra ones because the menu shows the first. A row with
    // keyCode 0 gets no key here.
    if (entry->keyCode != 0)
        info.addDefaultKeypress (entry->keyCode, juce::ModifierKeys (entry->modifiers));

    for (const auto& key : extraKeys)
        if (key.id == commandID)
            info.addDefaultKeypress (key.keyCode, juce::ModifierKeys (key.modifiers));

    const bool active = [&]
    {
        switch (entry->active)
        {
            case Active::always:
                return true;
            case Active::enabled:
                return controlsEnabled;
            // Zooming stays possible while a component holds the screen, even though the ordinary
            // controls are disabled then.
            case Active::enabledOrExclusive:
                return controlsEnabled || exclusiveMode;
            case Active::undoable:
                return canUndo();
            case Active::redoable:
                return canRedo();
            case Active::getPhoto:
                return ! showsPhotoWhileDisabled() && ! isPluginMode();
            case Active::penGesture:
                return ! showsPhotoWhileDisabled();
            case Active::pluginInstall:
                return offersPluginInstall() && ! isPluginMode();
            case Active::notPluginMode:
                return ! isPluginMode();
            case Active::enabledNotPluginMode:
                return controlsEnabled && ! isPluginMode();
        }

        return false;
    }();

    // JUCE greys out the menu item of an inactive command and does not invoke it from its key.
    // Most cases in perform rely on this and do not test the state again.
    info.setActive (active);
}

// Returns true when the id belongs to this component, even if there was nothing to do, and false
// to let JUCE try another target, as for Quit.
bool GenericAppComponent::perform (const juce::ApplicationCommandTarget::InvocationInfo& invocation)
{
    switch (invocation.commandID)
    {
        case savePresetCommand:
            showSavePresetDialog();
            break;
        case savePhotoCommand:
            savePhoto();
            break;
        case undoCommand:
            undo();
            break;
        case redoCommand:
            redo();
            break;
        case selectAllCommand:
            selectAll();
            break;
        case preferencesCommand:
            showPreferences();
            break;
        case getPhotoCommand:
            getPhoto();
            break;
        case zoomInCommand:
            // The zoom commands can be active through exclusiveMode alone, so the document is
            // tested here; without one the command counts as handled and does nothing.
            if (document != nullptr)
                document->zoomIn();
            break;
        case zoomOutCommand:
            if (document != nullptr)
                document->zoomOut();
            break;
        case fitInWindowCommand:
            if (document != nullptr)
                document->fitInWindow (true);
            break;
        case actualSizeCommand:
            if (document != nullptr)
                document->actualSize();
            break;
        case hidePanelsCommand:
            togglePanels();
            break;
        case productInfoCommand:
            openProductInfoPage();
            break;
        case makerProductsCommand:
            openMakerAppsPage();
            break;
        case productTipsCommand:
            showProductTips();
            break;
        case secondProductTipsCommand:
            showSecondProductTips();
            break;
        case revealPresetFolderCommand:
            revealFolderOnDesktop (getEffectPresetsFolder());
            break;
        case aboutCommand:
            showAboutBox();
            break;
        case installPluginCommand:
            if (offersPluginInstall())
                installPlugin();
            break;
        case defineDefaultsCommand:
            saveStartupLayerSettings();
            break;
        case resetDefaultsCommand:
            // The startup settings can sit in two stores, the program's own user settings and
            // those of defaultLayerSettings. Each is cleared and written by itself, so a missing
            // one does not stop the other. Only the stored value goes; the layers of the open
            // picture are not touched here.
            if (auto* user = getUserSettings())
            {
                user->removeValue ("startupLayerSettings");
                saveUserSettings();
            }

            if (auto* defaults = defaultLayerSettings != nullptr ? defaultLayerSettings->getUserSettings() : nullptr)
            {
                defaults->removeValue ("startupLayerSettings");
                defaults->saveIfNeeded();
            }
            break;
        case openProjectCommand:
            showOpenProjectDialog();
            break;
        case saveProjectCommand:
            // False means that no waiting photo is opened after the save.
            saveImageOrProject (false);
            break;
        case newProjectCommand:
            newProject();
            break;
        // These ids have rows in the table and so can be invoked; they are accepted without
        // action, because falling through to default would report them as not handled.
        case cutCommand:
        case copyCommand:
        case pasteCommand:
        case pasteAndMatchStyleCommand:
        case deleteCommand:
        case printCommand:
        case checkForUpdatesCommand:
        case penGestureCommand: // the layers of this program have no pen gestures
            break;
        default:
            return false;
    }

    return true;
}

// Passes the request to the current tool as a key press, so the tool decides what "all" means.
// Does nothing without a picture, without a selected tool or during a render.
void GenericAppComponent::selectAll()
{
    if (document == nullptr || document->getImage() == nullptr || currentTool == nullptr || ! currentTool->isSelected() || rendering)
        return;

    // An open dialog or call-out should not have the picture's selection change behind it.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;

    // Calls the tool directly instead of sending the key through the window, where the same key is
    // mapped to this very command and would lead back here. The text character is 0, so the tool
    // must recognise the key by its code and modifier.
    currentTool->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
}

void GenericAppComponent::installPlugin()
{
    // The framework asks for the install targets; this platform has no plug-in to install.
    juce::ignoreUnused (getPluginInstallTargets());
}
