#pragma once

#include "core/geometry/SxGeometry.h"
#include "widgets/base/SxAppAccess.h"

#include <list>
#include <memory>
#include <vector>

class SxImageAlphaByte;
class SxImageRgbaBytes;

//==============================================================================
/** The picture view: shows the current image at a zoom factor and offset over its drop
    shadow, the checkerboard backdrop and the "backgroundColor" setting, with the original
    photo, an overlay and a tinted mask drawn over it when set; zooms in steps or with a
    400 ms animation, scrolls within limits that keep 45 view pixels of the picture in
    sight, converts between view and image coordinates and hands every mouse event either
    to an intercepting object or to the current canvas tool. It draws and forwards; it never
    edits the image. Message thread, except the image setters: they take the
    message-manager lock, so a render worker may call them.
*/
class GenericAppDocument : public juce::Component,
                           public juce::Button::Listener,
                           public juce::MultiTimer,
                           public SxAppDocumentAccess
{
public:
    /** Timer ids: the zoom animation (30 ms steps) and the deferred repaint flush. */
    enum TimerIds
    {
        animationTimerId = 100,
        pendingRepaintTimerId = 5000
    };

    static constexpr int animationDurationMs = 400;
    static constexpr int animationIntervalMs = 30;
    static constexpr float scrollMargin = 45.0f; // view pixels of picture kept in sight

    GenericAppDocument();

    /** Releases the original and overlay references, forgets the mask (not owned) and
        deletes the placeholder. */
    ~GenericAppDocument() override;

    //==============================================================================
    // Images (any thread: each takes the message-manager lock)
    /** Shows the image (not owned; null shows nothing). Clears the original photo, deletes
        the drag-here placeholder and refreshes the premultiplied copy in place when the
        size is unchanged. */
    virtual void setImage (SxImageRgbaBytes* image);
    SxImageRgbaBytes* getImage() const noexcept { return image; }

    /** Draws this image instead of the shown one while set (a counted reference is kept);
        null releases it. */
    virtual void setOriginalImage (SxImageRgbaBytes* original);
    SxImageRgbaBytes* getOriginalImage() const noexcept { return originalImage; }

    /** Draws this image over the picture (counted reference; null releases it). With an
        area and an unchanged size only that part (clipped to the image) is refreshed. */
    virtual void setOverlayImage (SxImageRgbaBytes* overlay, const SxBounds* area = nullptr);

    /** Shows the mask (not owned) tinted red at alpha 89 over the picture; null hides it.
        With an area and an unchanged size only that part is refreshed. */
    virtual void setMaskOverlay (SxImageAlphaByte* mask, const SxBounds* area = nullptr);

    /** Refreshes one area of the shown image's copy (clipped to the image) and repaints it
        at once; clears the original photo. Nothing without an image. */
    virtual void repaintImageRegion (const SxBounds& area);

    //==============================================================================
    // Geometry
    /** (0, 0, width - 1, height - 1) of the image, all 0 without one. */
    SxBounds getImageBounds() const;

    /** The image rectangle in view coordinates with the offsets added as floats; all 0
        without an image. */
    SxBounds getImageViewBounds() const;

    /** max (width, height) / 1024 of the image; 1 without one. */
    float getImageScale() const;

    /** x = width, y = height, pressure 1; x and y are 0 without an image. */
    SxStrokePoint getImageSize() const;

    /** Image pixels to view coordinates: zoom * p + offset; the record's other fields are
        copied unchanged.
    */
    SxStrokePoint imageToViewPoint (const SxStrokePoint& p) const noexcept override;

    /** View coordinates to image pixels: (p - offset) / zoom; the other fields are copied. */
    SxStrokePoint viewToImagePoint (const SxStrokePoint& p) const noexcept override;

    /** Image box to view coordinates and back, edge by edge. */
    SxBounds imageToViewRect (const SxBounds& r) const noexcept;
    SxBounds viewToImageRect (const SxBounds& r) const noexcept;

    /** The shown image's packed pixel (A, R, G, B in memory order) under a view point, read at
        the truncated position; 0 outside the image, without one, or at a zoom of 0 or one
        that is not finite.
    */
    uint32_t getImagePixelAtViewPoint (const SxStrokePoint& viewPoint) const noexcept;

    /** The image rectangle in view coordinates as painted (zero without an image). */
    juce::Rectangle<int> getImageViewRectangle() const;

    //==============================================================================
    // Zoom and scroll (message thread)
    /** Sets zoom and offset directly (no ladder, no limits), repaints and tells the tool. */
    void setZoomAndOffset (float newZoom, float newOffsetX, float newOffsetY);

    /** One step down the ladder 16, 8, 4, 2, 1, 0.75, 0.5, 0.25, 0.125, the view centre kept. */
    virtual void zoomOut();

    /** One step up the ladder 0.125, 0.25, 0.5, 0.75, 1, 2, 4, 8, the view centre kept. */
    virtual void zoomIn();

    /** The zoom the zoomIn ladder gives for z (1 becomes 2, 0.3 becomes 0.5, 8 stays 8). */
    static float nextZoomIn (float z) noexcept;

    /** The zoom the zoomOut ladder gives for z (0.125 stays, 20 becomes 16). */
    static float nextZoomOut (float z) noexcept;

    /** The offset the image would have at zoom z with the view centre fixed. */
    juce::Point<float> getOffsetForZoom (float z) const noexcept;

    /** fit the image into 95 % of the view, centred; nothing without an image. */
    void fitInWindow (bool animate) override;

    /** Zoom 1, centred. Nothing without an image. */
    virtual void actualSize();

    /** Moves the image by the delta, stopping where only 45 view pixels of it stay inside
        the view on a side; each delta component that was clamped is set to 0. Repaints. */
    void scrollBy (juce::Point<float>& delta);

    /** True while a zoom animation runs. */
    bool isAnimating() const { return isTimerRunning (animationTimerId); }

    /** Starts the 400 ms sine-out animation from the current zoom and offset. */
    void startZoomAnimation (float targetZoom, float targetOffsetX, float targetOffsetY);

    /** A premultiplied JUCE copy of the image that owns its pixels (so it never points back
        at an image the view does not own); a null image for an empty one. Any thread. */
    static juce::Image makeDisplayCopy (const SxImageRgbaBytes& source);

    /** Copies of the events of the pointers that are down. */
    std::vector<juce::MouseEvent> getActiveMouseEvents() const override { return { activeMouseEvents.begin(), activeMouseEvents.end() }; }

    //==============================================================================
    // SxAppDocumentAccess
    juce::Component& getDocumentComponent() override { return *this; }
    float getZoom() const override { return zoom; }
    void setMouseInterceptCallback (GenericAppDocumentMouseInterceptCallback* callback) override { mouseInterceptCallback = callback; }
    GenericAppDocumentMouseInterceptCallback* getMouseInterceptCallback() const override { return mouseInterceptCallback; }
    uint32_t getImagePixelAtViewPoint (float viewX, float viewY) const override;
    juce::Point<float> viewToImagePosition (float viewX, float viewY) const override;
    juce::Point<int> getShownImageSize() const override;

    /** scrollBy with the limits; the clamped deltas are dropped. */
    void scrollBy (int dx, int dy) override;

    /** Snaps z up the zoomIn ladder; animated: to that zoom with the image centred;
        otherwise about the view centre, then the scroll limits, repaint and the tool. */
    void setZoom (float newZoom, bool animate) override;

    /** Zooms to z keeping the picture point under viewPoint in place; not animated it is
        setZoom (z, false). A zoom that is 0 or not finite is ignored. */
    void animateZoomTo (float newZoom, juce::Point<float> viewPoint, bool animate) override;
    SxDocumentTool* getDocumentTool() const override { return tool; }
    void setDocumentTool (SxDocumentTool* newTool) override { tool = newTool; }
    void setPaintCallback (GenericAppDocumentPaintCallback* callback) override { paintCallback = callback; }
    GenericAppDocumentPaintCallback* getPaintCallback() const override { return paintCallback; }

    //==============================================================================
    /** "zoomOutButton" and "zoomInButton" step the zoom; other buttons are ignored. */
    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;

    void paint (juce::Graphics& g) override;

    /** Keeps the image where it was relative to the view's centre (after the first size). */
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** The current canvas tool (not owned), set by the application. */
    SxDocumentTool* tool = nullptr;
    bool suppressToolPaint = false; // the tool's paint hooks are skipped while set
    float zoom = 1.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    bool pendingRepaint = false; // flushed by timer 5000
    GenericAppDocumentMouseInterceptCallback* mouseInterceptCallback = nullptr;
    GenericAppDocumentPaintCallback* paintCallback = nullptr; // paints last, over everything

private:
    struct ZoomAnimation
    {
        float startZoom = 0, startX = 0, startY = 0;
        float changeZoom = 0, changeX = 0, changeY = 0;
        float targetZoom = 0;
        juce::uint32 startTime = 0;
        int elapsed = 0;
        bool started = false;
    };

    bool toolTakesMouse() const noexcept { return tool != nullptr && tool->isToolSelected() && image != nullptr; }
    void viewChanged();
    void applyZoomAboutCentre (float newZoom);
    void clampOffsets();
    void stepAnimation();
    void paintShadow (juce::Graphics& g, juce::Rectangle<int> imageArea);
    void paintBackdrop (juce::Graphics& g, juce::Rectangle<int> imageArea);
    void paintSelectedLayerOverlay (juce::Graphics& g, juce::Rectangle<int> imageArea);
    void rebuildMaskTint (const SxBounds* area);

    SxImageRgbaBytes* image = nullptr;
    juce::Image displayImage;
    juce::ImageComponent* placeholder = nullptr; // a child until the first image
    SxImageRgbaBytes* originalImage = nullptr; // counted reference
    juce::Image originalDisplayImage;
    SxImageRgbaBytes* overlayImage = nullptr; // counted reference
    juce::Image overlayDisplayImage;
    SxImageAlphaByte* maskOverlay = nullptr; // not owned
    std::unique_ptr<SxImageRgbaBytes> maskTint;
    juce::Image maskDisplayImage;
    ZoomAnimation animation;
    std::list<juce::MouseEvent> activeMouseEvents; // mouse events cannot be assigned, only copied
    juce::Rectangle<int> previousSize; // per view: several views may live at once in tests and tools
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppDocument)
};
