#pragma once

// Stand-ins for the application's tests: an application object that records quit
// requests, a product component that records the operations its commands reach, a tool
// that records keys, and helpers that drive the main window's menus through the peers.

#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "app/OrloMainWindow.h"
#include "effects/layers/SxTool.h"
#include "tests/guilib/GuiTestWindow.h"
#include "tests/TestPaths.h"

#include <functional>

/** The JUCE application object while it lives (never started): it answers the standard
    quit command and records the quit requests.
*/
struct RecordingApplication : juce::JUCEApplication
{
    const juce::String getApplicationName() override { return "Vantroke"; }
    const juce::String getApplicationVersion() override { return "1.8"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void systemRequestedQuit() override { ++quitRequests; }

    int quitRequests = 0;
};

/** A picture view that records the zoom commands it receives. */
struct RecordingDocument : GenericAppDocument
{
    explicit RecordingDocument (juce::StringArray& log)
        : calls (log) {}

    void zoomIn() override { calls.add ("zoomIn"); }
    void zoomOut() override { calls.add ("zoomOut"); }
    void actualSize() override { calls.add ("actualSize"); }
    void fitInWindow (bool animate) override
    {
        calls.add ("fitInWindow");
        GenericAppDocument::fitInWindow (animate);
    }

    juce::StringArray& calls;
};

/** The product's name with every operation a command reaches recorded. */
struct ProductComponent : GenericAppComponent
{
    juce::String getProductName() override { return "Vantroke"; }

    void initialise() override
    {
        document = new RecordingDocument (calls);
        addAndMakeVisible (document);
        GenericAppComponent::initialise();
    }

    void getPhoto() override { calls.add ("getPhoto"); }
    void savePhoto() override { calls.add ("savePhoto"); }
    void undo() override { calls.add ("undo"); }
    void redo() override { calls.add ("redo"); }
    void showSavePresetDialog() override { calls.add ("showSavePresetDialog"); }
    void saveStartupLayerSettings() override { calls.add ("saveStartupLayerSettings"); }
    void showOpenProjectDialog() override { calls.add ("showOpenProjectDialog"); }
    void saveImageOrProject (bool saveImage) override { calls.add (saveImage ? "saveImageOrProject true" : "saveImageOrProject false"); }
    void newProject() override { calls.add ("newProject"); }
    void togglePanels() override { calls.add ("togglePanels"); }
    void showProductTips() override { calls.add ("showProductTips"); }
    void showSecondProductTips() override { calls.add ("showSecondProductTips"); }

    juce::StringArray calls;
};

/** A canvas tool that records the keys it is given. */
struct KeyRecordingTool : SxTool
{
    KeyRecordingTool()
        : SxTool ("recordingTool", {}, {}, {}) {}

    bool keyPressed (const juce::KeyPress& key) override
    {
        keys.add (key);
        return true;
    }

    juce::Array<juce::KeyPress> keys;
};

/** Makes the main window create the given component while it lives. */
struct ScopedMainComponentFactory
{
    explicit ScopedMainComponentFactory (std::function<GenericAppComponent*()> factory)
        : previous (OrloMainWindow::mainComponentFactory())
    {
        OrloMainWindow::mainComponentFactory() = std::move (factory);
    }

    ~ScopedMainComponentFactory() { OrloMainWindow::mainComponentFactory() = previous; }

    std::function<GenericAppComponent*()> previous;
};

/** The real main window with a recording product component, as the program shows it;
    `shown` is false when the window never reached the screen.
*/
struct ShownMainWindow
{
    ShownMainWindow()
    {
        shown = pumpUntil ([this]
                           { return window->isShowing() && window->getPeer() != nullptr; });
    }

    RecordingApplication application;
    const ScopedMainComponentFactory factory { []
                                               { return new ProductComponent(); } };
    std::unique_ptr<OrloMainWindow> window = std::make_unique<OrloMainWindow>();
    ProductComponent& app = *dynamic_cast<ProductComponent*> (window->mainComponent);
    bool shown = false;
};

//==============================================================================
/** The direct child of parent with that name, or null. */
inline juce::Component* findByName (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;

    return nullptr;
}

/** The open pop-up menu's window, or null. */
inline juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;

    return nullptr;
}

/** A mouse event at a point of the component (relative to its peer's window). */
inline void sendMouseThroughPeer (juce::Component& c, juce::Point<int> local, juce::ModifierKeys buttons)
{
    auto* peer = c.getPeer();

    if (peer == nullptr)
        return;

    const auto inPeer = peer->getComponent().getLocalPoint (&c, local).toFloat();

    // Open menus read the buttons from the global state the window system keeps.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons.getRawFlags());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, buttons, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

inline void clickThroughPeer (juce::Component& c, juce::Point<int> local)
{
    sendMouseThroughPeer (c, local, {});
    sendMouseThroughPeer (c, local, juce::ModifierKeys::leftButtonModifier);
    sendMouseThroughPeer (c, local, {});
}

/** Clicks the menu bar's title menuIndex and waits for its menu to show. */
inline bool openMenu (juce::DocumentWindow& window, int menuIndex)
{
    auto* bar = window.getMenuBarComponent();

    if (bar == nullptr || menuIndex >= bar->getNumChildComponents())
        return false;

    auto* title = bar->getChildComponent (menuIndex);
    clickThroughPeer (*bar, title->getBounds().getCentre());

    return pumpUntil ([]
                      { return findMenuWindow() != nullptr; });
}

inline void closeMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([]
               { return findMenuWindow() == nullptr; });
    pumpMessages (100); // the menu bar hears of it through a posted message
}

/** Opens menu menuIndex with the mouse, checks that the shown menu has a row for the
    item with that text, closes it and invokes the item's command as the menu does (through
    the command manager, asynchronously). Returns false when the menu or the item is missing.
*/
inline bool chooseMenuItem (juce::DocumentWindow& window, int menuIndex, const juce::String& text)
{
    auto* app = dynamic_cast<GenericAppComponent*> (window.getContentComponent());

    if (app == nullptr || ! openMenu (window, menuIndex))
        return false;

    // The menu window shows the items in order, without a trailing separator.
    const auto menu = app->getMenuForIndex (menuIndex, {});
    int index = 0, found = -1, commandID = 0;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++index)
        if (! it.getItem().isSeparator && it.getItem().text == text)
        {
            found = index;
            commandID = it.getItem().itemID;
        }

    auto* menuWindow = findMenuWindow();
    const bool shown = found >= 0 && menuWindow != nullptr && found < menuWindow->getNumChildComponents();
    closeMenus();

    return shown && app->getCommandManager()->invoke (juce::ApplicationCommandTarget::InvocationInfo (commandID), true);
}

/** Writes the component's picture into the build folder, to look at. */
inline void saveSnapshot (juce::Component& c, const juce::String& fileName)
{
    const auto shot = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    const juce::File target (juce::File (VANTROKE_BINARY_DIR).getChildFile (fileName));
    target.deleteFile();
    juce::FileOutputStream out (target);

    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (shot, out);
}
