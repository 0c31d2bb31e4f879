#pragma once

#include "core/geometry/SxPlacement.h"
#include "effects/tools/SxPlacementTool.h"
#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxComponent.h"
#include "widgets/imagelists/SxCustomImageComponent.h"
#include "widgets/panelchrome/SxSlideInComponent.h"
#include "widgets/segments/SxSegmentController.h"

#include <memory>

class SelectSourceWizard;
class SxImageRgbaBytes;
class SxLayoutComponent;

//==============================================================================
/** The owner of a source wizard (a layer row). It reads the chosen image and its placement
    from the wizard. Message thread.
*/
class SelectSourceDelegate
{
public:
    virtual ~SelectSourceDelegate() = default;

    /** Reserved for owners; the wizard does not call it. The default does nothing. */
    virtual void sourceWizardChanged (SelectSourceWizard*) {}

    /** A new image was chosen and placed. The default does nothing. */
    virtual void sourceImageChanged (SelectSourceWizard*) {}
};

//==============================================================================
/** A slide-in panel, "Source Wizard", with which the user picks an image of their own as a
    layer's source and places it over the picture: the chosen image is drawn at 0.75
    opacity through its placement, and a placement tool moves, scales and turns it. The
    owner creates and deletes the wizard; the wizard owns its image and its tool.
    "Apply", dismissing the panel, Escape and deletion all end it the same way: its tool is
    no longer current and the picture view no longer calls it. Message thread only.
*/
class SelectSourceWizard : public SxComponent,
                           public juce::Slider::Listener,
                           public SxControlChangedCallback,
                           public SegmentControllerCallback,
                           public SxUIComponentCallback,
                           public SxSlideInComponentCallback,
                           public GenericAppDocumentPaintCallback,
                           public juce::MultiTimer,
                           public SxCustomImageComponentCallback,
                           public SxPlacementToolCallback
{
public:
    /** A wizard telling owner (not owned; may be null) of chosen images. */
    explicit SelectSourceWizard (SelectSourceDelegate* owner);

    /** Ends the wizard first (see the class comment), then deletes its image and tool. */
    ~SelectSourceWizard() override;

    /** Shows the wizard for the picture view: keeps initialImage (it is drawn only once an
        image is chosen), paints over the view, builds the controls, makes its placement
        tool current and slides the panel in over the effect panel. Call once.
    */
    virtual void showIn (SxAppDocumentAccess* documentView, std::unique_ptr<SxImageRgbaBytes> initialImage);

    /** The info hook of the info button and the start-up timer; does nothing here. */
    virtual void showInfo (bool /*show*/) {}

    //==============================================================================
    /** Lays the rows out again at the new width. */
    void resized() override;

    /** Escape ends the wizard and takes it off the screen (consumed); other keys are not. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** "infoButton" calls showInfo (true); other controls are ignored. */
    void controlChanged (juce::Component* control) override;
    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }
    void uiControlChanged (juce::Component* control) override { controlChanged (control); }
    void segmentChanged (int, juce::Component*) override {}
    void uiImageListItemSelected (GenericImageList*, int) override {}

    /** Timer 2000 calls showInfo (false); every timer stops itself. */
    void timerCallback (int timerId) override;

    // The thumbnail row
    bool wantsDecodedImage() override { return true; }

    /** Copies the image, fits it centred into the working picture and draws it from now on;
        the owner hears sourceImageChanged. A null image (the row was cleared) changes nothing.
    */
    void customImageChosen (SxImageRgbaBytes* image, juce::File file) override;

    /** A dismissed chooser keeps the image already placed. */
    void customImageChooserCancelled() override;
    void customImageRemoved() override {}

    // The placement tool edits placement directly.
    std::vector<SxPlacement*> getPlacements (SxPlacementTool*) override;
    bool shouldRenderWhileDragging (SxPlacementTool*) override { return true; }
    SxStrokePoint getMinimumSize() override { return { 50.0f, 50.0f, 1.0f }; }

    // The slide-in: "Apply" and a click outside both end the wizard.
    void slideInClosed (SxSlideInComponent*) override;
    void slideInDismissed (SxSlideInComponent*) override;

    /** Draws the chosen image through its placement at 0.75 opacity. */
    void paintDocument (SxAppDocumentAccess& document, juce::Graphics& g) override;

    //==============================================================================
    /** Where the chosen image lies on the picture, in picture pixels. */
    const SxPlacement& getPlacement() const noexcept { return placement; }

    /** The chosen image with straight alpha (owned by the wizard), or null. */
    SxImageRgbaBytes* getSourceImage() const noexcept { return sourceImage.get(); }

    SxPlacementTool* getPlacementTool() const noexcept { return placementTool.get(); }
    SxCustomImageComponent* getCustomImageComponent() const noexcept { return customImageComponent; }
    SxSlideInComponent* getSlideIn() const noexcept { return slideIn.getComponent(); }

    /** The placement an imageWidth x imageHeight image takes over a pictureWidth x
        pictureHeight picture: fitted inside keeping its aspect ratio and centred, in whole
        pixels; its own size at the origin when either side is 1 pixel or there is no
        picture. Selected, corners computed.
    */
    static SxPlacement fitPlacement (int imageWidth, int imageHeight, int pictureWidth, int pictureHeight);

    static constexpr int infoTimerId = 2000;

private:
    void buildControls();
    void createPlacementTool();

    /** Leaves the document alone: the tool is no longer current (all: whatever tool is
        current) and the paint callback is detached; a repaint is posted.
    */
    void endWizard (bool clearAnyTool);

    EaseComponentAnimator animator;
    SelectSourceDelegate* owner;
    std::unique_ptr<SxImageRgbaBytes> sourceImage;
    juce::Image sourceView; // premultiplied copy of sourceImage for drawing
    std::unique_ptr<SxPlacementTool> placementTool;
    SxPlacement placement;
    SxCustomImageComponent* customImageComponent = nullptr; // a descendant
    SxLayoutComponent* layout = nullptr; // a child

    SxAppDocumentAccess* document = nullptr;
    juce::Component::SafePointer<juce::Component> documentView; // tells whether document still lives
    juce::Component::SafePointer<SxSlideInComponent> slideIn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectSourceWizard)
};
