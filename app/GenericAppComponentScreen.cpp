// The application component's main screen: the children buildUI creates and their layout
// expressions, the keys (Tab toggles the panels, a held space bar pans), the top-bar
// dispatch, the effect panel's slides, the original view, the crop pop-over and the
// randomize hint.

#include "app/GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/crop/CropController.h"
#include "app/host/HostHandOff.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "effects/tools/SxPanTool.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/tabs/SxTabBars.h"
#include "widgets/topbar/SxTopBarButtons.h"

//==============================================================================
/** Pulses a randomize button's colours and caption for 12 seconds to point the user at it.
    It paints nothing itself. Message thread.
*/
class SxGlobalRandomizeHintGlow : public juce::Component,
                                  public juce::Timer
{
public:
    // The glow is a child component only so that it can be positioned and stacked with its button;
    // its real work is the timer that rewrites the target button's colours.
    SxGlobalRandomizeHintGlow()
    {
        setName ("globalRandomizeHintGlow");
        // Its bounds reach past the button, so it must let the mouse through or it would take
        // clicks meant for its neighbours.
        setInterceptsMouseClicks (false, false);
    }

    // A glow destroyed in mid-pulse still gives its button the saved colours back.
    ~SxGlobalRandomizeHintGlow() override { stopGlow(); }

    /** Restores any previous target, then pulses the button (a round-rectangle button with
        a caption; other buttons are not coloured) every 50 ms.
    */
    void startGlow (juce::Component* button)
    {
        // The previous target is restored before any colour is saved. Restarting on the same
        // button would otherwise save half-blended colours as its resting ones.
        stopGlow();
        ticks = 0;
        // Another kind of component leaves the target null. The timer then still runs its 12
        // seconds, but there is nothing to colour.
        target = dynamic_cast<SxRoundRectangleButton*> (button);

        if (target != nullptr)
        {
            savedOutline = target->outlineColor;
            savedFill = target->fillColor;
        }

        // Tick 0 has pulse 0, so this first call sets the resting colours and the pulse grows from
        // there without a jump.
        applyColours();
        setVisible (true);
        startTimer (50);
        repaint();
    }

    /** Puts the caption's and the button's colours back and forgets the button. */
    void stopGlow()
    {
        // The safe pointer is null once the button has been deleted, so a glow may outlive its
        // target.
        if (auto* button = target.getComponent())
        {
            if (button->label != nullptr)
            {
                // The caption goes back to the same fixed near-white that applyColours blends
                // from. Its colour before the glow is not saved, unlike the outline and the fill.
                button->label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
                button->label->repaint();
            }

            button->outlineColor = savedOutline;
            button->fillColor = savedFill;
            button->repaint();
        }

        // Forgetting the target makes a second stopGlow harmless; it would otherwise write the old
        // saved colours over later changes to the button.
        target = nullptr;
    }

    void timerCallback() override
    {
        // 240 ticks of 50 ms make the 12 seconds. The tick that reaches 240 takes the ending
        // branch and applies no pulse.
        if (++ticks < 240)
        {
            applyColours();
            repaint();
            return;
        }

        // stopGlow leaves the timer running, so the timer is stopped separately here.
        stopTimer();
        stopGlow();
        setVisible (false);
    }

    /** The pulse of tick c: a 50-tick triangle, faded in over 20 ticks and out over the
        last 40.
    */
    static float pulseAt (int c)
    {
        // One triangle lasts 50 ticks, or 2.5 seconds: t = 10 gives 0.4, t = 25 gives the peak of
        // 1, and t = 40 gives 0.4 again.
        const int t = c % 50;
        const float x = t <= 25 ? (float) t / 25.0f : (float) (50 - t) / 25.0f;

        // Fade-in: at c = 10 the triangle gives 0.4 and the factor is 10/20, so the result is 0.2.
        if (c < 20)
            return x * (float) c / 20.0f;

        // Fade-out starts after tick 200. At c = 225 the triangle is at its peak of 1 and the
        // factor is 15/40, so the result is 0.375.
        if (240 - c < 40)
            return x * (float) (240 - c) / 40.0f;

        return x;
    }

    float cornerRadius = 8.0f;

private:
    // Packed colours hold red in the top byte and alpha in the lowest. The 32-bit constructor of
    // juce::Colour expects alpha on top, so the bytes are passed one by one.
    static juce::Colour fromPacked (uint32_t c) { return juce::Colour ((uint8_t) (c >> 24), (uint8_t) (c >> 16), (uint8_t) (c >> 8), (uint8_t) c); }

    // Inverse of fromPacked; the two must keep the same byte order, because applyColours unpacks,
    // blends and packs again on each tick.
    static uint32_t toPacked (juce::Colour c) { return ((uint32_t) c.getRed() << 24) | ((uint32_t) c.getGreen() << 16) | ((uint32_t) c.getBlue() << 8) | c.getAlpha(); }

    // Blends from the saved colours, not from the button's current ones, so rounding does not
    // build up and pulse 0 gives back the saved look.
    void applyColours()
    {
        auto* button = target.getComponent();

        // A button without a caption is left alone altogether, outline and fill included.
        if (button == nullptr || button->label == nullptr)
            return;

        const float p = pulseAt (ticks);
        const juce::Colour rest (250, 250, 250);
        // This optional property on the button picks the style: with it, outline and fill move
        // towards that colour and the caption towards black; without it, only the caption changes,
        // towards red.
        const auto fill = button->getProperties()["randomizeHintFillColour"];

        if (! fill.isVoid())
        {
            // The property is read as JUCE's alpha-first value, not in the button's packed order.
            // Going through int64 keeps the low 32 bits, so a colour stored as a negative int
            // still comes out right.
            const auto towards = juce::Colour ((uint32_t) (juce::int64) fill);
            button->outlineColor = toPacked (fromPacked (savedOutline).interpolatedWith (towards, p));
            button->fillColor = toPacked (fromPacked (savedFill).interpolatedWith (towards, p));
            button->label->setColour (juce::Label::textColourId, rest.interpolatedWith (juce::Colours::black, p));
        }
        else
        {
            button->label->setColour (juce::Label::textColourId, rest.interpolatedWith (juce::Colour (255, 20, 20), p));
        }

        button->repaint();
        button->label->repaint();
    }

    int ticks = 0;
    uint32_t savedOutline = 0, savedFill = 0;
    // A safe pointer, because the button can be deleted while the timer is still running.
    juce::Component::SafePointer<SxRoundRectangleButton> target;
};

namespace
{
// The four parts are left, top, right and bottom, so "left + 256" is the right edge. Names such as
// topBar are the component IDs of siblings; changing an ID in buildUI means changing it here too.
const char* const effectPanelShownBounds = "parent.width - 256, topBar.height, left + 256, presetControlComponent.top";
const char* const effectPanelHiddenBounds = "parent.width, topBar.height, left + 256, presetControlComponent.top";
// The arrow is 41 wide but starts only 33 left of the panel. In a 1024-wide window it spans 735 to
// 776 and overlaps the panel, whose left edge is 768, by 8 pixels.
const char* const hideArrowBounds = "parent.width - 256 - 33, 33, left + 41, top + 30";
const char* const showArrowBounds = "parent.width - 35, 33, left + 41, top + 30";

/** The names of the edit controls that disableControls turns off (getPhotoButton, the
    info and products buttons, the arrows and the pan tool are never disabled).
*/
const char* const editControlNames[] = { "savePhotoButton", "zoomInButton", "undoButton", "cropButton", "zoomOutButton", "redoButton", "originalButton", "randomizeButton", "randomizeSpecialButton", "newRecipeButton", "randomizeEffectButton" };

/** Shows the composite again when the pointer leaves the held original button. */
class OriginalButtonWatcher : public juce::MouseListener
{
public:
    explicit OriginalButtonWatcher (GenericAppComponent& owner)
        : app (owner) {}

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // JUCE keeps sending drags to the component that was pressed, even outside its bounds,
        // which is how leaving the button is noticed. The isShowingOriginal test makes the switch
        // happen once and not on each further drag.
        if (app.isShowingOriginal() && ! e.eventComponent->getLocalBounds().contains (e.getPosition()))
            app.showOriginal (false);
    }

private:
    GenericAppComponent& app;
};

// With add false the button comes back without parent, bounds or tooltip call, and the caller has
// to keep hold of it; buildUI moves such buttons into unplacedControls.
SxMainMenuButton* makeTopBarButton (GenericAppComponent& app, const juce::String& name, const SxUiImageName& icon, const juce::String& tooltip, const juce::String& bounds, bool add)
{
    auto* button = new SxMainMenuButton (name, getKitImage (icon), tooltip);

    if (add)
    {
        // The button gets its parent before its bounds, since the text is a JUCE relative
        // rectangle resolved against the parent.
        app.addAndMakeVisible (button);
        button->setBounds (bounds);
        button->setTooltip (tooltip);
    }

    return button;
}

juce::ImageButton* makeArrow (GenericAppComponent& app, const juce::String& name, const SxUiImageName& image, const juce::String& tooltip, const juce::String& bounds, float alpha)
{
    auto* arrow = new juce::ImageButton (name);
    const auto picture = getKitImage (image);
    const auto clear = juce::Colours::transparentBlack;
    // The same picture serves the normal, hover and pressed states, and the transparent overlay
    // colour leaves it untinted in each.
    arrow->setImages (true, true, true, picture, 1.0f, clear, picture, 1.0f, clear, picture, 1.0f, clear);
    arrow->setTooltip (tooltip);
    app.addAndMakeVisible (arrow);
    arrow->setBounds (bounds);
    arrow->setAlpha (alpha);
    arrow->addListener (&app);
    return arrow;
}
} // namespace

//==============================================================================
void GenericAppComponent::buildUI()
{
    // A size is set before any child exists, so that the children's expressions have a real parent
    // size to resolve against.
    setSize (1024, 768);

    if (auto* user = getUserSettings())
    {
        user->setValue ("freshProject", true);
        saveUserSettings();
    }

    // Tooltips are on unless the user has switched them off; missing settings count as on.
    if (getUserSettings() == nullptr || getUserSettings()->getBoolValue ("showToolTips", true))
        createTooltipWindow();
    else
        deleteTooltipWindow();

    auto* bar = new SxColorComponent();
    // Expressions find siblings by component ID, not by name, so topBar has to stay as it is for
    // the shadow and the effect panel.
    bar->setComponentID ("topBar");
    bar->setColor (0x414141FF);
    addAndMakeVisible (bar);
    bar->setBounds ("0, 0, left+parent.width, top+33");
    topBar = bar;

    // The shadow keeps the bar's height of this moment in its expression.
    auto* shadow = new juce::ImageComponent();
    shadow->setComponentID ("topBarShadow");
    shadow->setImage (getKitImage (uiImageBarTopShadow), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (shadow);
    // With the bar at 33 this reads "0, 33, topBar.width, top+8": a strip from 33 to 41. Only the
    // width follows later changes of the bar.
    shadow->setBounds ("0, " + juce::String (bar->getHeight()) + ", topBar.width, top+8");
    shadow->toBehind (bar);
    shadow->setEnabled (false);
    // The shadow lies over the area below the bar, so clicks must pass through it.
    shadow->setInterceptsMouseClicks (false, false);
    topBarShadow = shadow;

    const bool photoHost = hostKind == 0 || hostKind == 7;
    // Left offset shared by the middle row of tools. At a width of 1024 it is (1024 - 256 - 130) /
    // 2 = 319, which puts crop at 296, undo at 358, zoom in at 420, pan at 482, zoom out at 544,
    // redo at 606 and original at 668: steps of 62, a 50-pixel button and a 12-pixel gap.
    const juce::String centre = "(parent.width - 256 - 130)/2";

    if (photoHost)
        makeTopBarButton (*this, "getPhotoButton", uiImageToolGetPhoto, "Load a photo from your hard drive. ", "16, 1, left + 50, top + 30", true)->addListener (this);

    if (isHost (hostPhotos))
    {
        enterPhotosHostMode();
    }
    else
    {
        auto* save = makeTopBarButton (*this, "savePhotoButton", uiImageToolSave, "Save your image to your hard drive.", "82, 1, left + 50, top + 30", true);
        save->setComponentID ("savePhotoButton");
        save->addListener (this);
    }

    // The crop button is created even where it is not shown, so lookups by name still return an
    // object.
    auto* crop = makeTopBarButton (*this, "cropButton", uiImageToolCrop, "Cut off unwanted areas around the image.", centre + " - 188 + 165, 1, left + 50, top + 30", photoHost && showsCropButton());
    crop->addListener (this);

    // A missing parent shows that the button was not placed. unplacedControls keeps it, and
    // findScreenChild searches that list after the real children.
    if (crop->getParentComponent() == nullptr)
        unplacedControls.emplace_back (crop);

    makeTopBarButton (*this, "undoButton", uiImageToolUndo, "Undo the last edit", centre + " - 146 + 165 + 20, 1, left + 50, top + 30", true)->addListener (this);

    // The zoom buttons speak to the picture view.
    makeTopBarButton (*this, "zoomInButton", uiImageToolZoomIn, "Zoom in to examine small details.", centre + " - 104 + 165 + 40, 1, left + 50, top + 30", true)->addListener (document);
    makeTopBarButton (*this, "zoomOutButton", uiImageToolZoomOut, "Zoom Out to view a larger proportion of your image.", centre + " - 20 + 165 + 80, 1, left + 50, top + 30", true)->addListener (document);
    makeTopBarButton (*this, "redoButton", uiImageToolRedo, "Redo the last edit that was undone.", centre + " + 22 + 165 + 100, 1, left + 50, top + 30", true)->addListener (this);

    // The original button reports its press and release; its state changes also cover the
    // pointer leaving it while held.
    auto* original = makeTopBarButton (*this, "originalButton", uiImageToolOriginal, "Hold down to view the original image for a quick comparison.", centre + " + 64 + 165 + 120, 1, left + 50, top + 30", showsOriginalButton());
    original->forwardsPressAndRelease = true;
    original->addListener (this);
    // addMouseListener does not take ownership, so the watcher is held in a member for as long as
    // the button can call it.
    originalButtonWatcher = std::make_unique<OriginalButtonWatcher> (*this);
    original->addMouseListener (originalButtonWatcher.get(), false);

    if (original->getParentComponent() == nullptr)
        unplacedControls.emplace_back (original);

    makeTopBarButton (*this, "infoButton", uiImageToolInfo, "Opens the Info Page for this product. Internet connection required to view Info Page using web browser.", "parent.width - 180, 1, left + 50, top + 30", true)->addListener (this);
    makeTopBarButton (*this, "productsButton", uiImageToolProducts, "Takes you to our website.", "parent.width - 126, 1, left + 50, top + 30", true)->addListener (this);
    auto* randomizeButton = makeTopBarButton (*this, "randomizeButton", uiImageToolRandomize, "Randomizes the Styles. This feature creates thousands of variations by switching 'Styles' and adjusting their settings.", "parent.width - 68, 1, left + 50, top + 30", true);
    randomizeButton->addListener (this);

    // Hiding the button also suppresses the randomize hint, since showRandomizeHintGlow gives up
    // when this button is not visible.
    if (isLayerStackMode() && ! layerModeKeepsRandomize())
        randomizeButton->setVisible (false);

    // The preset strip, below the bottom edge until the panels slide in.
    auto* strip = new PresetManager();
    // The effect panel and the picture view refer to the strip's top edge through this ID, so both
    // follow the strip as it slides.
    strip->setComponentID ("presetControlComponent");
    strip->setName ("presetControlComponent");
    addAndMakeVisible (strip);
    // The top sits at parent.height, so the 155-pixel strip starts wholly off screen. When the
    // effect panel takes the full height, the strip stops 256 pixels short to leave it room.
    strip->setBounds (effectPanelSpansFullHeight() ? "0, parent.height, left + parent.width - 256, top + 155" : "0, parent.height, left + parent.width, top + 155");
    attachPresetBrowser (strip);
    strip->buildUI();

    // A group title and selection are set only when there are at least two groups to choose from.
    // From here on presetBrowser is used without a null check, so it must be set by now.
    if (effectGroups.size() >= 2)
    {
        presetBrowser->setPanelTitle (getCurrentEffectGroupName());
        presetBrowser->selectEffectGroupIndex (currentGroupIndex);
    }

    // The effect panel, beyond the right edge.
    if (effectControlComponent == nullptr)
    {
        effectControlComponent = new SxColorComponent();
        addAndMakeVisible (effectControlComponent);
    }

    effectControlComponent->setName ("effectControlComponent");
    effectControlComponent->setComponentID ("effectControlComponent");
    effectControlComponent->setColor (0x343434FF);
    // The full-height variant ends at the window's bottom edge instead of at the top of the preset
    // strip.
    effectControlComponent->setBounds (effectPanelSpansFullHeight() ? "parent.width, topBar.height, left + 256, parent.height" : effectPanelHiddenBounds);

    auto* titleBar = new SxColorComponent();
    titleBar->setColor (0x4D4D4DFF);
    effectControlComponent->addAndMakeVisible (titleBar);
    titleBar->setBounds ("0,0,parent.width, 30");

    effectTitleLabel = new SxLabel ({}, {});
    effectTitleLabel->setFont (juce::Font (13.0f));
    effectTitleLabel->setJustificationType (juce::Justification::centred);
    effectTitleLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    // The label covers the title bar's width, so it lets clicks through to what lies beneath.
    effectTitleLabel->setInterceptsMouseClicks (false, false);
    titleBar->addAndMakeVisible (effectTitleLabel);
    effectTitleLabel->setBounds ("0,5, parent.width, top + 23");

    tabSegmentController = new SxTabSegmentController();
    tabSegmentController->centred = false;
    titleBar->addAndMakeVisible (tabSegmentController);
    tabSegmentController->setBounds ("40, 0, parent.width, parent.height");

    mainTabController = new SxMainTabController();
    effectControlComponent->addAndMakeVisible (mainTabController);
    mainTabController->setBounds ("0, 30, left + parent.width, parent.height"); // ends at the panel's bottom edge
    // The tab bar and the tab controller point at each other; both links are needed, so neither
    // may be replaced alone.
    mainTabController->tabBar = tabSegmentController;
    tabSegmentController->mainTabController = mainTabController;

    // The panel starts hidden, so the arrow that hides it begins transparent and the one that
    // shows it begins opaque.
    hidePanelArrow = makeArrow (*this, "arrowRightButton", uiImageUiArrowRight, "Click to hide the Adjust Tab.", hideArrowBounds, 0.0f);
    showPanelArrow = makeArrow (*this, "leftArrowButton", uiImageUiArrowLeft, "Click to show the Adjust Tab.", showArrowBounds, 1.0f);
    presetBrowser->toFront (false);

    // The sub-tool bar lies under the top bar until an effect brings a tool panel.
    const auto barHeight = juce::String (bar->getHeight());
    auto* toolBar = new SxColorComponent();
    toolBar->setComponentID ("subToolBarComp");
    toolBar->setColor (0x4D4D4DFF);
    addAndMakeVisible (toolBar);
    toolBar->setBounds ("0, " + barHeight + ", effectControlComponent.left, top+30");
    // This expression replaces the one just set. From 0 to 30 the bar fits completely behind the
    // 33-pixel top bar.
    toolBar->setBounds ("0, 0, effectControlComponent.left, top+30");
    toolBar->toBehind (bar);
    subToolBar = toolBar;

    subToolInside = new juce::Component ("subToolInsideControlComponent");
    addAndMakeVisible (subToolInside);
    // "left + x - left" is simply x: the right edge is the effect panel's left edge. With a
    // 33-pixel bar the area runs from 34 to 63.
    subToolInside->setBounds ("0, 1+" + barHeight + ", left + effectControlComponent.left - left, top+29");
    subToolInside->toBehind (bar);

    if (document != nullptr)
        document->setBounds ("0, subToolBarComp.height + subToolBarComp.top, left + effectControlComponent.left - left + 1, top + presetControlComponent.top - top + 1");

    // Raised again because the children added since then would otherwise cover the shadow.
    shadow->toFront (false);
    createNotificationComponent();

    // The pan tool is made at most once. It fills the gap left between zoom in and zoom out, at
    // 482 in a 1024-wide window.
    if (panTool == nullptr)
    {
        auto* pan = new SxPanTool ("panTool", getKitImage (uiImageToolPanClear), getKitImage (uiImageToolPanHover), getKitImage (uiImageToolPanDown));
        pan->setTooltip ("Use this to move the image within the app.");
        addAndMakeVisible (pan);
        pan->setBounds (centre + " - 62 + 165 + 60, 1, left + 50, top + 30");
        pan->addListener (this);
        tools.push_back (pan);
        panTool = pan;
    }

    // Registration has to wait until the buttons exist, and it comes before disableControls below.
    for (auto* name : editControlNames)
        addModalControlledComponent (findScreenChild (name));

    for (auto& control : unplacedControls)
        addModalControlledComponent (control.get());

    addModalControlledComponent (presetBrowser);

    setCurrentTool (panTool);
    disableControls();
    setWantsKeyboardFocus (true);

    // JUCE gives keyboard focus only to a component that is on screen. If the window is not
    // showing yet, the timer started below tries again for the picture view after 600 ms.
    if (isShowing())
    {
        grabKeyboardFocus();

        if (document != nullptr && document->isShowing())
            document->grabKeyboardFocus();
    }

    startTimer (documentFocusTimerId, 600);
}

// Searches direct children only, then the unplaced buttons; the first match wins. The result is
// null when the name is unknown, so callers check it.
juce::Component* GenericAppComponent::findScreenChild (const juce::String& name) const
{
    for (auto* child : getChildren())
        if (child->getName() == name)
            return child;

    for (auto& control : unplacedControls)
        if (control != nullptr && control->getName() == name)
            return control.get();

    return nullptr;
}

//==============================================================================
bool GenericAppComponent::isModalBlockingDocument() const
{
    auto& modal = *juce::ModalComponentManager::getInstance();

    if (modal.getNumModalComponents() == 0)
        return false;

    // Index 0 is the topmost modal component. One that lets events through to the picture view
    // does not block; without a picture view, any modal component counts as blocking.
    auto* top = modal.getModalComponent (0);
    return top != nullptr && (document == nullptr || ! top->canModalEventBeSentToComponent (document));
}

// Chooses who hears the keys: the selected layer in layer-stack mode, otherwise the effect layer.
// Null when there is no layer manager.
Layer* GenericAppComponent::getKeyLayer()
{
    if (layerManager == nullptr)
        return nullptr;

    return isLayerStackMode() ? layerManager->getSelectedLayer() : layerManager->getEffectLayer();
}

namespace
{
/** The tool the space bar replaced with the pan tool while it is held (process-wide). */
struct TemporaryPan
{
    SxTool* previousTool = nullptr;
    bool active = false;
};

TemporaryPan& temporaryPan()
{
    // A single record is shared by all instances of the component, so a temporary pan is not
    // tracked per window.
    static TemporaryPan record;
    return record;
}
} // namespace

bool GenericAppComponent::keyPressed (const juce::KeyPress& key)
{
    // Without a picture the key is reported as unused, so JUCE offers it to other handlers.
    if (document == nullptr || document->getImage() == nullptr)
        return false;

    if (isModalBlockingDocument())
        return false;

    // A key may reach a layer: it waits for a running render, in order.
    if (isRenderRunning())
    {
        // The deferred call goes through keyPressed from the top, so the picture and modal checks
        // are repeated with the state of that later moment. The key counts as used now because its
        // outcome is not yet known.
        runWhenRenderIdle ([this, key]
                           { keyPressed (key); });
        return true;
    }

    // The space bar is the pan tool's, handled by keyStateChanged.
    if (key.getKeyCode() == juce::KeyPress::spaceKey && key.getModifiers().withoutMouseButtons() == juce::ModifierKeys())
        return true;

    // Without a key-taking layer the current tool still hears the key (a tool of a panel
    // that works on the picture view alone).
    if (auto* layer = getKeyLayer(); layer != nullptr && layer->keyPressed (key))
        return true;

    if (currentTool != nullptr && currentTool->isSelected() && ! renderBusy)
        return currentTool->keyPressed (key);

    return false;
}

bool GenericAppComponent::keyStateChanged (bool isKeyDown)
{
    // Stricter than keyPressed: any modal component stops this, even one that lets events through
    // to the picture view.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return false;

    // This tests whether Tab is down at this moment, not which key caused the call. Handling
    // continues below after the toggle.
    if (isKeyHeld (juce::KeyPress::tabKey))
    {
        if (! controlsEnabled)
            return false;

        togglePanels();
    }

    if (document == nullptr || document->getImage() == nullptr || ! (controlsEnabled || exclusiveMode))
        return true;

    auto& pan = temporaryPan();

    // While a text field has the focus, the space bar has to type a space, so it does not switch
    // tools.
    if (isKeyHeld (juce::KeyPress::spaceKey) && dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) == nullptr)
    {
        // The call can repeat while the key is held. Returning when the pan tool is already active
        // keeps previousTool from being overwritten with the pan tool, which would lose the tool
        // to go back to.
        if (panTool == nullptr || (currentTool == panTool && panTool->isSelected()))
            return true;

        // Must be recorded before setCurrentTool, which changes currentTool.
        pan.previousTool = currentTool;
        setCurrentTool (panTool);
        pan.active = true;
        return true;
    }

    // Reached when the space bar no longer counts as held. If no tool was active before, there is
    // nothing to go back to and the pan tool stays.
    if (pan.active && pan.previousTool != nullptr)
    {
        auto* previous = pan.previousTool;
        // The record is cleared before the switch, so a further key event cannot restore the same
        // tool twice.
        pan = {};
        setCurrentTool (previous);
        return true;
    }

    auto* layer = getKeyLayer();

    // The layer hears it once a running render has ended.
    if (layer != nullptr && isRenderRunning())
    {
        // The layer is looked up again when the render has ended, because the selection may have
        // changed or the layer may be gone by then.
        runWhenRenderIdle ([this, isKeyDown]
                           {
                               if (auto* l = getKeyLayer())
                                   l->keyStateChanged (isKeyDown); });
        return true;
    }

    if (layer != nullptr && layer->keyStateChanged (isKeyDown))
        return true;

    if (currentTool != nullptr && currentTool->isSelected() && ! renderBusy)
        currentTool->keyStateChanged (isKeyDown);

    return true;
}

//==============================================================================
void GenericAppComponent::togglePanels()
{
    // The strip counts as hidden once its top has reached the bottom edge. Both panels are shown
    // only if both are hidden; otherwise whichever is visible is hidden. With only the strip open,
    // one press closes it and the next opens both.
    const bool stripHidden = presetBrowser == nullptr || presetBrowser->getY() >= getHeight();
    const bool panelHidden = isEffectPanelHidden();

    if (stripHidden && panelHidden)
    {
        if (presetBrowser != nullptr)
            presetBrowser->showBrowser();

        showEffectPanel();
        return;
    }

    if (! stripHidden)
        presetBrowser->hideBrowser();

    if (! panelHidden)
        hideEffectPanel();
}

bool GenericAppComponent::isEffectPanelHidden() const
{
    // In a 1024-wide window the open panel has x = 768 and the hidden one x = 1024. A panel still
    // sliding out counts as visible until it gets there.
    return effectControlComponent == nullptr || effectControlComponent->getX() >= getWidth();
}

void GenericAppComponent::hideEffectPanel()
{
    auto* panel = effectControlComponent;

    // The target is computed from the current position, so starting again in mid-slide would send
    // the panel to the wrong place.
    if (panel == nullptr || linkedAnimator.isAnimating (panel))
        return;

    // The layout expression is removed for the slide, or it could pull the panel back to its old
    // place. The timer handler sets a new one when the slide is over.
    panel->setPositioner (nullptr);
    linkedAnimator.animateComponentLinked (panel, panel->getBounds().translated (panel->getWidth(), 0), 1.0f, 150, false, 0.5, 0.5, 0, presetBrowser);

    if (hidePanelArrow != nullptr)
    {
        animator.fadeOut (hidePanelArrow, 150);
        hidePanelArrow->setBounds (hideArrowBounds);
        hidePanelArrow->setEnabled (false);
    }

    // Matches the 150 ms of the slide; change both together, or the final bounds are set too early
    // or too late.
    startTimer (effectPanelHiddenTimerId, 150);

    if (auto* user = getUserSettings())
    {
        // An empty value, not false, records the closed panel; showEffectPanel stores true.
        user->setValue ("effectControlComponentOpened", juce::var());
        saveUserSettings();
    }
}

void GenericAppComponent::showEffectPanel()
{
    auto* panel = effectControlComponent;

    if (panel == nullptr || linkedAnimator.isAnimating (panel))
        return;

    panel->setPositioner (nullptr);
    // Moves left by the panel's own width, for example from 1024 to 768.
    linkedAnimator.animateComponentLinked (panel, panel->getBounds().translated (-panel->getWidth(), 0), 1.0f, 150, false, 0.5, 0.5, 1, presetBrowser);

    if (hidePanelArrow != nullptr)
        animator.fadeIn (hidePanelArrow, 150);

    if (auto* user = getUserSettings())
    {
        user->setValue ("effectControlComponentOpened", true);
        saveUserSettings();
    }

    if (hidePanelArrow != nullptr)
    {
        hidePanelArrow->setBounds (hideArrowBounds);
        hidePanelArrow->setEnabled (true);
    }

    startTimer (effectPanelShownTimerId, 150);

    if (showPanelArrow != nullptr)
    {
        // The opposite arrow disappears at once and is disabled, so it cannot be clicked during
        // the slide.
        showPanelArrow->setAlpha (0.0f);
        showPanelArrow->setEnabled (false);
        showPanelArrow->setBounds (showArrowBounds);
    }
}

// Returns true for the timers handled here and false for the rest, which are left to the caller.
// JUCE timers repeat, so each case stops its own timer first to make it fire once.
bool GenericAppComponent::handleScreenTimer (int timerId)
{
    switch (timerId)
    {
        case effectPanelHiddenTimerId:
            stopTimer (timerId);

            // Setting the expression again ties the panel to the window and its siblings, so it
            // stays beyond the right edge when the window is resized.
            if (effectControlComponent != nullptr)
                effectControlComponent->setBounds (effectPanelHiddenBounds);

            if (showPanelArrow != nullptr)
            {
                // The show arrow returns only now, after the panel has left; showEffectPanel had
                // made it transparent and disabled it.
                animator.fadeIn (showPanelArrow, 300);
                showPanelArrow->setEnabled (true);
                showPanelArrow->setBounds (showArrowBounds);
            }

            return true;

        case effectPanelShownTimerId:
            stopTimer (timerId);

            if (effectControlComponent != nullptr)
                effectControlComponent->setBounds (effectPanelShownBounds);

            if (hidePanelArrow != nullptr)
                hidePanelArrow->setAlpha (1.0f);

            return true;

        case documentFocusTimerId:
        {
            stopTimer (timerId);

            // A sheet opened since (preferences, a naming dialog) keeps the keys, and so does
            // a text field the user has started typing into.
            const bool typing = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;

            if (! typing && document != nullptr && document->isShowing() && ! document->isCurrentlyBlockedByAnotherModalComponent())
                document->grabKeyboardFocus();

            return true;
        }

        case randomizeTimerId:
            stopTimer (timerId);
            randomizeEffectAndSettings();
            return true;

        case selectFirstEffectTimerId:
            stopTimer (timerId);
            stopTimer (300);

            // If a render is under way, the selection is dropped and not tried again, since the
            // timer has already been stopped.
            if (! rendering && ! renderBusy)
            {
                selectEffect (0, true);
                // Saved after the selection, so the undo state includes the first effect.
                saveUndoState();
                startTimer (presetThumbnailTimerId, 2000);
            }

            return true;

        case randomizeHintTimerId:
            stopTimer (timerId);
            showRandomizeHintGlow();
            return true;

        default:
            return false;
    }
}

//==============================================================================
void GenericAppComponent::buttonClicked (juce::Button* button)
{
    controlChanged (button);
}

void GenericAppComponent::buttonStateChanged (juce::Button* button)
{
    // The original view follows the button while it is held, also when the pointer leaves it.
    if (button != nullptr && button->getName() == "originalButton" && button->isEnabled() && showingOriginal != button->isDown())
        controlChanged (button);
}

// Returns true when the control was dealt with. The crop controls are compared by pointer first,
// the rest by name, so renaming a button in buildUI disconnects it here.
bool GenericAppComponent::handleScreenControl (juce::Component* control)
{
    if (control == nullptr)
        return false;

    if (control == findScreenChild ("cropButton"))
    {
        openCropPopover();
        return true;
    }

    if (cropController != nullptr && control == cropController->applyButton)
    {
        // The name separates the two outcomes: cropCancel closes without cutting, any other name
        // applies the crop.
        if (control->getName() == "cropCancel")
            closeCropPopover();
        else
            applyCrop();

        return true;
    }

    // The call-out box reports itself when dismissed, which has the same effect as cancelling.
    if (cropCallOutBox != nullptr && control == cropCallOutBox.getComponent())
    {
        closeCropPopover();
        return true;
    }

    const auto name = control->getName();

    if (name == "randomizeEffectButton")
    {
        if (presetBrowser != nullptr)
            if (auto* button = dynamic_cast<juce::Button*> (control))
                presetBrowser->buttonClicked (button);
    }
    else if (name == "getPhotoButton")
    {
        // The chooser opens once the click has been handled completely.
        postGetPhoto();
    }
    else if (name == "arrowRightButton")
    {
        hideEffectPanel();
    }
    else if (name == "leftArrowButton")
    {
        showEffectPanel();
    }
    else if (name == "savePhotoButton")
    {
        savePhoto();
    }
    else if (name == "originalButton")
    {
        // The button's state decides the direction: pressed shows the original, released brings
        // the composite back. Without an original picture nothing happens.
        if (originalImage != nullptr && ! originalImage->isEmpty())
            if (auto* button = dynamic_cast<juce::Button*> (control))
                showOriginal (button->isDown());
    }
    else if (name == "newRecipeButton")
    {
        // Using one of the three randomize buttons ends the hint on all of them, and the colours
        // are restored before the action runs.
        hideRandomizeHintGlow();
        newRecipe();
    }
    else if (name == "randomizeSpecialButton")
    {
        hideRandomizeHintGlow();
        randomizeSpecial();
    }
    else if (name == "randomizeButton")
    {
        hideRandomizeHintGlow();
        randomize();
    }
    else if (name == "undoButton")
    {
        undo();
    }
    else if (name == "redoButton")
    {
        redo();
    }
    else if (name == "infoButton")
    {
        if (hasProductTips())
            showProductTips();
        else
            openProductInfoPage();
    }
    else if (name == "productsButton")
    {
        openMakerAppsPage();
    }
    else
    {
        return false;
    }

    return true;
}

void GenericAppComponent::showOriginal (bool show)
{
    if (show)
    {
        // Shows previewImage, although the dispatch tests originalImage for content.
        setDocumentImage (previewImage);
        showingOriginal = true;
        return;
    }

    // Fallback for when a render is running, there is no layer manager, or the layers return
    // nothing.
    SxImageRgbaBytes* composite = compositeImage;

    // The layers hand back their cached images; a running render owns the stack meanwhile.
    if (! rendering && layerManager != nullptr)
        if (auto* cached = layerManager->renderComposite (nullptr, false))
            composite = cached;

    setDocumentImage (composite);
    showingOriginal = false;
}

//==============================================================================
void GenericAppComponent::openCropPopover()
{
    auto* button = findScreenChild ("cropButton");

    // A box that is already open stays as it is; a second one would overwrite the pointers needed
    // to close the first.
    if (button == nullptr || cropCallOutBox != nullptr)
        return;

    // The working copy holds the photo as opened, before any crop; a photo too large for
    // one (or a copy that does not read) is cropped from the current photo instead.
    auto source = std::make_unique<SxImageRgbaBytes>();

    if (! source->loadFromCacheFile (workingCopyFileName, false) || source->isEmpty())
    {
        if (originalImage == nullptr || originalImage->isEmpty())
            return;

        source = std::make_unique<SxImageRgbaBytes> (*originalImage);
    }

    // The member owns the picture and the panel only borrows it through a raw pointer, so it must
    // not be released while the panel is in use.
    cropSourceImage = std::move (source);

    auto* panel = new CropController();
    panel->sourceImage = cropSourceImage.get();
    panel->changeCallback = this;

    auto* window = getTopLevelComponent();
    // The panel is a square of two thirds of the window's shorter side: 1024 by 768 gives the
    // smaller of 682 and 512, so 512.
    const int side = juce::jmin ((int) ((float) window->getWidth() / 1.5f), (int) ((float) window->getHeight() / 1.5f));
    panel->setBounds (0, 0, side, side);
    panel->buildUI();

    // The last rectangle still fits because the source is normally the uncropped photo. Cropping
    // again therefore adjusts the earlier crop instead of cutting further into its result.
    if (! cropRectangle.isEmpty())
        panel->setCropRect (cropRectangle, cropMode);

    cropController = panel;
    auto* box = new SxCallOutBox (*panel, getLocalArea (button, button->getLocalBounds()), this, false);
    // A dismissal comes back as a control change for the box itself, which handleScreenControl
    // answers by closing the crop.
    box->setDismissCallback (this);
    cropCallOutBox = box;
    beginModalActivity (box, 0);
}

void GenericAppComponent::applyCrop()
{
    if (cropController == nullptr || cropSourceImage == nullptr)
        return;

    stopPresetPreviewThread();

    int mode = 0;
    // getCropRect also fills in mode, which is stored with the rectangle so that the panel can
    // reopen in the same state.
    const auto rect = CropController::clampCropRect (cropController->getCropRect (mode));
    cropRectangle = rect;
    cropMode = mode;
    // The cut must come before closeCropPopover, which releases the source picture and clears
    // cropController.
    auto cropped = CropController::cutImage (*cropSourceImage, rect);

    closeCropPopover();

    // A rectangle without width or height cuts nothing: the photo stays as it was.
    if (cropped != nullptr)
        installCroppedPhoto (std::move (cropped));
}

void GenericAppComponent::closeCropPopover()
{
    cropSourceImage.reset();
    // Local safe pointers take over before the members are cleared. With the members already null,
    // a report arriving during the closing is no longer taken for a crop action.
    juce::Component::SafePointer<juce::Component> panel (cropController);
    juce::Component::SafePointer<juce::Component> box (cropCallOutBox.getComponent());
    cropController = nullptr;
    cropCallOutBox = nullptr;

    if (auto* b = dynamic_cast<SxCallOutBox*> (box.getComponent()))
    {
        // Without its callback the box cannot report the dismissal that this method causes itself.
        b->setDismissCallback (nullptr);

        // The argument false accepts the box anywhere in the modal stack, not just on top.
        if (b->isCurrentlyModal (false))
            endModalActivity (b);

        // Hidden at once, because the deletion below happens only on a later pass of the message
        // loop.
        b->setVisible (false);
    }

    // The report may come from inside the panel's own button: delete once it has returned.
    juce::MessageManager::callAsync ([panel, box]
                                     {
                                         delete panel.getComponent();
                                         delete box.getComponent(); });
}

//==============================================================================
void GenericAppComponent::showRandomizeHintGlow()
{
    if (! showsRandomizeHintGlow())
        return;

    auto* randomizeButton = findScreenChild ("randomizeButton");

    // The randomize button leads: if it is hidden or fully transparent, the other two get no hint
    // either.
    if (randomizeButton == nullptr || ! randomizeButton->isVisible() || randomizeButton->getAlpha() <= 0.0f)
        return;

    // The order must match the list in positionRandomizeHintGlow, because both pair targets and
    // glows by index.
    juce::Component* targets[] = { randomizeButton, findScreenChild ("randomizeSpecialButton"), findScreenChild ("newRecipeButton") };

    if (randomizeHintGlows.empty())
        randomizeHintGlows.resize (3);

    for (size_t i = 0; i < 3; ++i)
    {
        auto* target = targets[i];

        if (target == nullptr || ! target->isVisible() || target->getAlpha() <= 0.0f)
            continue;

        if (randomizeHintGlows[i] == nullptr)
        {
            randomizeHintGlows[i] = new SxGlobalRandomizeHintGlow();
            // Added without being made visible; startGlow shows it once it has been placed behind
            // its button.
            addChildComponent (randomizeHintGlows[i]);
        }

        // Called inside the loop so that a glow just created gets its bounds. The first pass
        // creates the randomize button's glow, which the method needs before it does anything.
        positionRandomizeHintGlow();
        randomizeHintGlows[i]->toBehind (target);
        randomizeHintGlows[i]->startGlow (target);
    }
}

void GenericAppComponent::hideRandomizeHintGlow()
{
    // Also cancels a hint that is still waiting, so it cannot appear after the user has already
    // used a button.
    stopTimer (randomizeHintTimerId);

    for (auto* glow : randomizeHintGlows)
        if (glow != nullptr)
        {
            // Both calls are needed: stopGlow restores the colours but leaves the timer running.
            glow->stopTimer();
            glow->stopGlow();
            glow->setVisible (false);
        }
}

void GenericAppComponent::positionRandomizeHintGlow()
{
    // Nothing to place until the first glow exists, so this can be called before a hint has been
    // shown.
    if (randomizeHintGlows.empty() || randomizeHintGlows.front() == nullptr)
        return;

    auto* randomizeButton = findScreenChild ("randomizeButton");

    if (randomizeButton == nullptr || ! randomizeButton->isVisible() || randomizeButton->getAlpha() <= 0.0f)
    {
        // If the randomize button has gone, the whole hint ends and the other buttons get their
        // colours back too.
        hideRandomizeHintGlow();
        return;
    }

    juce::Component* targets[] = { randomizeButton, findScreenChild ("randomizeSpecialButton"), findScreenChild ("newRecipeButton") };

    // The list of glows must not grow beyond the three targets, since its size bounds the index
    // into that array.
    for (size_t i = 0; i < randomizeHintGlows.size(); ++i)
        if (auto* glow = randomizeHintGlows[i]; glow != nullptr && targets[i] != nullptr)
        {
            // The button's area is converted into this component's coordinates, so nested buttons
            // work as well. The margin is 12 on each side: a 50 by 30 button gets a 74 by 54 glow.
            glow->setBounds (getLocalArea (targets[i], targets[i]->getLocalBounds()).expanded (12));
            glow->toBehind (targets[i]);
        }

    auto* round = dynamic_cast<SxRoundRectangleButton*> (randomizeButton);
    // Only the first glow takes over its button's corner size; the default of 8 applies when the
    // button has no round corners to read.
    randomizeHintGlows.front()->cornerRadius = round != nullptr ? (float) round->cornerSize : 8.0f;
}
