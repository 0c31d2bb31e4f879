/*
 * Acts as a toggle button for one tool, with its own options panel and a two-finger zoom and pan
 * of the document. A click only asks the host to change the current tool; setSelected records the
 * new state, tells the callbacks, swaps the pictures and, on deselection, releases the document.
 * The mouse handlers serve two sources: the button's own events go to ImageButton, the others
 * drive the pinch. A press stores the pinch centre and finger distance, each drag updates them,
 * and a release clears the centre. Without a document from setDocumentComponent, the pinch does
 * nothing.
 */
#include "effects/layers/SxTool.h"

#include "effects/layers/SxLayerHost.h"

#include <cmath>

SxTool::SxTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : toolUIComponent (std::make_unique<SxComponent> ("toolUIComponent")), normalImage (normal), overImage (over), downImage (down)
{
    toolUIComponent->setBounds ("0, 0, left + parent.width, top + parent.height");
    setName (name);
    applyImages();
    setInterceptsMouseClicks (false, false);
    addListener (this);
}

// Children of the button and of the options panel are deleted here, so whatever is added to either
// must be heap-allocated and owned by nobody else.
SxTool::~SxTool()
{
    removeListener (this);
    deleteAllChildren();
    toolUIComponent->deleteAllChildren();
    toolUIComponent.reset();
}

void SxTool::applyImages()
{
    // A selected tool shows its down picture in every button state, so hovering does not make it
    // look unselected.
    const auto& n = selected ? downImage : normalImage;
    const auto& o = selected ? downImage : overImage;
    setImages (false, true, true, n, 1.0f, {}, o, 1.0f, {}, downImage, 1.0f, {}, 0.0f);
}

void SxTool::setSelected (bool shouldBeSelected)
{
    // Kept so that deselecting a tool that was not selected leaves the document's tool slot alone.
    const bool wasSelected = selected;
    selected = shouldBeSelected;

    // The callbacks run after the flag has changed but before the pictures and the document
    // follow.
    if (toolCallback != nullptr)
        toolCallback->toolSelectionChanged (this, shouldBeSelected);

    if (ownerCallback != nullptr)
        ownerCallback->toolSelectionChanged (this, shouldBeSelected);

    applyImages();

    // Selecting ends here; only deselecting gives up the document's tool slot and restores the
    // normal cursor.
    if (document == nullptr || shouldBeSelected)
        return;

    // Another tool may already be the view's: only this tool's own slot is cleared.
    if (wasSelected && document->getDocumentTool() == static_cast<SxDocumentTool*> (this))
        document->setDocumentTool (nullptr);

    document->getDocumentComponent().setMouseCursor (juce::MouseCursor::NormalCursor);
}

void SxTool::refreshOptions()
{
    // Reaches direct children of the panel only; an updatable component nested deeper is not
    // refreshed.
    for (auto* child : toolUIComponent->getChildren())
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (child))
            updatable->update();
}

void SxTool::repaintDocument()
{
    if (document != nullptr)
        document->getDocumentComponent().repaint();
}

void SxTool::setDocumentComponent (juce::Component* view)
{
    // A view that does not offer document access leaves the pointer null, which the other methods
    // check before using it.
    document = dynamic_cast<SxAppDocumentAccess*> (view);
}

// JUCE applies setInterceptsMouseClicks inside the default hitTest, so this override lets the
// button take clicks despite the constructor's setting.
bool SxTool::hitTest (int, int)
{
    // The hit-test alpha threshold is 0: every pixel of the button takes clicks.
    return true;
}

void SxTool::buttonClicked (juce::Button*)
{
    auto* services = getLayerAppServices();
    auto* host = services != nullptr ? services->getAppLayerCallback() : nullptr;

    // Clicking the selected tool passes null, which switches it off. The selected flag is not
    // touched here.
    if (host != nullptr)
        host->setCurrentTool (selected ? nullptr : this);
}

//==============================================================================
bool SxTool::pinchGesturesActive()
{
    auto* app = getAppComponentAccess();
    return app != nullptr && app->isHostMode (7);
}

juce::Point<int> SxTool::touchMidpoint (const juce::MouseEvent& a, const juce::MouseEvent& b) noexcept
{
    return { (a.x + b.x) / 2, (a.y + b.y) / 2 };
}

float SxTool::touchDistance (const juce::MouseEvent& a, const juce::MouseEvent& b) noexcept
{
    return a.position.getDistanceFrom (b.position);
}

// Uses the places where the fingers went down, while touchDistance uses where they are now.
float SxTool::touchPressDistance (const juce::MouseEvent& a, const juce::MouseEvent& b) noexcept
{
    return a.getMouseDownPosition().toFloat().getDistanceFrom (b.getMouseDownPosition().toFloat());
}

void SxTool::mouseDown (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return juce::ImageButton::mouseDown (e);

    if (! pinchGesturesActive() || document == nullptr)
        return;

    // Drops the centre of an earlier gesture, so a press with one finger cannot continue an old
    // pinch.
    pinchCentre = SxStrokePoint();
    const auto touches = document->getActiveMouseEvents();

    if (touches.size() == 2)
    {
        pinchCentre.x = (touches[0].position.x + touches[1].position.x) * 0.5f;
        pinchCentre.y = (touches[0].position.y + touches[1].position.y) * 0.5f;
        pinchDistance = touchPressDistance (touches[0], touches[1]);
    }
}

void SxTool::mouseDrag (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return juce::ImageButton::mouseDrag (e);

    if (! pinchGesturesActive() || document == nullptr)
        return;

    const auto touches = document->getActiveMouseEvents();

    // Only the first touch steers, and only a gesture whose press found two touches.
    if (touches.size() != 2 || e.source.getIndex() != 0 || pinchCentre.x == 0.0f || pinchCentre.y == 0.0f)
        return;

    const float distance = touchDistance (touches[0], touches[1]);
    const auto picture = document->getShownImageSize();
    const auto& view = document->getDocumentComponent();

    // A step without a distance has no scale (it would zoom to infinity or to nothing).
    if (distance <= 0.0f || pinchDistance <= 0.0f || picture.x <= 0 || picture.y <= 0)
    {
        // Remembers the distance even when the step is skipped, so the next drag has something to
        // compare with.
        pinchDistance = distance;
        return;
    }

    // Scales the current zoom by the change since the last drag event: fingers going from 200 to
    // 220 apart at zoom 1 give 1.1.
    const float factor = distance / pinchDistance * document->getZoom();
    pinchDistance = distance;

    // The scale at which the whole picture fits the view; zooming out stops at half of it. A 4000
    // x 2000 picture in an 800 x 600 view has a fit of 0.2, so the lower limit is 0.1.
    const float fit = juce::jmin ((float) view.getWidth() / (float) picture.x, (float) view.getHeight() / (float) picture.y);
    document->setZoom (factor > 3.0f ? 3.0f : juce::jmax (0.5f * fit, factor), false);

    const auto centre = touchMidpoint (touches[0], touches[1]);
    // Scrolls by the midpoint's movement since the last step: from (300, 200) to (310, 195) it
    // passes 10 and -5.
    document->scrollBy ((int) ((float) centre.x - pinchCentre.x), (int) ((float) centre.y - pinchCentre.y));
    pinchCentre.x = (float) centre.x;
    pinchCentre.y = (float) centre.y;
}

void SxTool::mouseUp (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return juce::ImageButton::mouseUp (e);

    // Lifting either finger ends the pinch; the one still down cannot steer until a new press
    // finds two touches.
    if (pinchGesturesActive())
        pinchCentre = SxStrokePoint();
}

void SxTool::mouseMove (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        juce::ImageButton::mouseMove (e);
}

void SxTool::mouseEnter (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        juce::ImageButton::mouseEnter (e);
}

void SxTool::mouseExit (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        juce::ImageButton::mouseExit (e);
}
