#pragma once

// Items and a report log for the image-list display tests.

#include "core/image/SxImageRgbaBytes.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/imagelists/SxLabelImageLists.h"
#include "widgets/painted/SxPaintedComponents.h"

#include <deque>
#include <string>
#include <vector>

/** n embedded PNG items, each one flat colour, named "Item0", "Item1", ... */
struct EmbeddedItems
{
    explicit EmbeddedItems (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto colour = juce::Colour::fromHSV ((float) i / (float) n, 0.8f, 0.9f, 1.0f);
            juce::Image image (juce::Image::ARGB, 40, 40, false);
            image.clear (image.getBounds(), colour);
            juce::MemoryOutputStream out;
            juce::PNGImageFormat().writeImageToStream (image, out);
            blocks.push_back (&keep (out.getMemoryBlock()));
            colours.push_back (colour);
            names.push_back ("Item" + juce::String (i));
        }

        for (auto* b : blocks)
        {
            data.push_back (b->getData());
            sizes.push_back ((int) b->getSize());
        }
    }

    /** Embedded data lives as long as the program, as the real items do: the GUI library's
        memory image cache knows them by address, so an address must never be reused.
    */
    static const juce::MemoryBlock& keep (juce::MemoryBlock block)
    {
        static std::deque<juce::MemoryBlock> all;
        return all.emplace_back (std::move (block));
    }

    void fill (GenericImageList& list) const
    {
        list.itemCount = (int) blocks.size();
        list.itemImageData = data.data();
        list.itemImageSizes = sizes.data();
        list.itemNames = names;
    }

    std::vector<const juce::MemoryBlock*> blocks;
    std::vector<const void*> data;
    std::vector<int> sizes;
    std::vector<juce::Colour> colours;
    std::vector<juce::String> names;
};

/** The same items as the labelled rows take them: arrays of pointers, sizes and C names. */
struct RowItems
{
    explicit RowItems (int n)
        : items (n)
    {
        for (auto& name : items.names)
            utf8.push_back (name.toStdString());

        for (auto& name : utf8)
            names.push_back (name.c_str());
    }

    SxEmbeddedImageItems get() const { return { (int) names.size(), items.data.data(), names.data(), items.sizes.data() }; }

    EmbeddedItems items;
    std::vector<std::string> utf8;
    std::vector<const char*> names;
};

/** Records every index reported to it, when, and whether the pop-out had slid away by then. */
struct ReportLog : GenericImageListCallback
{
    void imageListItemSelected (GenericImageList* list, int index) override
    {
        reports.push_back (index);
        reportedAtMs.push_back (juce::Time::getMillisecondCounterHiRes());
        popOutGoneAtReport.push_back (list == nullptr || list->popOut == nullptr || list->popOut->getParentComponent() == nullptr);
    }

    std::vector<int> reports;
    std::vector<double> reportedAtMs;
    std::vector<bool> popOutGoneAtReport;
};

/** An image filled with one packed colour (alpha in the lowest byte). */
inline SxImageRgbaBytes solidImage (int width, int height, uint32_t argb)
{
    SxImageRgbaBytes image (width, height);
    image.fill (argb);
    return image;
}

/** The colour at the centre of an image. */
inline juce::Colour colourOfImage (const juce::Image& image)
{
    return image.isValid() ? image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2) : juce::Colour();
}
