/*
 * Lets the user lay an image of their own over the picture and move it about before it is taken as
 * a source. Showing the wizard hooks it into the picture view as paint callback, builds the
 * thumbnail row, makes a placement tool current and opens the slide-in. A chosen image is copied,
 * fitted to the application's picture and reported to the owner; from then on the tool edits the
 * same placement that painting reads. Closing, dismissing, Escape and destruction all pass through
 * one ending routine, which may run more than once and must come before the tool is deleted.
 */
#include "effects/wizard/SelectSourceWizard.h"

#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayerHost.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/layout/SxLayoutComponent.h"
#include "widgets/painted/SxLabel.h"

#include <algorithm>

namespace
{
// Null when the application services are not there or have no layer callback, so callers have to
// test the result.
LayerCallback* getAppHost()
{
    auto* services = getLayerAppServices();
    return services != nullptr ? services->getAppLayerCallback() : nullptr;
}

void setAppCurrentTool (SxTool* tool)
{
    if (auto* host = getAppHost())
        host->setCurrentTool (tool);
}

} // namespace

//==============================================================================
SelectSourceWizard::SelectSourceWizard (SelectSourceDelegate* ownerToTell)
    : SxComponent ({}), owner (ownerToTell)
{
    placement.updateCorners();
    setWantsKeyboardFocus (true);
}

// The order matters: the ending routine compares the current tool with placementTool and so needs
// it alive, and the services must forget the tool before it is deleted. A wizard that was never
// shown passes through here with null pointers.
SelectSourceWizard::~SelectSourceWizard()
{
    stopTimer (infoTimerId);
    endWizard (false);

    // A slide-in still open would stay empty and modal: it goes, without calling back.
    if (auto* panel = slideIn.getComponent())
    {
        panel->slideInCallback = nullptr;
        panel->closeSlideIn();
    }

    // Takes the row and its thumbnail along with the layout, so the two raw pointers are cleared
    // right after; resized() tests layout before using it.
    deleteAllChildren();
    customImageComponent = nullptr;
    layout = nullptr;

    if (auto* services = getLayerAppServices())
        services->forgetTool (placementTool.get());

    placementTool.reset();
    sourceView = {}; // drawn from sourceImage's pixels: goes first
    sourceImage.reset();
}

//==============================================================================
void SelectSourceWizard::showIn (SxAppDocumentAccess* view, std::unique_ptr<SxImageRgbaBytes> initialImage)
{
    jassert (view != nullptr && document == nullptr); // shown once, over a picture view

    // Where jassert compiles to nothing, this check alone turns a null view or a second call into
    // a no-op.
    if (view == nullptr || document != nullptr)
        return;

    document = view;
    // The raw document pointer cannot tell when the view is deleted. This safe pointer can, and
    // endWizard() consults it before touching document.
    documentView = &view->getDocumentComponent();
    sourceImage = std::move (initialImage);
    document->setPaintCallback (this);
    buildControls();

    slideIn = showInDocumentSlideIn (*this, this, "maskSlideinComponent", "Source Wizard", "Apply");

    // Without the application's effect panel the slide-in shows nothing and owns nothing.
    if (slideIn == nullptr)
        return;

    grabKeyboardFocus();
}

// Needs document to be set already, because the placement tool made at the end is handed it. The
// 500 ms timer leads to a single showInfo (false).
void SelectSourceWizard::buildControls()
{
    layout = new SxLayoutComponent (1, 0);
    layout->rebuild (-2, 3);
    addAndMakeVisible (layout);

    auto* row = new SxComponent ({});
    row->setBounds ("0, 0, left + parent.width, top + 60");

    customImageComponent = new SxCustomImageComponent ("customImageComponent", "Source Image");
    customImageComponent->setName ("customImageComponent");
    customImageComponent->callbacks.push_back (this);
    customImageComponent->captionLabel->setVisible (true);
    customImageComponent->imageButton->setBounds ("0, 0, left + parent.width, top + parent.height");
    customImageComponent->closeButton->setBounds ("0, 0, left + 20, top + 20"); // the row is only the thumbnail here
    row->addAndMakeVisible (customImageComponent);
    customImageComponent->setBounds ("parent.width - 60, 0, left + 50, top + 49");

    auto* label = new SxLabel ("imageLabel", "Load Custom Image");
    styleKitCaption (*label, juce::Justification::centredRight);
    row->addAndMakeVisible (label);
    label->setBounds ("0, 15, left + 190, top + 20");

    layout->addRow (row, false);
    layout->layoutNow();

    createPlacementTool();
    startTimer (infoTimerId, 500);
}

void SelectSourceWizard::resized()
{
    // The stack fills the wizard; its rows take the new width.
    if (layout != nullptr)
    {
        // May run before the controls exist, hence the null test around it.
        layout->setBounds (getLocalBounds());
        layout->layoutNow();
    }
}

void SelectSourceWizard::createPlacementTool()
{
    // Whatever tool was current is dropped before the new one is made, and the new one is fully
    // set up before it becomes current, so the host is never handed a half-configured tool.
    setAppCurrentTool (nullptr);

    const auto normal = getKitImage (uiImageIconMtabSelectionImage);
    placementTool = std::make_unique<SxPlacementTool> ("placementTool", normal, normal, getKitImage (uiImageIconMtabSelectionImageActive));
    placementTool->setBounds ("0, 0, left + 50, top + 27");
    placementTool->callback = this;
    placementTool->setTooltip ("Use this to move around your source image.");
    placementTool->cycleSelect = true;
    placementTool->document = document;
    setAppCurrentTool (placementTool.get());
}

// With clearAnyTool false, the current tool is cleared just when it is this wizard's own, so a
// tool chosen meanwhile stays. With true, any current tool goes. A second run does no harm: the
// paint callback is no longer this wizard, and a view that has been deleted ends the routine
// early.
void SelectSourceWizard::endWizard (bool clearAnyTool)
{
    if (auto* services = getLayerAppServices())
        if (clearAnyTool || (placementTool != nullptr && services->getCurrentTool() == placementTool.get()))
            setAppCurrentTool (nullptr);

    if (documentView == nullptr)
        return;

    // A callback that someone else has installed since then is left in place.
    if (document->getPaintCallback() == this)
        document->setPaintCallback (nullptr);

    (new RepaintDocumentCallback (documentView.getComponent()))->post();
}

//==============================================================================
bool SelectSourceWizard::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    endWizard (false);

    // This detaches the wizard without deleting it; deletion remains the owner's task.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    if (auto* panel = slideIn.getComponent())
    {
        // Cleared before closing so that slideInClosed() does not follow and run endWizard (true),
        // which would also clear a tool that is not the wizard's.
        panel->slideInCallback = nullptr;
        panel->closeSlideIn();
    }

    return true;
}

void SelectSourceWizard::controlChanged (juce::Component* control)
{
    if (control != nullptr && control->getName() == "infoButton")
        showInfo (true);
}

void SelectSourceWizard::timerCallback (int timerId)
{
    // The timers repeat until stopped, so stopping first makes each a one-shot.
    stopTimer (timerId);

    if (timerId == infoTimerId)
        showInfo (false);
}

//==============================================================================
SxPlacement SelectSourceWizard::fitPlacement (int imageWidth, int imageHeight, int pictureWidth, int pictureHeight)
{
    // Integer arithmetic on the last pixel indices, centred.
    const juce::int64 wi = imageWidth - 1, hi = imageHeight - 1;
    // These starting values are the fallback: the image's own size with its top left corner at 0,
    // 0.
    juce::int64 x = 0, y = 0, right = wi, bottom = hi;

    // Both wi and hi serve as divisors below, so an image one pixel wide or high has to skip the
    // fitting.
    if (wi != 0 && hi != 0 && pictureWidth > 0 && pictureHeight > 0)
    {
        const juce::int64 w = pictureWidth - 1, h = pictureHeight - 1;
        // Fits the width first, then falls back to the height if the result is too tall. A 101 x
        // 51 image on a 201 x 201 picture has last indices 100, 50 and 200, 200: fittedHeight is
        // 50 * 200 / 100 = 100, which fits, so x = 0, y = 50, right = 200 and bottom = 150. A 51 x
        // 101 image on a 201 x 101 picture gives 400, more than 100, so fittedWidth becomes 50 *
        // 100 / 100 = 50 and x = 75.
        const juce::int64 fittedHeight = hi * w / wi;
        const juce::int64 fittedWidth = h < fittedHeight ? wi * h / hi : w;
        const juce::int64 shownHeight = std::min (h, fittedHeight);
        y = (h - shownHeight) / 2;
        x = (w - fittedWidth) / 2;
        right = fittedWidth + x;
        bottom = shownHeight + y;
    }

    // Adding 1 turns last indices back into sizes, and the placement is given by its centre: the
    // first example above becomes 201 x 101 around 100.5, 100.5.
    const float width = (float) (right - x + 1), height = (float) (bottom - y + 1);
    SxPlacement result ({ width * 0.5f + (float) x, height * 0.5f + (float) y, 1.0f }, { width, height, 1.0f }, 0.0);
    result.isSelected = true;
    return result;
}

void SelectSourceWizard::customImageChosen (SxImageRgbaBytes* image, juce::File)
{
    if (image == nullptr || image->isEmpty())
        return;

    // The wizard keeps its own pixels, so its image does not depend on how long the caller's
    // lives.
    auto copy = std::make_unique<SxImageRgbaBytes> (image->width, image->height);
    copy->copyPixelsFrom (*image);

    auto* host = getAppHost();
    const auto* picture = host != nullptr ? host->getSourceImage() : nullptr;
    const bool hasPicture = picture != nullptr && ! picture->isEmpty();
    // Without a picture the zeros select the own-size fallback of fitPlacement().
    placement = fitPlacement (copy->width, copy->height, hasPicture ? picture->width : 0, hasPicture ? picture->height : 0);

    // Drawn from a premultiplied copy: the image itself keeps its straight alpha.
    sourceView = {};
    sourceImage = std::move (copy);
    sourceImage->toJuceImage (sourceView);

    // The owner may delete the wizard while handling the news, so no member may be touched
    // afterwards until this pointer has been tested.
    const juce::Component::SafePointer<juce::Component> alive (this);

    if (owner != nullptr)
        owner->sourceImageChanged (this);

    if (alive == nullptr)
        return;

    update();

    if (documentView != nullptr)
        documentView->repaint();
}

void SelectSourceWizard::customImageChooserCancelled()
{
    update();
}

std::vector<SxPlacement*> SelectSourceWizard::getPlacements (SxPlacementTool*)
{
    // Before an image is chosen there is nothing on the picture to handle.
    if (sourceImage == nullptr || sourceView.isNull())
        return {};

    // The tool receives the member itself, not a copy, so a drag shows up in the next
    // paintDocument() and in getPlacement(). The pointer is valid for as long as the wizard lives.
    return { &placement };
}

void SelectSourceWizard::slideInClosed (SxSlideInComponent*)
{
    // Cleared first so that the destructor does not try to close a panel that is already closing.
    slideIn = nullptr;
    endWizard (true);
}

void SelectSourceWizard::slideInDismissed (SxSlideInComponent*)
{
    slideIn = nullptr;
    endWizard (true);
}

void SelectSourceWizard::paintDocument (SxAppDocumentAccess& view, juce::Graphics& g)
{
    if (sourceImage == nullptr || sourceView.isNull())
        return;

    const SxPlacement at (placement);
    const juce::Graphics::ScopedSaveState state (g);
    // The saved state puts the opacity back on return, so later drawing in this context is not
    // dimmed.
    g.setOpacity (0.75f);
    g.drawImageTransformed (sourceView, view.getPlacementDrawTransform (at, sourceImage->width, sourceImage->height));
}
