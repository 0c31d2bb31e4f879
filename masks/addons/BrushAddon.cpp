/*
 * Keeps a mask of one byte per pixel, edited with a brush and an eraser tool, and composites a
 * source image over a layer's image through it. Slider, button and key events arrive in
 * controlChanged and keyPressed, which either resize both brushes or rewrite the whole mask and
 * notify the host layer. A render works from the copy made by prepareRenderSnapshot, which
 * applyMask looks up again in its context. The free functions take the tools, sliders and sizes
 * they work on as arguments and keep no state of their own.
 */
#include "masks/addons/BrushAddon.h"

#include "core/geometry/SxCompositing.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayer.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"

#include <algorithm>
#include <cmath>

// One value shared by all add-ons of this class. applyBrushSize pushes it only to the tools and
// sliders of the add-on it is called on.
float BrushAddon::brushSize = 120.0f;

namespace
{
/** The mask a render of the add-on reads. */
struct BrushMaskSnapshot : AddonRenderSnapshot
{
    // Null when the add-on had no mask at the time of the snapshot; applyMask then composites
    // nothing.
    std::unique_ptr<SxImageAlphaByte> mask;
};

// The button joins the panel before its bounds are set, because the bounds expression may name a
// sibling that is found through the parent.
SxRoundRectangleButton* addMaskButton (juce::Component& panel, const juce::String& name, const juce::String& text, const juce::String& tooltip, const juce::String& bounds, Layer& listener)
{
    auto* button = new SxRoundRectangleButton (name, text, tooltip, 3, packedKitFromColour (juce::Colour (69, 69, 69)), packedKitFromColour (juce::Colour (79, 195, 212)), packedKitFromColour (juce::Colour (129, 129, 129)), packedKitFromColour (juce::Colour (59, 59, 59)));
    button->setComponentID (name); // the next button's bounds name it
    panel.addAndMakeVisible (button);
    button->setBounds (bounds);
    button->addListener (&listener);
    return button;
}

juce::Label* addCaption (juce::Component& panel, const juce::String& name, const juce::String& text, const juce::String& bounds)
{
    auto* label = new juce::Label (name, text);
    label->setComponentID (name);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    panel.addAndMakeVisible (label);
    label->setBounds (bounds);
    return label;
}
} // namespace

//==============================================================================
SxSlider* buildBrushOptionsRow (juce::Component& panel, const juce::String& suffix, float size, const juce::String& sliderTooltip, Layer& listener)
{
    addCaption (panel, "brushSize", "Brush Size:", "0, 3, left + 190, top + 23");

    auto* slider = new SxSlider ("manualBrushSizeSlider", nullptr);
    panel.addAndMakeVisible (slider);
    slider->setBounds (65, 5, 150, 21);
    // keyPressed reads this range back from the slider, so it also sets the limits and the step of
    // the bracket keys.
    slider->slider->setRange (5.0, 250.0, 1.0);
    // Set silently and before the listener is added, so building the row reports no size change.
    slider->slider->setValue (size, juce::dontSendNotification);
    slider->slider->setTooltip (sliderTooltip);
    slider->addSliderListener (&listener);

    // The suffix keeps the names of the two rows apart, and controlChanged matches the full button
    // names. Each button is placed from the right edge of the control before it, so the creation
    // order matters: the label spans 220 to 262, Fill 263 to 328, Clear 335 to 400 and Invert 407
    // to 472.
    addCaption (panel, "strokesLabel" + suffix, "Mask:", "220, 3, left + 42, top + 23");
    addMaskButton (panel, "fillButton" + suffix, "Fill", "Fill in the stroke mask. Will put paint on the entire image.", "strokesLabel" + suffix + ".right + 1, 5, left + 65, top+20", listener);
    addMaskButton (panel, "clearButton" + suffix, "Clear", "Clear the stroke mask. Will clear any paint strokes off the image.", "fillButton" + suffix + ".right + 7, 5, left + 65, top+20", listener);
    addMaskButton (panel, "invertButton" + suffix, "Invert", "Invert the strokes in the image.", "clearButton" + suffix + ".right + 7, 5, left + 65, top+20", listener);
    return slider;
}

void setUpBrushTool (SxBrushTool& tool, bool erasing, float softness)
{
    tool.setBrushSoftness (softness);
    tool.setBounds (erasing ? "48, 0, left + 50, top + 27" : "0, 0, left + 50, top + 27");
    tool.hideMaskOverlay = true;
    tool.setTooltip (erasing ? "Add back the effect that was removed." : "Remove the effect on specific parts of the image.");
}

// Null entries are skipped, so it can be called when some or all of the tools are already gone.
void releaseBrushTools (Layer* layer, std::initializer_list<SxTool*> tools)
{
    for (auto* tool : tools)
    {
        if (tool == nullptr)
            continue;

        // The services must drop the tool while the pointer is still valid, since removeTool below
        // destroys it.
        if (auto* services = getLayerAppServices())
            services->forgetTool (tool);

        if (layer != nullptr)
            layer->removeTool (tool); // the tool dies here, taken back from the list
    }
}

// Refreshes at most one tool, and the first wins if both are selected.
void refreshSelectedBrushCursor (SxBrushTool* first, SxBrushTool* second)
{
    if (first != nullptr && first->isSelected())
        first->viewChanged();
    else if (second != nullptr && second->isSelected())
        second->viewChanged();
}

// The sliders are set without notification; otherwise each would report a change of its own and
// lead back here through controlChanged.
void applySharedBrushSize (float size, std::initializer_list<SxBrushTool*> tools, std::initializer_list<SxSlider*> sliders)
{
    for (auto* tool : tools)
        if (tool != nullptr)
            tool->setBrushSize (size);

    for (auto* slider : sliders)
        if (slider != nullptr)
            slider->slider->setValue (size, juce::dontSendNotification);
}

// Accepts either the SxSlider or the slider inside it as the sender. The value comes from the
// slider that changed, and size is left alone when the result is false.
bool takeSliderBrushSize (const juce::Component* changed, float& size, std::initializer_list<SxSlider*> sliders)
{
    for (auto* slider : sliders)
    {
        if (changed != nullptr && slider != nullptr && (changed == slider || changed == slider->slider))
        {
            size = (float) slider->slider->getValue();
            return true;
        }
    }

    return false;
}

// The step is a tenth of the maximum, cut to a whole number: 25 for a maximum of 250. From 120,
// '[' gives 95, 70, 45, 20 and then 5, the minimum. At a limit the key returns false, as if not
// handled; the exact comparison works because std::max and std::min return the limit itself.
bool stepBrushSize (const juce::KeyPress& key, float& size, juce::Range<double> range)
{
    const auto minimum = (float) range.getStart(), maximum = (float) range.getEnd();
    const auto step = (float) (int) (maximum * 0.1f);

    if (key.getKeyCode() == '[')
    {
        if (size == minimum)
            return false;

        size = std::max (size - step, minimum);
        return true;
    }

    if (key.getKeyCode() == ']')
    {
        if (size == maximum)
            return false;

        size = std::min (size + step, maximum);
        return true;
    }

    return false;
}

//==============================================================================
BrushAddon::BrushAddon (Layer* host, bool shouldStartFilled)
    : AddonCallback (host), startFilled (shouldStartFilled)
{
}

// After releaseUI both pointers are null and the loop does nothing.
BrushAddon::~BrushAddon()
{
    // The layer deletes its add-ons before its tools: the tools must not call back here.
    for (auto* tool : { brushOnTool.getComponent(), brushOffTool.getComponent() })
        if (tool != nullptr)
            tool->callback = nullptr;
}

void BrushAddon::brushToolChanged()
{
    if (hostLayer != nullptr)
        hostLayer->markChanged (true);
}

// The layer owns the new tool; the caller gets a plain pointer to it, and the options row's size
// slider through sizeSlider. The layer, not the add-on, is registered as listener of the row's
// controls.
SxBrushTool* BrushAddon::createTool (Layer& layer, bool erasing, SxSlider*& sizeSlider)
{
    const auto normal = getKitImage (erasing ? "icon_Mtab_eraser" : "icon_Mtab_brush-on");
    const auto down = getKitImage (erasing ? "icon_Mtab_eraser_active" : "icon_Mtab_brush-on_active");
    auto owned = std::make_unique<SxBrushTool> (erasing ? "brushOffTool" : "brushOnTool", normal, normal, down, erasing);
    // Taken before the move below, which leaves owned empty.
    auto* tool = owned.get();
    layer.addTool (std::move (owned), true);

    setUpBrushTool (*tool, erasing, 0.2f);
    tool->callback = this;
    sizeSlider = buildBrushOptionsRow (*tool->toolUIComponent, erasing ? "2" : "1", brushSize, "Changes the diameter of the brush.", layer);
    return tool;
}

void BrushAddon::createTools (Layer* layer)
{
    if (layer == nullptr)
        return;

    SxSlider* onSlider = nullptr;
    SxSlider* offSlider = nullptr;
    brushOnTool = createTool (*layer, false, onSlider);
    brushOffTool = createTool (*layer, true, offSlider);
    brushOnSizeSlider = onSlider;
    brushOffSizeSlider = offSlider;
    // createTool gives the sliders their size but not the tools, so this call brings the brushes
    // to the shared size.
    applyBrushSize();
}

void BrushAddon::applyBrushSize()
{
    applySharedBrushSize (brushSize, { brushOnTool, brushOffTool }, { brushOnSizeSlider, brushOffSizeSlider });
}

// Both rows act on the same mask, so the "1" and "2" buttons are equivalent. Components with other
// names are ignored.
void BrushAddon::controlChanged (juce::Component* component)
{
    if (component == nullptr)
        return;

    // brushSize already holds the new value here; applyBrushSize copies it to both tools and to
    // the other row's slider.
    if (takeSliderBrushSize (component, brushSize, { brushOnSizeSlider, brushOffSizeSlider }))
        return applyBrushSize();

    const auto name = component->getName();

    if (name == "fillButton1" || name == "fillButton2")
        editMask (MaskEdit::fill);
    else if (name == "clearButton1" || name == "clearButton2")
        editMask (MaskEdit::clear);
    else if (name == "invertButton1" || name == "invertButton2")
        editMask (MaskEdit::invert);
}

// Without a mask nothing changes, and neither an undo state nor a notification follows.
void BrushAddon::editMask (MaskEdit edit)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    // A running render reads its own copy of the mask (prepareRenderSnapshot).
    auto* bytes = mask->pixels;
    // Both factors are widened before the product, so a large image cannot overflow int. The mask
    // is treated as width x height bytes without row padding.
    const auto count = (size_t) mask->width * (size_t) mask->height;

    // Inverting maps 255 to 0 and 64 to 191; a second invert restores every byte.
    if (edit == MaskEdit::invert)
        std::transform (bytes, bytes + count, bytes, [] (uint8_t b)
                        { return (uint8_t) (255 - b); });
    else
        std::fill (bytes, bytes + count, (uint8_t) (edit == MaskEdit::fill ? 255 : 0));

    if (hostLayer != nullptr)
    {
        // Runs once the bytes hold their new values, and before the host is told of the change.
        hostLayer->saveUndoState();
        hostLayer->notifyChanged (nullptr);
    }
}

// Every call replaces the mask, so earlier strokes do not carry over, even to an image of the same
// size. A null or empty image leaves no mask at all.
void BrushAddon::sourceImageChanged (SxImageRgbaBytes* image, bool)
{
    if (image == nullptr || image->isEmpty())
    {
        mask.reset();
        return;
    }

    mask = std::make_unique<SxImageAlphaByte> (image->width, image->height);
    std::fill (mask->pixels, mask->pixels + (size_t) mask->width * (size_t) mask->height, (uint8_t) (startFilled ? 255 : 0));

    refreshSelectedBrushCursor (brushOnTool, brushOffTool);
}

void BrushAddon::releaseUI()
{
    releaseBrushTools (hostLayer, { brushOnTool.getComponent(), brushOffTool.getComponent() });
    // Cleared so that later calls find no tools; keyPressed then declines every key because its
    // slider is null.
    brushOnTool = brushOffTool = nullptr;
    brushOnSizeSlider = brushOffSizeSlider = nullptr;
}

bool BrushAddon::keyPressed (const juce::KeyPress& key)
{
    // The range is read from the first row's slider; buildBrushOptionsRow gives both rows the same
    // one.
    if (brushOnSizeSlider == nullptr || ! stepBrushSize (key, brushSize, brushOnSizeSlider->slider->getRange()))
        return false;

    applyBrushSize();
    return true;
}

// Makes a deep copy, so strokes and edits can go on while a render reads it. A snapshot is
// returned even when there is no mask.
std::unique_ptr<AddonRenderSnapshot> BrushAddon::prepareRenderSnapshot()
{
    auto copy = std::make_unique<BrushMaskSnapshot>();

    if (mask != nullptr)
        copy->mask = mask->clone();

    return copy;
}

void BrushAddon::applyMask (const LayerRenderContext& ctx, SxImageRgbaBytes* image, SxImageRgbaBytes* source) const
{
    if (image == nullptr || image->isEmpty() || source == nullptr)
        return;

    auto area = ctx.area;
    // The limits are the last pixel's coordinates: an 800 x 600 image clips to 799 and 599.
    area.clipTo ({ 0.0f, 0.0f, (float) image->width - 1.0f, (float) image->height - 1.0f });

    // Done before the mask is looked at, so the area receives the composite image even when there
    // is no mask to apply.
    if (ctx.compositeImage != nullptr)
        image->copyRegionFrom (*ctx.compositeImage, area, { area.left, area.top, 1.0f, 0.0f, 0.0f, 0.0f });

    const SxImageAlphaByte* useMask = mask.get();

    // Once the context carries a snapshot, the live mask is not used, not even as a fallback when
    // this add-on has no entry in it.
    if (ctx.snapshot != nullptr)
    {
        auto* copy = dynamic_cast<BrushMaskSnapshot*> (ctx.snapshot->findAddonSnapshot (this));
        useMask = copy != nullptr ? copy->mask.get() : nullptr;
    }

    if (useMask == nullptr || useMask->isEmpty())
        return;

    // The mask keeps the working size: a full-size render reads a bilinear copy at its size.
    std::unique_ptr<SxImageAlphaByte> scaled;

    if (useMask->width != image->width || useMask->height != image->height)
    {
        // Resizes a clone, because the mask may be the live one or belong to the snapshot. scaled
        // is declared outside this block so that useMask stays valid until the compositing below.
        scaled = useMask->clone();
        scaled->resize (image->width, image->height, 1);
        useMask = scaled.get();
    }

    compositeOverMasked (*image, *source, *useMask, &area);
}

float storedSetting (const SxPropertySet& set, const char* key, double fallback, double lowest, double highest)
{
    const double value = set.containsKey (key) ? set.getDoubleValue (key, fallback) : fallback;
    // The finite test comes first because NaN would pass through jlimit unchanged. With limits 0
    // to 1 and a fallback of 0.2, a stored 3 gives 1 and a stored infinity gives 0.2.
    return (float) (std::isfinite (value) ? juce::jlimit (lowest, highest, value) : fallback);
}

// Gives the square around a dab, clipped to the image: in an 800 x 600 image, a radius of 30 at
// (10, 10) gives 0 to 40 both ways. With no host or no usable image the area is empty.
SxBounds brushDabRenderArea (const Layer* host, const SxStrokePoint& point, float radius)
{
    const SxImageRgbaBytes* image = host != nullptr ? host->getOutputImage() : nullptr;

    // Before the first render there is no output yet: the source image has its size.
    if ((image == nullptr || image->isEmpty()) && host != nullptr && host->getLayerCallback() != nullptr)
        image = host->getLayerCallback()->getSourceImage();

    if (image == nullptr || image->isEmpty())
        return SxBounds::empty();

    SxBounds area { point.x - radius, point.y - radius, point.x + radius, point.y + radius };
    area.clipTo ({ 0.0f, 0.0f, (float) image->width - 1.0f, (float) image->height - 1.0f });
    return area;
}

// Unlike applySharedBrushSize, this also calls viewChanged on each tool, selected or not, and
// touches no sliders.
void sizeBrushes (float size, std::initializer_list<SxBrushTool*> tools)
{
    for (auto* tool : tools)
    {
        if (tool != nullptr)
        {
            tool->setBrushSize (size);
            tool->viewChanged();
        }
    }
}

// The caller receives ownership and still has to add the tool to a layer; no options row or brush
// size is set here. Both callbacks are kept as plain pointers, so their owners must outlive the
// tool or clear them first, as the BrushAddon destructor does for its own tools.
std::unique_ptr<SxBrushLineTool> makeBrushLineTool (bool erasing, const char* normalName, const char* downName, float softness, SxBrushLineToolCallback* lineOwner, SxToolCallback* selectionOwner)
{
    const auto normal = getKitImage (normalName);
    auto tool = std::make_unique<SxBrushLineTool> (erasing ? "brushOffTool" : "brushOnTool", normal, normal, getKitImage (downName), erasing);
    setUpBrushTool (*tool, erasing, softness);
    tool->lineCallback = lineOwner;
    tool->ownerCallback = selectionOwner;
    return tool;
}
