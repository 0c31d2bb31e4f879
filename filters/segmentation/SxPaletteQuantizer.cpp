#include "filters/segmentation/SxPaletteQuantizer.h"

#include "core/base/SxParallel.h"

#include <libimagequant.h>

#include <algorithm>
#include <memory>

namespace
{
// The library works in gamma-encoded sRGB and hands colours back the same way.
constexpr double imageGamma = 0.45455;
constexpr int defaultSpeed = 6;

struct LiqDeleter
{
    void operator() (liq_attr* p) const noexcept { liq_attr_destroy (p); }
    void operator() (liq_image* p) const noexcept { liq_image_destroy (p); }
    void operator() (liq_result* p) const noexcept { liq_result_destroy (p); }
};

template <typename T>
using LiqPtr = std::unique_ptr<T, LiqDeleter>;

inline liq_color toLiqColour (uint32_t p) noexcept
{
    return { (unsigned char) (p >> 8), (unsigned char) (p >> 16), (unsigned char) (p >> 24), (unsigned char) p };
}

inline uint32_t fromLiqColour (const liq_color& c) noexcept
{
    return 0xffu | ((uint32_t) c.r << 8) | ((uint32_t) c.g << 16) | ((uint32_t) c.b << 24);
}

/** Maximum colours, speed, no quality limit. Null when the library refuses. */
LiqPtr<liq_attr> makeAttributes (int colours, int speed)
{
    LiqPtr<liq_attr> attr (liq_attr_create());
    if (attr == nullptr)
        return nullptr;
    if (liq_set_max_colors (attr.get(), std::clamp (colours, 2, 256)) != LIQ_OK
        || liq_set_speed (attr.get(), std::clamp (speed, 1, 10)) != LIQ_OK
        || liq_set_quality (attr.get(), 0, 100) != LIQ_OK)
        return nullptr;
    return attr;
}

/** Hands the library R, G, B, A rows straight from our A, R, G, B pixels. The
        library may ask for rows from several threads at once; reading is all it does. */
void readRgbaRow (liq_color rowOut[], int row, int width, void* userInfo)
{
    const auto& image = *static_cast<const SxImageRgbaBytes*> (userInfo);
    const uint32_t* src = image.getLinePointer (row);
    for (int x = 0; x < width; ++x)
        rowOut[x] = toLiqColour (src[x]);
}

LiqPtr<liq_image> wrapImage (const liq_attr& attr, const SxImageRgbaBytes& image)
{
    return LiqPtr<liq_image> (liq_image_create_custom (&attr, readRgbaRow, const_cast<SxImageRgbaBytes*> (&image), image.width, image.height, imageGamma));
}

/** The image the palette is searched on: the whole image, or a 250 x 250 drawing
        of it when reduce is set. */
std::unique_ptr<SxImageRgbaBytes> makeWorkingCopy (const SxImageRgbaBytes& source, bool reduce, int quality)
{
    if (! reduce)
        return source.clone();

    auto copy = std::make_unique<SxImageRgbaBytes> (250, 250);
    copy->drawImage (source, { 0.0f, 0.0f, (float) (source.width - 1), (float) (source.height - 1) }, { 0.0f, 0.0f, 249.0f, 249.0f }, quality);
    return copy;
}

bool needsReduction (const SxImageRgbaBytes& image) noexcept { return image.width >= 500 || image.height >= 500; }

/** Quantises the working copy; null when the library fails. */
LiqPtr<liq_result> quantize (liq_attr& attr, const SxImageRgbaBytes& working)
{
    auto image = wrapImage (attr, working);
    if (image == nullptr)
        return nullptr;
    liq_result* result = nullptr;
    if (liq_image_quantize (image.get(), &attr, &result) != LIQ_OK)
        return nullptr;
    return LiqPtr<liq_result> (result);
}

std::vector<uint32_t> paletteOf (liq_result& result)
{
    std::vector<uint32_t> colours;
    if (const liq_palette* p = liq_get_palette (&result))
        for (unsigned i = 0; i < std::min (p->count, 256u); ++i)
            colours.push_back (fromLiqColour (p->entries[i]));
    return colours;
}

/** Remaps the whole image into indices (one byte per pixel) and reads the palette
        the library settled on. False when any step fails. */
bool remapIndices (liq_attr& attr, liq_result& result, const SxImageRgbaBytes& image, bool dither, std::vector<uint8_t>& indices, std::vector<uint32_t>& colours)
{
    if (liq_set_dithering_level (&result, dither ? 1.0f : 0.0f) != LIQ_OK
        || liq_set_output_gamma (&result, imageGamma) != LIQ_OK)
        return false;

    auto whole = wrapImage (attr, image);
    if (whole == nullptr)
        return false;

    indices.assign ((size_t) image.width * (size_t) image.height, 0);
    std::vector<unsigned char*> rows ((size_t) image.height);
    for (int y = 0; y < image.height; ++y)
        rows[(size_t) y] = indices.data() + (size_t) y * (size_t) image.width;

    if (liq_write_remapped_image_rows (&result, whole.get(), rows.data()) != LIQ_OK)
        return false;

    colours = paletteOf (result);
    return ! colours.empty();
}

/** Pixels take R, G, B of their entry (alpha kept); the index map gets the overlap. */
void applyIndices (SxImageRgbaBytes& image, const std::vector<uint8_t>& indices, const std::vector<uint32_t>& colours, SxImageAlphaByte* indexMap)
{
    std::array<uint32_t, 256> rgb {};
    for (size_t i = 0; i < colours.size(); ++i)
        rgb[i] = colours[i] & 0xffffff00u;

    parallelForRows (image.height, image.width, [&] (int y0, int y1)
                     {
            for (int y = y0; y < y1; ++y)
            {
                uint32_t* row = image.getLinePointer (y);
                const uint8_t* idx = indices.data() + (size_t) y * (size_t) image.width;
                for (int x = 0; x < image.width; ++x)
                    row[x] = (row[x] & 0xffu) | rgb[idx[x]];

                if (indexMap != nullptr && ! indexMap->isEmpty() && y < indexMap->height)
                    std::copy_n (idx, std::min (image.width, indexMap->width), indexMap->getLinePointer (y));
            } });
}

/** Searches on the working copy, remaps image, fills palette; on failure nothing changes. */
bool quantizeAndRemap (std::vector<uint32_t>& palette, SxImageRgbaBytes& image, int colours, bool dither, const SxImageRgbaBytes& working, SxImageAlphaByte* indexMap)
{
    auto attr = makeAttributes (colours, defaultSpeed);
    if (attr == nullptr)
        return false;
    auto result = quantize (*attr, working);
    if (result == nullptr)
        return false;

    std::vector<uint8_t> indices;
    std::vector<uint32_t> found;
    if (! remapIndices (*attr, *result, image, dither, indices, found))
        return false;

    applyIndices (image, indices, found, indexMap);
    palette = std::move (found);
    return true;
}
} // namespace

std::vector<uint32_t>& quantizeImageToPalette (std::vector<uint32_t>& palette, SxImageRgbaBytes& image, int colours, bool dither, SxImageAlphaByte* indexMap)
{
    palette.clear();
    if (image.isEmpty())
        return palette;

    const auto working = makeWorkingCopy (image, needsReduction (image), sxQualityBilinear);
    quantizeAndRemap (palette, image, colours, dither, *working, indexMap);
    return palette;
}

bool quantizeImageWithPaletteFrom (std::vector<uint32_t>& palette, SxImageRgbaBytes& image, int colours, bool dither, const SxImageRgbaBytes& paletteSource)
{
    palette.clear();
    if (image.isEmpty() || paletteSource.isEmpty())
        return false;

    // The size test is made on the image to remap, the copy on the palette source.
    const auto working = makeWorkingCopy (paletteSource, needsReduction (image), sxQualityBilinear);
    return quantizeAndRemap (palette, image, colours, dither, *working, nullptr);
}

bool quantizeAlphaImage (SxImageAlphaByte& image, int colours, bool dither)
{
    if (image.isEmpty())
        return false;

    SxImageRgbaBytes grey (image.width, image.height);
    grey.copyFromAlphaByte (image);

    std::vector<uint32_t> palette;
    quantizeImageToPalette (palette, grey, colours, dither, nullptr);
    if (palette.empty())
        return false;

    for (int y = 0; y < image.height; ++y)
    {
        const uint32_t* src = grey.getLinePointer (y);
        uint8_t* dst = image.getLinePointer (y);
        for (int x = 0; x < image.width; ++x)
        {
            const uint32_t p = src[x];
            dst[x] = (uint8_t) ((((p >> 8) & 0xffu) + ((p >> 16) & 0xffu) + (p >> 24)) / 3);
        }
    }
    return true;
}

bool computePalette (std::vector<uint32_t>& palette, const SxImageRgbaBytes& image, int colours, bool sortByBrightness, int speed)
{
    palette.clear();
    if (image.isEmpty())
        return false;

    const auto working = makeWorkingCopy (image, needsReduction (image), sxQualityNearest);
    auto attr = makeAttributes (colours, speed);
    if (attr == nullptr)
        return false;
    auto result = quantize (*attr, *working);
    if (result == nullptr)
        return false;

    palette = paletteOf (*result);

    if (sortByBrightness)
    {
        const auto brightness = [] (uint32_t p)
        { return ((p >> 8) & 0xffu) + ((p >> 16) & 0xffu) + (p >> 24); };
        // Exchange sort: each later entry darker than the one now at i swaps with it.
        for (size_t i = 0; i < palette.size(); ++i)
            for (size_t j = i + 1; j < palette.size(); ++j)
                if (brightness (palette[j]) < brightness (palette[i]))
                    std::swap (palette[i], palette[j]);
    }
    return ! palette.empty();
}

bool remapImageToPalette (SxImageRgbaBytes& image, const std::vector<uint32_t>& palette, bool dither)
{
    if (image.isEmpty() || palette.empty())
        return false;

    const size_t count = std::min<size_t> (palette.size(), 256);
    auto attr = makeAttributes ((int) count, defaultSpeed);
    if (attr == nullptr)
        return false;

    // A one-row image of the palette colours, each also fixed: the library's palette
    // is then exactly the caller's.
    SxImageRgbaBytes colours ((int) count, 1);
    for (size_t i = 0; i < count; ++i)
        colours.pixels[i] = palette[i] | 0xffu;

    auto fixed = wrapImage (*attr, colours);
    if (fixed == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (liq_image_add_fixed_color (fixed.get(), toLiqColour (colours.pixels[i])) != LIQ_OK)
            return false;

    liq_result* raw = nullptr;
    if (liq_image_quantize (fixed.get(), attr.get(), &raw) != LIQ_OK)
        return false;
    LiqPtr<liq_result> result (raw);

    std::vector<uint8_t> indices;
    std::vector<uint32_t> found;
    if (! remapIndices (*attr, *result, image, dither, indices, found))
        return false;

    applyIndices (image, indices, found, nullptr);
    return true;
}
