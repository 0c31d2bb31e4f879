#pragma once

// What the decoration tests share: pictures for stickers and speech bubbles (drawn here, as
// an owner of the items would supply them), an owner of a list of items for the fun-stuff
// tool that draws them into the picture it shows, and pixel helpers.

#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "core/geometry/SxTransform.h"
#include "core/image/SxImageRgbaBytes.h"
#include "extras/decorations/SxBubbleItem.h"
#include "extras/decorations/SxFunStuffPlacementTool.h"
#include "widgets/base/SxAppAccess.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace decorationtest
{
/** A speech bubble: a white rounded body with a black outline and a tail at the bottom
    left. The body (where the text goes) is the top 78 % of the picture, inset by 4 %. */
inline juce::Image drawSpeechBubble (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const float w = (float) width, h = (float) height;
    const float line = juce::jmax (2.0f, w * 0.012f);
    const auto body = juce::Rectangle<float> (w * 0.02f, h * 0.02f, w * 0.96f, h * 0.74f);
    juce::Path shape;
    shape.addRoundedRectangle (body, juce::jmin (body.getWidth(), body.getHeight()) * 0.32f);
    juce::Path tail;
    tail.startNewSubPath (w * 0.2f, body.getBottom() - body.getHeight() * 0.2f);
    tail.lineTo (w * 0.12f, h * 0.97f);
    tail.lineTo (w * 0.4f, body.getBottom() - body.getHeight() * 0.2f);
    tail.closeSubPath();

    for (const auto* part : { &shape, &tail })
        juce::DropShadow (juce::Colours::black.withAlpha (0.3f), (int) (line * 3.0f), { 0, (int) line }).drawForPath (g, *part);

    // One outline round body and tail: both stroked twice as wide, then filled over, so
    // only the outer half of the line shows (none across the tail's root).
    g.setColour (juce::Colour (30, 30, 30));

    for (const auto* part : { &shape, &tail })
        g.strokePath (*part, juce::PathStrokeType (line * 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colours::white);
    g.fillPath (shape);
    g.fillPath (tail);
    return image;
}

/** The text box of a speech bubble of drawSpeechBubble in picture pixels (inclusive). */
inline SxBounds speechBubbleTextBounds (int width, int height)
{
    const float w = (float) width, h = (float) height;
    return { w * 0.08f, h * 0.08f, w * 0.92f - 1.0f, h * 0.70f - 1.0f };
}

/** A sticker: a golden star with a dark rim on a transparent ground. */
inline juce::Image drawStarSticker (int size, juce::Colour fill = juce::Colour (250, 200, 40))
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const float s = (float) size;
    juce::Path star;
    star.addStar ({ s * 0.5f, s * 0.53f }, 5, s * 0.2f, s * 0.46f, 0.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.4f), (int) (s * 0.04f), { 0, (int) (s * 0.02f) }).drawForPath (g, star);
    g.setGradientFill (juce::ColourGradient (fill.brighter (0.4f), s * 0.3f, s * 0.1f, fill.darker (0.3f), s * 0.7f, s * 0.9f, false));
    g.fillPath (star);
    g.setColour (fill.darker (0.8f));
    g.strokePath (star, juce::PathStrokeType (juce::jmax (1.5f, s * 0.025f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

/** A sticker: a red heart with a highlight. */
inline juce::Image drawHeartSticker (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const float s = (float) size;
    juce::Path heart;
    heart.startNewSubPath (s * 0.5f, s * 0.9f);
    heart.cubicTo (s * 0.05f, s * 0.58f, s * 0.02f, s * 0.18f, s * 0.28f, s * 0.12f);
    heart.cubicTo (s * 0.4f, s * 0.1f, s * 0.48f, s * 0.18f, s * 0.5f, s * 0.28f);
    heart.cubicTo (s * 0.52f, s * 0.18f, s * 0.6f, s * 0.1f, s * 0.72f, s * 0.12f);
    heart.cubicTo (s * 0.98f, s * 0.18f, s * 0.95f, s * 0.58f, s * 0.5f, s * 0.9f);
    heart.closeSubPath();
    juce::DropShadow (juce::Colours::black.withAlpha (0.4f), (int) (s * 0.04f), { 0, (int) (s * 0.02f) }).drawForPath (g, heart);
    g.setGradientFill (juce::ColourGradient (juce::Colour (245, 90, 110), s * 0.3f, s * 0.1f, juce::Colour (180, 20, 50), s * 0.6f, s * 0.9f, false));
    g.fillPath (heart);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillEllipse (s * 0.22f, s * 0.2f, s * 0.14f, s * 0.09f);
    g.setColour (juce::Colour (110, 10, 30));
    g.strokePath (heart, juce::PathStrokeType (juce::jmax (1.5f, s * 0.025f)));
    return image;
}

/** A photo-like picture: sky, hills and a sun, drawn from gradients. */
inline juce::Image drawLandscape (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const float w = (float) width, h = (float) height;
    g.setGradientFill (juce::ColourGradient (juce::Colour (110, 170, 225), 0.0f, 0.0f, juce::Colour (200, 225, 240), 0.0f, h * 0.6f, false));
    g.fillAll();
    g.setColour (juce::Colour (255, 230, 150));
    g.fillEllipse (w * 0.72f, h * 0.12f, w * 0.12f, w * 0.12f);
    juce::Path far, near;
    far.startNewSubPath (0.0f, h * 0.62f);
    far.quadraticTo (w * 0.3f, h * 0.38f, w * 0.6f, h * 0.58f);
    far.quadraticTo (w * 0.82f, h * 0.46f, w, h * 0.55f);
    far.lineTo (w, h);
    far.lineTo (0.0f, h);
    far.closeSubPath();
    g.setColour (juce::Colour (90, 140, 90));
    g.fillPath (far);
    near.startNewSubPath (0.0f, h * 0.8f);
    near.quadraticTo (w * 0.45f, h * 0.6f, w, h * 0.82f);
    near.lineTo (w, h);
    near.lineTo (0.0f, h);
    near.closeSubPath();
    g.setGradientFill (juce::ColourGradient (juce::Colour (70, 120, 60), 0.0f, h * 0.7f, juce::Colour (40, 80, 40), 0.0f, h, false));
    g.fillPath (near);
    return image;
}

/** A picture as an item's own copy. */
inline std::unique_ptr<SxImageRgbaBytes> pictureOf (const juce::Image& image)
{
    return std::make_unique<SxImageRgbaBytes> (image);
}

/** A picture of one packed colour (bytes A, R, G, B). */
inline std::unique_ptr<SxImageRgbaBytes> solidPicture (int width, int height, uint32_t packedArgbBytes)
{
    auto picture = std::make_unique<SxImageRgbaBytes> (width, height);
    picture->fill (packedArgbBytes);
    return picture;
}

/** The packed pixel of bytes A, R, G, B in memory order. */
inline uint32_t argbBytes (uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    const uint8_t bytes[4] = { a, r, g, b };
    uint32_t p;
    std::memcpy (&p, bytes, 4);
    return p;
}

/** A sticker that counts the still clicks the tools pass on. */
struct CountingSticker : SxFunItem
{
    void clicked (const juce::MouseEvent&) override { ++clicks; }
    std::unique_ptr<SxFunItem> createInstance() const override { return std::make_unique<CountingSticker>(); }
    int clicks = 0;
};

/** An item of that class at a centre and size (picture pixels) showing the picture, with
    its editor built, as an owner makes it. */
template <typename Item>
std::unique_ptr<Item> makeDecoration (float cx, float cy, float w, float h, const juce::Image& picture)
{
    auto item = std::make_unique<Item>();
    item->center = { cx, cy, 1.0f };
    item->size = { w, h, 1.0f };
    item->setImage (pictureOf (picture));
    item->buildEditor();
    return item;
}

//==============================================================================
/** The owner of a list of decorations on the picture view: it hands them to the fun-stuff
    tool, records what the tool reports, removes closed items, and draws the items into
    the picture it shows (a copy of the photo with every item painted through its corners). */
class ItemOwner : public SxFunStuffPlacementToolCallback
{
public:
    ~ItemOwner() { clear(); }

    void placementChanged (SxFunStuffPlacementTool*, SxPlacement* item, const SxPlacement& previous, const SxBounds& area, bool finished) override
    {
        changes.push_back ({ item, SxPlacement (*item), previous, area, finished });
        redraw();
    }

    std::vector<SxPlacement*>& getItems (SxFunStuffPlacementTool*) override { return items; }

    void removeItem (SxPlacement* item) override
    {
        removed.push_back (item);
        items.erase (std::remove (items.begin(), items.end(), item), items.end());
        delete item;
        redraw();
    }

    void itemSelected (SxFunStuffPlacementTool*, SxPlacement* item) override { selections.push_back (item); }
    void resetItem (SxPlacement* item) override { resets.push_back (item); }
    bool rendersWhileDragging() override { return renders; }
    void paintOverlay (SxFunStuffPlacementTool*, juce::Graphics&, SxAppDocumentAccess*) override { ++overlayPaints; }

    /** Adds an item (owned from now on) and returns it. */
    template <typename Item>
    Item& add (std::unique_ptr<Item> item)
    {
        auto* raw = item.release();
        raw->updateCorners();
        items.push_back (raw);
        redraw();
        return *raw;
    }

    void clear()
    {
        for (auto* item : items)
            delete item;

        items.clear();
    }

    /** The photo with the items drawn in, shown by the view when one is given. */
    void redraw()
    {
        if (photo == nullptr || shown == nullptr)
            return;

        shown->copyPixelsFrom (*photo);

        for (auto* item : items)
            if (auto* fun = dynamic_cast<SxFunItem*> (item))
                if (auto* picture = fun->getDisplayImage())
                    fun->paintImage (*shown, *picture, nullptr, true, true, 1.0f);

        // The view shows a copy of the picture: the copy is refreshed.
        if (view != nullptr)
            view->repaintImageRegion ({ 0.0f, 0.0f, (float) shown->width - 1.0f, (float) shown->height - 1.0f });
    }

    struct Change
    {
        SxPlacement* item;
        SxPlacement now, previous;
        SxBounds area;
        bool finished;
    };

    std::vector<SxPlacement*> items;
    std::vector<Change> changes;
    std::vector<SxPlacement*> selections, removed, resets;
    bool renders = false;
    int overlayPaints = 0;

    const SxImageRgbaBytes* photo = nullptr; // the picture under the items
    SxImageRgbaBytes* shown = nullptr; // what the view shows
    GenericAppDocument* view = nullptr;

    int finishedChanges() const
    {
        return (int) std::count_if (changes.begin(), changes.end(), [] (const Change& c)
                                    { return c.finished; });
    }
};
//==============================================================================
/** A fun-stuff tool for an owner's items, the application's current tool while it lives;
    when it goes, the tool is no longer current and the owner's items are gone. */
struct FunToolOnView
{
    FunToolOnView (GenericAppComponent& appToUse, ItemOwner& ownerToUse)
        : app (appToUse), owner (ownerToUse)
    {
        tool.callback = &owner;
        app.setCurrentTool (&tool);
    }

    ~FunToolOnView()
    {
        app.setCurrentTool ((SxTool*) nullptr);
        owner.clear();
    }

    GenericAppComponent& app;
    ItemOwner& owner;
    SxFunStuffPlacementTool tool { "funStuffTool", juce::Image (juce::Image::ARGB, 48, 48, true), {}, {} };
};
} // namespace decorationtest
