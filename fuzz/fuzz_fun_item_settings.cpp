// A saved sticker or speech bubble as it arrives with a layer or project: one selector byte,
// then the byte form of a property set, loaded with loadItemSettings onto a picture whose
// size the selector picks (none, the usual, a tiny one). Numbers, sizes, colours, indexes,
// the text and the picture name are all outside input: loading must never crash, must keep
// every value in its range, and whatever loads must draw its text, save and load again.

#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "extras/decorations/SxBubbleItem.h"
#include "extras/decorations/SxFunItem.h"
#include "resources/SxFunStuffCatalogue.h"
#include "widgets/base/SxAppAccess.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
/** The picture view the items measure their picture size by. */
class FuzzDocument : public SxAppDocumentAccess
{
public:
    juce::Component& getDocumentComponent() override { return component; }
    float getZoom() const override { return 1.0f; }
    void setMouseInterceptCallback (GenericAppDocumentMouseInterceptCallback*) override {}
    GenericAppDocumentMouseInterceptCallback* getMouseInterceptCallback() const override { return nullptr; }
    uint32_t getImagePixelAtViewPoint (float, float) const override { return 0; }
    juce::Point<float> viewToImagePosition (float x, float y) const override { return { x, y }; }
    std::vector<juce::MouseEvent> getActiveMouseEvents() const override { return {}; }
    SxStrokePoint imageToViewPoint (const SxStrokePoint& p) const noexcept override { return p; }
    SxStrokePoint viewToImagePoint (const SxStrokePoint& p) const noexcept override { return p; }
    juce::Point<int> getShownImageSize() const override { return size; }
    void scrollBy (int, int) override {}
    void setZoom (float, bool) override {}
    void fitInWindow (bool) override {}
    void animateZoomTo (float, juce::Point<float>, bool) override {}

    juce::Component component;
    juce::Point<int> size;
};

void checkRanges (const SxFunItem& item)
{
    if (! std::isfinite (item.center.x) || ! std::isfinite (item.center.y) || ! std::isfinite (item.size.x)
        || ! std::isfinite (item.size.y) || ! std::isfinite (item.orientation))
        __builtin_trap();

    if (auto* bubble = dynamic_cast<const SxBubbleItem*> (&item))
        if (bubble->alignmentMode < 0 || bubble->alignmentMode > 2 || bubble->text.length() > SxFunItem::maxSavedTextLength)
            __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The GUI library's message loop and the registered pictures, once. The library stays
    // up until the process ends: shut down from a static destructor at exit, it would reach
    // statics of its own that exit has already destroyed.
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    (void) gui;
    // One bubble made and dropped here: the one-time work of the first bubble (the
    // desktop, the look and feel, the font list) is then not charged to an input.
    static const bool registered = []
    {
        initFunStuffImageCatalogue();
        SxBubbleItem first;
        first.setImage (std::make_unique<SxImageRgbaBytes> (24, 16));
        first.renderText();
        return true;
    }();
    (void) registered;

    if (size < 1 || size > 65536)
        return 0;

    const uint8_t selector = data[0];
    juce::MemoryInputStream in (data + 1, size - 1, false);
    SxPropertySet set;
    set.readFromStream (in);

    FuzzDocument document;
    const juce::Point<int> sizes[] = { { 0, 0 }, { 1000, 500 }, { 3, 2 }, { 2000, 1000 } };
    document.size = sizes[(selector >> 1) & 3];

    std::unique_ptr<SxFunItem> item;

    if ((selector & 1) != 0)
        item = std::make_unique<SxBubbleItem>();
    else
        item = std::make_unique<SxFunItem>();

    item->document = &document;

    // A small picture of its own, so that a bubble draws its text (a registered name in the
    // input replaces it).
    item->setImage (std::make_unique<SxImageRgbaBytes> (24, 16));
    item->loadItemSettings (set);
    checkRanges (*item);

    if (auto* bubble = dynamic_cast<SxBubbleItem*> (item.get()))
    {
        if ((selector & 8) != 0)
            bubble->textBounds = { (float) (selector & 16), 2.0f, 20.0f, (float) (selector >> 4) };

        bubble->renderText();
    }

    // What loaded saves and loads again onto the same picture size.
    SxPropertySet saved;
    item->saveItemSettings (saved);
    auto again = item->createInstance();
    again->document = &document;
    again->loadItemSettings (saved);
    checkRanges (*again);
    return 0;
}
