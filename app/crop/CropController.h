#pragma once

#include "core/geometry/SxGeometry.h"
#include "widgets/base/SxComponent.h"
#include "widgets/base/SxKitInterfaces.h"
#include "widgets/segments/SxSegmentController.h"

#include <memory>

class CropController;
class SxImageRgbaBytes;
class SxScrollingSegmentController;

//==============================================================================
/** The picture of the crop panel: the uncropped photo scaled into the component with a
    margin, dimmed outside the crop rectangle, with a white frame and a round handle at
    each corner. A press near a corner (20 px) drags that corner, a press inside the
    rectangle moves it; the rectangle never leaves the photo and a corner drag never
    makes it narrower or lower than 20 px. Rectangles are inclusive SxBounds; the
    normalised form gives the edges as fractions 0..1 of the photo. Message thread.
*/
class CropInsideComponent : public SxComponent
{
public:
    /** Drag modes set by a press. */
    enum DragMode
    {
        dragNone = 0,
        dragTopLeft,
        dragTopRight,
        dragBottomLeft,
        dragBottomRight,
        dragMove
    };

    static constexpr int handleReach = 20; // px around a corner that grab it
    static constexpr int minimumSide = 20; // px a corner drag leaves before the opposite corner
    static constexpr int repaintMargin = 45; // px around what a drag changed

    CropInsideComponent();
    ~CropInsideComponent() override;

    /** Places the normalised rectangle over the photo (laying it out first when needed). */
    virtual void setCropRect (const SxBounds& normalised);

    /** The rectangle as fractions of the photo: a fresh panel gives (0, 0, 1, 1). Float
        arithmetic may put an edge slightly outside 0..1; callers clamp. */
    virtual SxBounds getCropRect() const;

    /** Sets the ratio mode (0 free, 1 square, 2 2:3, 3 3:2, 4 3:4, 5 5:4, 6 16:9); any mode
        but 0 resets the rectangle to the largest of that ratio spanning 80 % of the
        limiting side, centred. */
    virtual void setAspectMode (int mode);
    virtual int getAspectMode() const { return aspectMode; }

    /** Width / height of the mode (the photo area's own for mode 0). */
    virtual float getAspectRatio() const;

    /** A size (x = width, y = height) brought to the mode's ratio: mode 0 keeps it; else
        the height shrinks to width x ratio when it is the larger, otherwise the width to
        height x ratio. Other fields pass through. */
    virtual SxStrokePoint constrainSize (const SxStrokePoint& size) const;

    /** Lays the photo out while the image area is empty: fitted into the component with a
        10 px margin (85 % of the fit without margins when the component is too small),
        the crop rectangle covering all of it. Nothing without a photo or a size. */
    void layoutImage();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void resized() override {}

    /** The photo area's pixel width and height: int (right - left + 1), int (bottom - top + 1). */
    int getAreaWidth() const noexcept { return (int) (imageArea.right - imageArea.left + 1.0f); }
    int getAreaHeight() const noexcept { return (int) (imageArea.bottom - imageArea.top + 1.0f); }

    CropController* owner = nullptr;
    juce::Image displayImage;
    SxBounds imageArea { 0.0f, 0.0f, 0.0f, 0.0f };
    SxBounds cropRect { 0.0f, 0.0f, 0.0f, 0.0f };
    int dragMode = dragNone;
    int aspectMode = 0;

private:
    void dragCorner (juce::Point<float> m);
    void moveRectangle (juce::Point<float> m);
    void repaintChange (const SxBounds& before);
    void paintHandle (juce::Graphics& g, const char* name, float x, float y);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CropInsideComponent)
};

//==============================================================================
/** The crop panel: a "Crop" title bar, the picture with its rectangle, a "Custom" /
    "Square" segment bar and an "Apply" button. The owner sets sourceImage (the uncropped
    photo, not owned), changeCallback and the bounds, calls buildUI and, for a second
    opening, setCropRect with the last rectangle and mode. Apply reaches changeCallback
    with the button named "applyButton"; Escape detaches the panel and then (posted)
    reaches it with the same button renamed "cropCancel". Message thread.
*/
class CropController : public SxComponent,
                       public juce::Button::Listener,
                       public SxControlChangedCallback,
                       public SegmentControllerCallback
{
public:
    CropController();
    ~CropController() override;

    /** Builds the children (once; needs the bounds and the source set) and takes the
        keyboard focus. */
    void buildUI();

    /** Marks segment mode, sets the mode, then the normalised rectangle (which wins). */
    virtual void setCropRect (const SxBounds& normalised, int mode);

    /** The normalised rectangle; mode receives the ratio mode. */
    virtual SxBounds getCropRect (int& mode) const;

    /** Escape detaches the panel and posts the cancellation; other keys are not used. */
    bool keyPressed (const juce::KeyPress& key) override;

    void buttonClicked (juce::Button* button) override;
    void segmentChanged (int index, juce::Component* controller) override;
    void controlChanged (juce::Component*) override {}
    void resized() override {}

    //==============================================================================
    /** The rectangle clamped to 0..1 edge by edge. */
    static SxBounds clampCropRect (const SxBounds& normalised);

    /** The part of source that the normalised rectangle (clamped first) selects: width
        trunc ((right - left) x W), height trunc ((bottom - top) x H), copied from
        (left x W, top x H). Null when either side would be 0 (nothing is cropped). */
    static std::unique_ptr<SxImageRgbaBytes> cutImage (const SxImageRgbaBytes& source, const SxBounds& normalised);

    SxControlChangedCallback* changeCallback = nullptr;
    CropInsideComponent* insideComponent = nullptr; // child
    juce::ImageButton* applyButton = nullptr; // child
    SxImageRgbaBytes* sourceImage = nullptr; // not owned
    SxScrollingSegmentController* segmentBar = nullptr; // child

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CropController)
};
