#pragma once

#include "widgets/base/SxKitInterfaces.h"
#include "widgets/base/SxToolAccess.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <vector>

struct SxStrokePoint;
class SxImageRgbaBytes;
class SxTransform;
class SxAppDocumentAccess;
class EaseComponentAnimatorLinkedBottomToTopComponent;
class SxMainTabController;
class ColorHistoryAddon;

//==============================================================================
/** Mouse events of the picture view taken over while a component samples the picture
    (for example a colour picker). Every operation is empty by default. Not deleted
    through this interface.
*/
class GenericAppDocumentMouseInterceptCallback
{
public:
    virtual void mouseUp (const juce::MouseEvent&) {}
    virtual void mouseMove (const juce::MouseEvent&) {}
    virtual void mouseDown (const juce::MouseEvent&) {}
    virtual void mouseDrag (const juce::MouseEvent&) {}
    virtual void mouseEnter (const juce::MouseEvent&) {}
    virtual void mouseExit (const juce::MouseEvent&) {}

protected:
    ~GenericAppDocumentMouseInterceptCallback() = default;
};

/** Paints over the picture view after everything else (the picture, the layer's and the
    tool's overlays) while it is the view's paint callback. Not deleted through this
    interface.
*/
class GenericAppDocumentPaintCallback
{
public:
    /** Called at the end of every paint of the view that shows a picture. The default paints
        nothing. Message thread.
    */
    virtual void paintDocument (SxAppDocumentAccess& /*document*/, juce::Graphics&) {}

protected:
    ~GenericAppDocumentPaintCallback() = default;
};

/** A posted message that repaints the picture view on the message thread; nothing happens
    when the view is gone by then. Post it from the message thread.
*/
class RepaintDocumentCallback : public juce::CallbackMessage
{
public:
    explicit RepaintDocumentCallback (juce::Component* documentView)
        : view (documentView) {}

    void messageCallback() override
    {
        if (auto* c = view.getComponent())
            c->repaint();
    }

private:
    juce::Component::SafePointer<juce::Component> view;
};

/** What the picture view needs of a canvas tool: drawing below and over the picture and
    the mouse. The canvas tools implement it; the view never owns its tool.
*/
class SxDocumentTool
{
public:
    virtual ~SxDocumentTool() = default;

    /** Whether the tool is the selected one (only a selected tool paints and hears mice). */
    virtual bool isToolSelected() const = 0;

    /** The view the tool works in (set before every paint and mouse-down). */
    virtual void setDocumentComponent (juce::Component*) {}

    virtual void paintBelowImage (juce::Graphics&) {}
    virtual void paintOverlay (juce::Graphics&, juce::Rectangle<int> /*imageRectangle*/) {}
    virtual void viewChanged() {}

    virtual void mouseDown (const juce::MouseEvent&) {}
    virtual void mouseDrag (const juce::MouseEvent&) {}
    virtual void mouseUp (const juce::MouseEvent&) {}
    virtual void mouseMove (const juce::MouseEvent&) {}
    virtual void mouseEnter (const juce::MouseEvent&) {}
    virtual void mouseExit (const juce::MouseEvent&) {}
};

/** What the widget kit and the layers use of the application's picture view. The view
    itself lives in the application; the kit sees it only through this interface.
*/
class SxAppDocumentAccess
{
public:
    virtual ~SxAppDocumentAccess() = default;

    /** The view as a component (to test mouse targets and convert coordinates). */
    virtual juce::Component& getDocumentComponent() = 0;

    /** View pixels per image pixel. */
    virtual float getZoom() const = 0;

    /** Sets (or with null clears) the object that takes all six mouse events of the view
        instead of the current tool. Message thread.
    */
    virtual void setMouseInterceptCallback (GenericAppDocumentMouseInterceptCallback*) = 0;
    virtual GenericAppDocumentMouseInterceptCallback* getMouseInterceptCallback() const = 0;

    /** The packed pixel (bytes A, R, G, B in memory order) of the shown image under a view
        point; 0 (transparent black) outside the image, without one, or at a zoom that is
        zero or not finite. Message thread.
    */
    virtual uint32_t getImagePixelAtViewPoint (float viewX, float viewY) const = 0;

    /** A view point in image pixels ((p - offset) / zoom). Message thread. */
    virtual juce::Point<float> viewToImagePosition (float viewX, float viewY) const = 0;

    /** Copies of the events of the pointers that are down, one per mouse source. A press
        is listed before the tool hears it; a release is removed before the tool hears it.
    */
    virtual std::vector<juce::MouseEvent> getActiveMouseEvents() const = 0;

    /** Image pixels to view coordinates (zoom * p + offset); the record's other fields are
        copied unchanged.
    */
    virtual SxStrokePoint imageToViewPoint (const SxStrokePoint& p) const noexcept = 0;

    /** View coordinates to image pixels ((p - offset) / zoom); other fields copied. */
    virtual SxStrokePoint viewToImagePoint (const SxStrokePoint& p) const noexcept = 0;

    /** Width and height of the shown image in pixels; (0, 0) without one. */
    virtual juce::Point<int> getShownImageSize() const = 0;

    /** Moves the picture by (dx, dy) view pixels, stopping where only 45 view pixels of
        it stay in sight on a side. Message thread. */
    virtual void scrollBy (int dx, int dy) = 0;

    /** Sets the zoom (snapped up to the view's zoom steps) about the view's centre, or
        animated with the picture centred. Message thread. */
    virtual void setZoom (float newZoom, bool animate) = 0;

    /** Fits the picture into the view (0.95 of the view on its tighter side), centred. */
    virtual void fitInWindow (bool animate) = 0;

    /** Zooms to newZoom keeping the picture point under viewPoint where it is. */
    virtual void animateZoomTo (float newZoom, juce::Point<float> viewPoint, bool animate) = 0;

    /** The canvas tool the view hands its paint and mouse calls to (not owned), or null. */
    virtual SxDocumentTool* getDocumentTool() const { return nullptr; }

    /** Sets (or with null clears) that tool; the view never owns it. Message thread. */
    virtual void setDocumentTool (SxDocumentTool*) {}

    /** Sets (or with null clears) the object that paints last over the view; not owned,
        so it clears itself before it dies. A view without such painting ignores it.
        Message thread.
    */
    virtual void setPaintCallback (GenericAppDocumentPaintCallback*) {}
    virtual GenericAppDocumentPaintCallback* getPaintCallback() const { return nullptr; }

    /** The transform that draws an imageWidth x imageHeight image at the placement in view
        coordinates: the image scaled to the placement's size times the zoom, turned by
        minus its orientation about its centre, then moved to the view position of the
        placement's top-left before turning (offset + (centre - size / 2) * zoom). The
        identity for an empty image. Message thread.
    */
    virtual juce::AffineTransform getPlacementDrawTransform (const SxTransform& placement, int imageWidth, int imageHeight) const;
};

/** What the widget kit uses of the application component. The application's main
    component implements it and registers itself while it exists, so the kit never links
    the application.
*/
class SxAppComponentAccess : public SxControlChangedCallback
{
public:
    virtual ~SxAppComponentAccess() = default;

    /** The application component itself: the parent of the kit's sheets, bubbles and
        pop-overs.
    */
    virtual juce::Component& getAppContainer() = 0;

    /** Puts the component into modal state (no keyboard focus, no callback, not deleted
        on dismissal), keeps mode as the alert-sound flag and disables the application's
        top-bar buttons, panels and tool strip. Message thread.
    */
    virtual void enterModalComponent (juce::Component* component, int mode) = 0;

    /** Takes the component (when given) out of modal state; when no other component stays
        modal, enables the application's controls again (they stay disabled while no photo
        is loaded). Message thread.
    */
    virtual void exitModalComponent (juce::Component* component) = 0;

    /** The picture view, or null before it exists. */
    virtual SxAppDocumentAccess* getDocumentAccess() = 0;

    /** True while the application hands its result back and quits: pop-overs then skip
        their dismissal work.
    */
    virtual bool isShuttingDown() const = 0;

    /** The user settings file, or null when it could not be opened. */
    virtual juce::PropertiesFile* getUserSettings() = 0;

    /** Saves the user settings' changes. The application writes them on a worker of its
        own (the file's only writer); without one they are written here. Message thread.
    */
    virtual void saveUserSettings()
    {
        if (auto* settings = getUserSettings())
            settings->saveIfNeeded();
    }

    /** The product's display name and short name. */
    virtual juce::String getProductName() = 0;
    virtual juce::String getShortName() = 0;

    /** Whether save dialogs start in the opened image's folder. */
    virtual bool getUseImageLocation() const = 0;
    virtual void setUseImageLocation (bool) = 0;

    /** Shows the tooltip window when the "showToolTips" setting allows it (700 ms delay);
        hides and deletes it. Message thread.
    */
    virtual void showTooltipWindow() = 0;
    virtual void hideTooltipWindow() = 0;

    /** The right-hand effect panel ("effectControlComponent", 256 wide), or null. */
    virtual juce::Component* getEffectControlComponent() = 0;

    /** The last rendered picture, or null. */
    virtual SxImageRgbaBytes* getLastRenderedImage() = 0;

    /** Every registered effect installs its built-in presets again, then the preset
        browser refreshes. Message thread.
    */
    virtual void rebuildDefaultPresets() {}

    /** Opens the product's information page in the desktop's browser. The default does
        nothing. Message thread.
    */
    virtual void openProductInfoPage() {}

    /** The product's reverse-domain identifier (notification blacklists are tested
        against it); empty by default.
    */
    virtual juce::String getBundleIdentifier() { return {}; }

    /** The application's animator that keeps a component's bottom on another's top. */
    virtual EaseComponentAnimatorLinkedBottomToTopComponent& getLinkedAnimator() = 0;

    /** Whether the look-and-feel may beep (off while a modal component replaces another). */
    virtual bool isAlertSoundAllowed() const { return false; }

    /** The effect panel's main tab controller (the pages under the tabs), or null. */
    virtual SxMainTabController* getMainTabController() { return nullptr; }

    /** The application's own canvas tools, shown before the selected layer's tools. */
    virtual std::vector<SxToolAccess*> getApplicationTools() { return {}; }

    /** The application's pan tool (the tool named "panTool"), or null. */
    virtual SxToolAccess* getApplicationPanTool() { return nullptr; }

    /** Makes the tool the picture view's current tool, deselecting the previous one,
        unless it already is current or the selected layer refuses it; null deselects the
        current tool. The default does nothing. Message thread.
    */
    virtual void setCurrentTool (SxToolAccess* /*tool*/) {}

    /** Whether a key is held down now, as the window has heard the keyboard (tests may
        answer for it). Message thread.
    */
    virtual bool isKeyHeld (int keyCode) const { return juce::KeyPress::isKeyCurrentlyDown (keyCode); }

    /** Whether a preview or full-size render is running (the canvas tools may skip their
        overlays meanwhile). Message thread.
    */
    virtual bool isRendering() const { return false; }

    /** The host-mode test: whether the application runs for a host of the given kind
        (code 1: any host; code 7: a touch host). This application runs for no host.
    */
    virtual bool isHostMode (int /*code*/) const { return false; }

    /** Whether the canvas tools of the paper effects keep their reset buttons in their own
        option panels (the layer's tool list) instead of the effect's tool strip. This
        application uses the tool strip.
    */
    virtual bool usesToolOptionPanels() const { return false; }

    /** The application's colour history (not owned), or null. */
    virtual ColorHistoryAddon* getColorHistory() { return nullptr; }

    /** Whether canvas tools show their options in the sub tool bar (each brush its own
        row) rather than in the effect's panel. Off by default.
    */
    virtual bool showsSubToolBar() { return false; }
};

/** The application component while it exists: set when it is constructed, cleared when
    its destruction starts, so teardown code must cope with null. Message thread.
*/
SxAppComponentAccess* getAppComponentAccess() noexcept;

/** Registers (or with null clears) the application component. */
void setAppComponentAccess (SxAppComponentAccess* app) noexcept;

/** Whether an arrow key is held down now, as the application component has heard the
    keyboard; false without one. The canvas tools' nudges go on while it is. Message thread.
*/
bool isArrowKeyHeld();
