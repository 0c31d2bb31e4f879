/*
 * Turns a list of ellipses, edited with a tool on the picture, into an 8-bit mask the size of the
 * composite image. Editing works on one list, and handOverToRender copies it under renderLock;
 * rendering takes its own copy under the same lock and paints without holding it. A change to the
 * list therefore reaches the mask only after a hand-over. For a full-size render, a rescaled list
 * stands in between the begin and end calls. Settings store the ellipses in a square of fixed
 * size, so they do not depend on the picture's pixels. The layer owns the tool, so it is looked up
 * before use.
 */
#include "masks/addons/EllipseAddon.h"

#include "core/base/SxParallel.h"
#include "core/base/SxRandom.h"
#include "core/geometry/SxRaster.h"
#include "core/geometry/SxVectorStorage.h"
#include "core/properties/SxPropertySet.h"
#include "core/resources/SxUiImageNames.h"
#include "effects/layers/SxLayer.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float storageSide = 1000.0f;
// Masks are painted with radii 1.2 times those being edited: a radius of 50 is painted as 60.
constexpr double renderEnlargement = 1.2;
const char* const keyNames[5] = { "ellipseXValue", "ellipseYValue", "ellipseRadiusXValue", "ellipseRadiusYValue", "mOrientation" };

// The first ellipse uses the bare names and later ones add their index: "ellipseXValue", then
// "ellipseXValue1", "ellipseXValue2". Saving and loading both build their keys here, so a change
// would make stored ellipses unreadable.
juce::String keyFor (int name, int index)
{
    return index == 0 ? juce::String (keyNames[name]) : juce::String (keyNames[name]) + juce::String (index);
}

SxStrokePoint sizeOf (const SxImageRgbaBytes* image) noexcept
{
    // A missing image counts as 0 by 0, which hasArea refuses, so callers need no null check of
    // their own.
    return image != nullptr ? SxStrokePoint { (float) image->width, (float) image->height, 1.0f } : SxStrokePoint { 0.0f, 0.0f, 1.0f };
}

bool hasArea (const SxStrokePoint& size) noexcept
{
    return size.x > 0.0f && size.y > 0.0f;
}

/** SxEllipse::weightAt at the pixel's elliptic distance, without the square root where the
    falloff is flat: on the rim and beyond, and inside the inner fraction. */
inline double weightOfPixel (const SxEllipse& e, int x, int y, bool invert) noexcept
{
    // In the unit frame the rim lies at distance 1. With inner 0.4, a pixel at (0.3, 0.2) has a
    // squared distance of 0.13, below 0.16, and gets 0, or 1 when inverted. Only the ring between
    // 0.16 and 1 needs the square root.
    const auto [ux, uy] = e.toUnitFrame (pointAt (x, y));
    const double squared = ux * ux + uy * uy;

    // The shortcuts hold only for an inner fraction from 0 to below 1; other values go straight to
    // weightAt.
    if (e.inner >= 0.0 && e.inner < 1.0)
    {
        if (squared >= 1.0)
            return invert ? 0.0 : 1.0;

        if (squared <= e.inner * e.inner)
            return invert ? 1.0 : 0.0;
    }

    return e.weightAt (std::sqrt (squared), invert);
}

juce::Label* makeLabel (const juce::String& name, const juce::String& text, juce::Rectangle<int> bounds)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setMinimumHorizontalScale (1.0f);
    label->setJustificationType (juce::Justification::centredLeft);
    // Clicks pass through the captions, which matters because their bounds overlap the buttons
    // beside them.
    label->setInterceptsMouseClicks (false, false);
    label->setBounds (bounds);
    return label;
}

juce::ImageButton* makeImageButton (const juce::String& name, const SxUiImageName& normal, const SxUiImageName& hover,
                                    const SxUiImageName& down, juce::Rectangle<int> bounds, const juce::String& tooltip)
{
    auto* button = new juce::ImageButton (name);
    const juce::Colour clear = juce::Colours::transparentBlack;
    // The first false keeps the button from resizing to its image, so the bounds set below decide
    // its size. The transparent colours add no tint, and the threshold of 0 makes the whole button
    // clickable, not just its opaque pixels.
    button->setImages (false, true, true, getKitImage (normal), 1.0f, clear, getKitImage (hover), 1.0f, clear, getKitImage (down), 1.0f, clear, 0.0f);
    button->setBounds (bounds);
    button->setTooltip (tooltip);
    return button;
}
} // namespace

//==============================================================================
EllipseAddon::EllipseAddon (Layer* host)
    : AddonCallback (host)
{
}

EllipseAddon::~EllipseAddon()
{
    // The tool stays with the layer: it must not call back into a deleted add-on.
    if (auto* tool = getTool())
        tool->callback = nullptr;
}

void EllipseAddon::ellipsesChanged()
{
    // The render copy is renewed first, so a render that follows from updateUI already sees the
    // new ellipses.
    handOverToRender();

    if (hostLayer != nullptr)
    {
        hostLayer->updateUI();
        hostLayer->saveUndoState();
    }
}

void EllipseAddon::deselectAll()
{
    for (auto& e : ellipses)
        e.flag = false;
}

bool EllipseAddon::toggleInvert()
{
    setInvert (! invert);
    return invert;
}

void EllipseAddon::setInvert (bool shouldInvert)
{
    invert = shouldInvert;
    handOverToRender();
}

SxStrokePoint EllipseAddon::getWorkingSize() const
{
    // The layer's own callback is preferred, with the application's as a fallback; with neither,
    // the size is 0 by 0.
    LayerCallback* host = hostLayer != nullptr ? hostLayer->getLayerCallback() : nullptr;

    if (host == nullptr)
        if (auto* services = getLayerAppServices())
            host = services->getAppLayerCallback();

    return sizeOf (host != nullptr ? host->getSourceImage() : nullptr);
}

// Makes a selected ellipse in the middle of the picture, with radii of a fifth of each side. The
// divisions are on whole numbers: 1023 by 600 gives centre (511, 300) and radii (204, 120).
SxEllipse EllipseAddon::makeDefaultEllipse()
{
    const auto size = getWorkingSize();
    const int w = (int) size.x, h = (int) size.y;

    SxEllipse e;
    e.center = { (float) (w / 2), (float) (h / 2), 1.0f };
    e.radii = { (float) (w / 5), (float) (h / 5), 1.0f };

    auto* app = getAppComponentAccess();
    // Outside host mode 7 the angle varies a little around 0: a random value of 0.75 gives 0.05.
    e.angle = app != nullptr && app->isHostMode (7) ? 0.0 : (double) (randomFloat() * 0.2f - 0.1f);
    e.inner = 0.4;
    e.flag = true;
    // The cached terms are recomputed after the last field is set; toUnitFrame would otherwise
    // work from old ones.
    e.updateCachedTerms();
    return e;
}

// The layer may have dropped the tool, leaving ellipseTool pointing at a deleted object. The
// address is therefore only compared with the layer's current tools, and returned only when one
// matches.
SxEllipseTool* EllipseAddon::getTool() const
{
    if (ellipseTool == nullptr || hostLayer == nullptr)
        return nullptr;

    for (const auto& tool : hostLayer->getTools())
        if (tool.get() == ellipseTool)
            return ellipseTool;

    return nullptr;
}

//==============================================================================
void EllipseAddon::controlChanged (juce::Component* component)
{
    if (component == nullptr)
        return;

    // Controls are told apart by the names given in buildRow and createTools. A name not handled
    // below, such as "applyButton", changes nothing here.
    const auto name = component->getName();
    auto* tool = getTool();

    if (name == "invertEllipseButton")
    {
        setInvert (! invert);
    }
    else if (name == "addEllipseTool")
    {
        if (tool == nullptr || (int) ellipses.size() >= tool->maxEllipses)
            return;

        // The new ellipse is made selected, so the others are deselected first and it alone is
        // affected by what the user does next.
        deselectAll();
        auto e = makeDefaultEllipse();
        tool->addEllipse (e);

        // The count is read after the tool has done its work, so the buttons follow what is really
        // in the list.
        if (addButton != nullptr)
            addButton->setEnabled ((int) ellipses.size() < tool->maxEllipses);

        if (removeButton != nullptr && ! ellipses.empty())
            removeButton->setEnabled (true);

        afterAddOrDelete();
    }
    else if (name == "removeEllipseTool")
    {
        if (tool == nullptr)
            return;

        tool->deleteSelectedEllipses (true);

        // A deletion can only make room, so this button is switched on but never off here, and the
        // remove button is switched off only when the list is empty.
        if (addButton != nullptr && (int) ellipses.size() < tool->maxEllipses)
            addButton->setEnabled (true);

        if (removeButton != nullptr && ellipses.empty())
            removeButton->setEnabled (false);

        afterAddOrDelete();
    }
}

// Brings the ellipses back into view after an add or a delete: the overlay is shown, the tool
// becomes current if it was not, and the document is repainted. Without an application callback
// the tool repaints instead.
void EllipseAddon::afterAddOrDelete()
{
    auto* tool = getTool();

    if (tool == nullptr)
        return;

    tool->overlayHidden = false;
    auto* services = getLayerAppServices();
    auto* app = services != nullptr ? services->getAppLayerCallback() : nullptr;

    if (app != nullptr && ! tool->isSelected())
    {
        app->setCurrentTool (nullptr);
        app->setCurrentTool (tool);
    }

    if (app != nullptr)
        app->repaintDocument();
    else
        tool->repaintDocument();
}

//==============================================================================
void EllipseAddon::createTools (Layer* host)
{
    // Without a layer there is nobody to own the tool, so nothing is built.
    if (! showsTool() || host == nullptr)
        return;

    // A tool from an earlier build that the layer still holds is taken back first.
    if (auto* old = getTool())
        if (auto taken = host->removeTool (old))
            if (auto* services = getLayerAppServices())
                services->forgetTool (taken.get());

    // The button pointers belong to the row of the earlier tool, so they are cleared together with
    // it before a new row is built.
    ellipseTool = nullptr;
    addButton = removeButton = nullptr;

    auto tool = std::make_unique<SxEllipseTool> ("ellipseTool", getKitImage (uiImageEllipseNewToolbar), getKitImage (uiImageEllipseNewToolbar),
                                                 getKitImage (uiImageEllipseNewToolbarActive));
    tool->setBounds (115, 0, 50, 27);
    tool->callback = this;
    tool->setTooltip ("Show or hide the detail tool ellipse. Move and resize the ellipse to an area where fine detail or focus is needed.");
    // The row is filled while the tool is still held here, and it sets addButton and removeButton
    // for the code at the end of this method.
    buildRow (*tool->toolUIComponent);
    ellipseTool = tool.get();
    // Ownership passes to the layer and the local pointer becomes null, so the lines below go
    // through ellipseTool.
    host->addTool (std::move (tool), true);

    // Ellipses may have been loaded before the tool was built, so both buttons start from the
    // present count.
    if (removeButton != nullptr)
        removeButton->setEnabled (! ellipses.empty());

    if (addButton != nullptr)
        addButton->setEnabled ((int) ellipses.size() < ellipseTool->maxEllipses);
}

void EllipseAddon::buildRow (SxComponent& row)
{
    row.addAndMakeVisible (makeLabel ("Add Detail", "Add Detail:", { 0, 2, 90, 23 }));

    addButton = makeImageButton ("addEllipseTool", uiImageToolEllipseadd, uiImageToolEllipseaddHover, uiImageToolEllipseaddActive, { 52, 0, 52, 27 },
                                 "Add a detail tool ellipse or several. Move and resize each ellipse to the area where fine detail or focus is needed.");
    row.addAndMakeVisible (addButton);

    row.addAndMakeVisible (makeLabel ("Delete Detail", "Delete Detail:", { 103, 2, 99, 23 }));

    removeButton = makeImageButton ("removeEllipseTool", uiImageToolEllipsedelete, uiImageToolEllipsedeleteHover, uiImageToolEllipsedeleteActive,
                                    { 167, 0, 50, 27 }, "Use this to delete the detail tool ellipse(s).");
    row.addAndMakeVisible (removeButton);

    auto* invertButton = new SxRoundRectangleButton ("invertEllipseButton", "Invert", "Invert the strokes in the image.", 3,
                                                     packedKitFromColour (juce::Colour (69, 69, 69)), packedKitFromColour (juce::Colour (79, 195, 212)),
                                                     packedKitFromColour (juce::Colour (129, 129, 129)), packedKitFromColour (juce::Colour (59, 59, 59)));
    row.addAndMakeVisible (invertButton);
    // The text gives left, top, right and bottom, so the button is 65 by 20 pixels at (220, 5).
    juce::RelativeRectangle ("220, 5, left + 65, top+20").applyToComponent (*invertButton);

    auto* applyButton = new SxRoundRectangleButton ("applyButton", "Apply",
                                                    "Apply your ellipse changes to the image. You can also see the changes by changing any other control in the adjust area.", 3,
                                                    packedKitFromColour (juce::Colour (79, 195, 212)), packedKitFromColour (juce::Colour (81, 196, 212)),
                                                    packedKitFromColour (juce::Colour (79, 195, 212)), packedKitFromColour (juce::Colour (61, 176, 192)));
    row.addAndMakeVisible (applyButton);
    applyButton->setBounds (412, 6, 75, 18);

    // The layer, not this add-on, listens to the buttons; controlChanged then expects to be given
    // the component that was clicked.
    if (hostLayer != nullptr)
        for (auto* button : { (juce::Button*) addButton, (juce::Button*) removeButton, (juce::Button*) invertButton, (juce::Button*) applyButton })
            button->addListener (hostLayer);
}

// Forgets the buttons without deleting them, as the row holds them. Other methods test both
// pointers for null and carry on without a user interface.
void EllipseAddon::releaseUI()
{
    addButton = nullptr;
    removeButton = nullptr;
}

void EllipseAddon::sourceImageChanged (SxImageRgbaBytes*, bool)
{
    if (removeButton != nullptr)
        removeButton->setEnabled (! ellipses.empty());
}

//==============================================================================
void EllipseAddon::rescaleAll (std::vector<SxEllipse>& list, const SxStrokePoint& newSize, const SxStrokePoint& oldSize) const
{
    // Without a picture on either side there is nothing to scale by.
    if (! hasArea (newSize) || ! hasArea (oldSize))
        return;

    for (auto& e : list)
    {
        rescaleEllipse (e, newSize, oldSize, sxFitStretch);
        // The cached terms still describe the old size until they are recomputed.
        e.updateCachedTerms();
    }
}

void EllipseAddon::saveToPropertySet (SxPropertySet& set, const LayerSaveOptions*)
{
    // Nothing is written for an empty list, and a set without "numberEllipses" loads as no
    // ellipses.
    if (ellipses.empty())
        return;

    const SxStrokePoint stored { storageSide, storageSide, 1.0f };
    // The mapping works on a copy, so saving leaves the ellipses being edited untouched. Without a
    // picture the values are written unscaled, just as loading without a picture keeps them
    // unscaled.
    auto mapped = ellipses;
    rescaleAll (mapped, stored, getWorkingSize());

    for (int i = 0; i < (int) mapped.size(); ++i)
    {
        const auto& e = mapped[(size_t) i];
        // The order must match keyNames, here and in loadFromPropertySet. The inner fraction and
        // the selection are not stored.
        const float values[5] = { e.center.x, e.center.y, e.radii.x, e.radii.y, (float) e.angle };

        for (int k = 0; k < 5; ++k)
            setPropertyFloat (set, keyFor (k, i), values[k]);

        if (i == 0)
            setPropertyInt (set, "numberEllipses", (int32_t) mapped.size());
    }
}

void EllipseAddon::loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions*)
{
    ellipses.clear();
    // The stored count is not taken at face value: it is limited using the number of keys present
    // and maxStoredEllipses, so a damaged number cannot cause a huge loop.
    const int n = limitStoredCount (readStoredInt (set, "numberEllipses", 0), countStoredKeys (set), maxStoredEllipses);
    const auto working = getWorkingSize();

    for (int i = 0; i < n; ++i)
    {
        float values[5];

        // A missing key reads as 0, which passes the check below; a missing radius is later raised
        // to 1.
        for (int k = 0; k < 5; ++k)
            values[k] = readStoredFloat (set, keyFor (k, i), 0.0f);

        // A damaged entry is dropped rather than drawn as a mask of nothing or everything:
        // a value that is not a number, or one far beyond any picture (it would overflow
        // when mapped to the working size).
        if (! allFinite (values, 5) || std::any_of (values, values + 5, [] (float v) { return std::abs (v) > maxStoredValue; }))
            continue;

        SxEllipse e;
        e.center = { values[0], values[1], 1.0f };
        e.radii = { values[2], values[3], 1.0f };
        e.angle = (double) values[4];
        // A loaded ellipse is unselected and its falloff begins at the centre, unlike a new one,
        // which stays flat up to 0.4 of its radius.
        e.inner = 0.0;
        e.flag = false;
        // With no picture the new and old sizes are equal, so the ellipse stays in the units of
        // the stored square.
        rescaleEllipse (e, hasArea (working) ? working : SxStrokePoint { storageSide, storageSide, 1.0f }, { storageSide, storageSide, 1.0f }, sxFitStretch);

        // A radius under one pixel would divide the mask by nearly nothing.
        e.radii.x = std::max (1.0f, std::isfinite (e.radii.x) ? e.radii.x : 1.0f);
        e.radii.y = std::max (1.0f, std::isfinite (e.radii.y) ? e.radii.y : 1.0f);
        // This comes after the radii have been limited, so that the cached terms match the final
        // values.
        e.updateCachedTerms();
        ellipses.push_back (e);
    }

    handOverToRender();
}

//==============================================================================
void EllipseAddon::handOverToRender()
{
    const std::lock_guard<std::mutex> lock (renderLock);
    renderEllipses = ellipses;
    renderInvert = invert;
    renderEnabled = enabled;
}

void EllipseAddon::beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage)
{
    const std::lock_guard<std::mutex> lock (renderLock);
    // The full-size list starts from the last hand-over, not from the list being edited. Later
    // edits do not alter it until the next begin call, whereas inversion and the enabled state are
    // still read live.
    fullSizeEllipses = renderEllipses;
    // If either image is missing the ellipses keep their working-size coordinates.
    rescaleAll (fullSizeEllipses, sizeOf (fullSizeImage), sizeOf (workingImage));
    fullSizeMode = true;
}

void EllipseAddon::endFullSizeRender (SxImageRgbaBytes*, SxImageRgbaBytes*)
{
    const std::lock_guard<std::mutex> lock (renderLock);
    fullSizeMode = false;
    fullSizeEllipses.clear();
}

// Returns enlarged copies, so the list passed in keeps the radii the user sees and can be enlarged
// again for the next render without growing.
std::vector<SxEllipse> EllipseAddon::enlargedCopies (const std::vector<SxEllipse>& list)
{
    auto copies = list;

    for (auto& e : copies)
    {
        e.radii.x = (float) ((double) e.radii.x * renderEnlargement);
        e.radii.y = (float) ((double) e.radii.y * renderEnlargement);
        // The trip through float rounds the fraction to single precision: 0.4 becomes about
        // 0.400000006.
        e.inner = (double) (float) e.inner;
        e.updateCachedTerms();
    }

    return copies;
}

// Paints the shapes into the target. One shape overwrites every pixel; several are combined with
// what is already there, so the target must then start at 0. An empty list leaves the target as it
// is.
void EllipseAddon::paintMask (const std::vector<SxEllipse>& shapes, SxImageAlphaByte& target, bool invertMask)
{
    if (shapes.empty() || target.isEmpty())
        return;

    const bool single = shapes.size() == 1;

    // The work is split by rows, and each row is written by one band alone, so the pixels need no
    // lock. The second argument gives the cost of a row as pixels times shapes.
    parallelForRows (target.height, (int64_t) target.width * (int64_t) shapes.size(), [&] (int rowBegin, int rowEnd)
    {
        // Each band dithers from its own thread's generator.
        auto& random = callingThreadRandom();

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            auto* row = target.getLinePointer (y);

            for (const auto& e : shapes)
            {
                for (int x = 0; x < target.width; ++x)
                {
                    const double weight = weightOfPixel (e, x, y, invertMask);
                    // The noise runs from -1.5 to 1.5 grey levels and breaks up visible steps in
                    // the falloff. A weight of 0.5 with a random value of 0.9 gives 127.5 + 1.2,
                    // cut to 128. At weights 0 and 1 the sum can leave the byte range, hence the
                    // limits on the next line.
                    const double dither = ((double) random.nextFloat() - 0.5) * 3.0;
                    const int s = juce::jlimit (0, 255, truncCoordinate (weight * 255.0 + dither));

                    // Several shapes are joined by filling part of what is left up to 255: 100
                    // combined with 128 gives 100 + 155 * 128 / 255 = 177. The result cannot pass
                    // 255, and a shape never darkens what an earlier one painted.
                    if (single)
                        row[x] = (uint8_t) s;
                    else
                        row[x] = (uint8_t) (row[x] + (255 - row[x]) * s / 255);
                }
            }
        }
    });
}

// Paints from the edited list directly and takes no lock, so it must not run while another thread
// changes the ellipses. For several ellipses the caller supplies a target filled with 0.
void EllipseAddon::renderInto (SxImageAlphaByte& target)
{
    paintMask (enlargedCopies (ellipses), target, invert);
}

void EllipseAddon::render (const LayerRenderContext& ctx)
{
    std::vector<SxEllipse> shapes;
    bool invertMask = false;

    {
        const std::lock_guard<std::mutex> lock (renderLock);

        // When switched off, the method leaves before touching the mask, which keeps its earlier
        // contents.
        if (! renderEnabled)
            return;

        // The copy is made under the lock so that painting can run without it, and an edit does
        // not have to wait for a large mask to finish.
        shapes = enlargedCopies (fullSizeMode ? fullSizeEllipses : renderEllipses);
        invertMask = renderInvert;
    }

    if (ctx.compositeImage == nullptr || ctx.compositeImage->width <= 0 || ctx.compositeImage->height <= 0)
    {
        // With no image to match, the old mask is dropped so that none of the wrong size remains.
        mask.reset();
        return;
    }

    // A mask of the same size is reused (a fresh 24 MP buffer costs its page faults): one
    // ellipse writes every byte, otherwise it starts at 0 as a new one would.
    const int w = ctx.compositeImage->width, h = ctx.compositeImage->height;

    if (mask == nullptr || mask->width != w || mask->height != h)
        mask = std::make_unique<SxImageAlphaByte> (w, h);
    else if (shapes.size() != 1)
        std::fill (mask->pixels, mask->pixels + (size_t) w * (size_t) h, (uint8_t) 0);

    // With no ellipses this paints nothing, and the mask stays at the 0 it was given above,
    // inverted or not.
    paintMask (shapes, *mask, invertMask);
}
