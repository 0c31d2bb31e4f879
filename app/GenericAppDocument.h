#pragma once

#include "core/geometry/SxGeometry.h"
#include "widgets/base/SxAppAccess.h"

#include <list>
#include <vector>

class SxImageRgbaBytes;

//==============================================================================
/** The picture view: shows the current image at a zoom factor and offset over its drop
    shadow, the checkerboard backdrop and the "backgroundColor" setting, converts between
    view and image coordinates and hands every mouse event either to an intercepting object
    or to the current canvas tool. It draws and forwards; it never edits the image. Message
    thread (the image setters take the message-manager lock, so a render worker may call
    them).
*/
class GenericAppDocument : public juce::Component,
                           public SxAppDocumentAccess
{
public:
    GenericAppDocument();
    ~GenericAppDocument() override;

    /** Shows the image (not owned; null shows nothing). */
    virtual void setImage (SxImageRgbaBytes* image);
    SxImageRgbaBytes* getImage() const noexcept { return image; }

    /** (0, 0, width - 1, height - 1) of the image, all 0 without one. */
    SxBounds getImageBounds() const;

    /** Image pixels to view coordinates: zoom * p + offset; the record's other fields are
        copied unchanged.
    */
    SxStrokePoint imageToViewPoint (const SxStrokePoint& p) const noexcept override;

    /** View coordinates to image pixels: (p - offset) / zoom; the other fields are copied. */
    SxStrokePoint viewToImagePoint (const SxStrokePoint& p) const noexcept override;

    /** The shown image's packed pixel (A, R, G, B in memory order) under a view point, read at
        the truncated position; 0 outside the image, without one, or at a zoom of 0 or one
        that is not finite.
    */
    uint32_t getImagePixelAtViewPoint (const SxStrokePoint& viewPoint) const noexcept;

    /** The image rectangle in view coordinates as painted (zero without an image). */
    juce::Rectangle<int> getImageViewRectangle() const;

    /** Sets zoom and offset directly and repaints (the zoom commands come later). */
    void setZoomAndOffset (float newZoom, float newOffsetX, float newOffsetY);

    /** Copies of the events of the pointers that are down. */
    std::vector<juce::MouseEvent> getActiveMouseEvents() const override { return { activeMouseEvents.begin(), activeMouseEvents.end() }; }

    // SxAppDocumentAccess
    juce::Component& getDocumentComponent() override { return *this; }
    float getZoom() const override { return zoom; }
    void setMouseInterceptCallback (GenericAppDocumentMouseInterceptCallback* callback) override { mouseInterceptCallback = callback; }
    GenericAppDocumentMouseInterceptCallback* getMouseInterceptCallback() const override { return mouseInterceptCallback; }
    uint32_t getImagePixelAtViewPoint (float viewX, float viewY) const override;
    juce::Point<float> viewToImagePosition (float viewX, float viewY) const override;
    juce::Point<int> getShownImageSize() const override;
    void scrollBy (int dx, int dy) override;
    void setZoom (float newZoom, bool animate) override;
    void fitInWindow (bool animate) override;
    void animateZoomTo (float newZoom, juce::Point<float> viewPoint, bool animate) override;
    SxDocumentTool* getDocumentTool() const override { return tool; }
    void setDocumentTool (SxDocumentTool* newTool) override { tool = newTool; }
    void setPaintCallback (GenericAppDocumentPaintCallback* callback) override { paintCallback = callback; }
    GenericAppDocumentPaintCallback* getPaintCallback() const override { return paintCallback; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** The current canvas tool (not owned), set by the application. */
    SxDocumentTool* tool = nullptr;
    bool suppressToolPaint = false;
    float zoom = 1.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    GenericAppDocumentMouseInterceptCallback* mouseInterceptCallback = nullptr;
    GenericAppDocumentPaintCallback* paintCallback = nullptr; // paints last, over everything

private:
    bool toolTakesMouse() const noexcept { return tool != nullptr && tool->isToolSelected() && image != nullptr; }
    void paintShadow (juce::Graphics& g, juce::Rectangle<int> imageArea);
    void paintBackdrop (juce::Graphics& g, juce::Rectangle<int> imageArea);

    SxImageRgbaBytes* image = nullptr;
    juce::Image displayImage;
    juce::ImageComponent* placeholder = nullptr; // a child until the first image
    std::list<juce::MouseEvent> activeMouseEvents; // mouse events cannot be assigned, only copied
    juce::Rectangle<int> previousSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppDocument)
};
