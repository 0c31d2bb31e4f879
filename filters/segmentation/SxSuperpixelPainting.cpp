/*
 * Turns superpixel label maps into pictures: region borders, one random colour per label, or the
 * mean colour of each label's pixels. Label maps come from the caller or from a SEEDS run, whose
 * labels go to a callback while the segmenter is still alive. The painters first build a dense
 * index of the labels, so their per-label arrays stay small however large the label values are.
 * Negative labels mean no region and are painted black. Pixel words hold alpha in the low byte,
 * then red, green and blue upwards.
 */
#include "filters/segmentation/SxSuperpixelPainting.h"

#include "core/image/SxImageSizeLimit.h"
#include "filters/segmentation/SxPaletteQuantizer.h"
#include "filters/segmentation/SxSeeds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
/** Maps every label of 0 or more to a dense index 0 .. count - 1: by table when the
        largest label is below the pixel count, through a sorted list otherwise. The
        dense order is ascending label order. */
struct LabelIndex
{
    // Labels {5, 2, 2, -1, 0, 5} have largest 5 below n = 6, so the table is used and 0, 2, 5
    // become 0, 1, 2. A single label of a million in the same array would take the sorted route
    // instead of a million-entry table.
    LabelIndex (const int32_t* labels, size_t n)
    {
        int32_t largest = -1;
        for (size_t i = 0; i < n; ++i)
            largest = std::max (largest, labels[i]);

        // With no label of 0 or more, both containers stay empty and count is 0, so there is
        // nothing to look up.
        if (largest < 0)
            return;

        if ((size_t) largest < n)
        {
            table.assign ((size_t) largest + 1, -1);
            for (size_t i = 0; i < n; ++i)
                if (labels[i] >= 0)
                    table[(size_t) labels[i]] = 0;
            // -1 marks an absent label and 0 a present one. Each entry is visited once, so
            // overwriting the mark with its index, which is itself 0 for the first, cannot confuse
            // the scan.
            for (auto& t : table)
                if (t == 0)
                    t = count++;
        }
        else
        {
            for (size_t i = 0; i < n; ++i)
                if (labels[i] >= 0)
                    sorted.push_back (labels[i]);
            std::sort (sorted.begin(), sorted.end());
            sorted.erase (std::unique (sorted.begin(), sorted.end()), sorted.end());
            count = (int) sorted.size();
        }
    }

    /** The dense index of a label of 0 or more. */
    int operator() (int32_t label) const noexcept
    {
        // The table route leaves at least one entry, so an empty table means the sorted list is in
        // use. The label must be one the constructor saw: another would give -1, an insertion
        // position or a read past the table.
        if (! table.empty())
            return table[(size_t) label];
        return (int) (std::lower_bound (sorted.begin(), sorted.end(), label) - sorted.begin());
    }

    std::vector<int> table;
    std::vector<int32_t> sorted;
    int count = 0;
};

size_t pixelCount (int rows, int columns) noexcept
{
    // Widening before the multiplication keeps large images from overflowing int.
    return rows > 0 && columns > 0 ? (size_t) rows * (size_t) columns : 0;
}

uint32_t rgbOf (uint32_t r, uint32_t g, uint32_t b) noexcept { return r << 8 | g << 16 | b << 24; }

/** Runs SEEDS for the desired count and hands its labels to use (not called when the
        image has no superpixel). The labels are read in place: a 24-megapixel copy
        costs more than painting. */
template <typename Use>
void withSeedsLabels (const SxImageRgbaBytes& image, int superpixels, int passes, int bins, int radius, float margin, float weight, Use&& use)
{
    // The constructor takes bins and radius before margin and weight, and the segmenter dies on
    // return, so the callback must finish with the labels before it returns.
    SEEDSRevisedMeanPixels seeds (image, superpixels, bins, radius, margin, weight);
    if (! seeds.prepareLabels() || ! seeds.prepareHistograms())
        return;
    seeds.runPasses (passes);
    use (seeds.getLabels());
}
} // namespace

//==============================================================================
bool isBrighterColour (uint32_t a, uint32_t b) noexcept
{
    const auto brightness = [] (uint32_t p)
    {
        // The weights add up to 1, so white scores 1, pure green about 0.83, red 0.49 and blue
        // 0.26. The strict comparison makes equal colours compare false both ways, as sorting
        // requires.
        const double r = ((p >> 8) & 0xffu) / 255.0, g = ((p >> 16) & 0xffu) / 255.0, bl = (p >> 24) / 255.0;
        return std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * bl * bl);
    };
    return brightness (a) > brightness (b);
}

int countLabels (const int32_t* labels, int rows, int columns)
{
    const size_t n = pixelCount (rows, columns);
    if (labels == nullptr || n == 0)
        return 0;
    return LabelIndex (labels, n).count;
}

// Numbers labels in the order they first appear: {7, 3, 7, -1, 9} becomes {0, 1, 0, -1, 2}. The
// index keeps its own data, so overwriting labels during the scan does not disturb later lookups.
void relabelConsecutive (int32_t* labels, int rows, int columns)
{
    const size_t n = pixelCount (rows, columns);
    if (labels == nullptr || n == 0)
        return;

    const LabelIndex index (labels, n);
    std::vector<int32_t> number ((size_t) index.count, -1);
    int32_t next = 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (labels[i] < 0)
            continue;
        auto& assigned = number[(size_t) index (labels[i])];
        if (assigned < 0)
            assigned = next++;
        labels[i] = assigned;
    }
}

std::unique_ptr<SxImageRgbaBytes> drawLabelContours (const int32_t* labels, const SxImageRgbaBytes& image, const int colour[3])
{
    auto out = image.clone();
    if (labels == nullptr || image.isEmpty())
        return out;

    const int w = image.width, h = image.height;
    // The caller's colour is in blue, green, red order, and only the low 8 bits of each value
    // count.
    const uint32_t pixel = rgbOf ((uint32_t) colour[2] & 0xffu, (uint32_t) colour[1] & 0xffu, (uint32_t) colour[0] & 0xffu);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int32_t* l = labels + (size_t) y * (size_t) w + (size_t) x;
            // Both sides of a border qualify, so a row labelled 1 1 2 2 gets its two middle pixels
            // painted. The position tests come first to keep the neighbour reads inside the array.
            const bool boundary = (x > 0 && l[-1] != *l) || (x < w - 1 && l[1] != *l) || (y > 0 && l[-w] != *l)
                                  || (y < h - 1 && l[w] != *l);
            if (boundary)
                out->getLinePointer (y)[x] = pixel;
        }
    return out;
}

void paintLabelRandomColours (const int32_t* labels, SxImageRgbaBytes& image)
{
    const size_t n = pixelCount (image.height, image.width);
    if (labels == nullptr || n == 0 || image.pixels == nullptr)
        return;

    // Colours for the labels -1, 0, 1, ... in order, one rand() each for B, G and R.
    const LabelIndex index (labels, n);
    std::vector<uint32_t> colours ((size_t) index.count + 1);
    for (auto& c : colours)
    {
        // Separate declarators are evaluated left to right, which fixes the draw order. Slot 0
        // uses up three draws too, so removing it would shift the colours of all labels for a
        // given rand() state.
        const auto b = (uint32_t) (std::rand() % 256), g = (uint32_t) (std::rand() % 256), r = (uint32_t) (std::rand() % 256);
        c = rgbOf (r, g, b);
    }

    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t rgb = labels[i] >= 0 ? colours[(size_t) index (labels[i]) + 1] : 0u;
        image.pixels[i] = (image.pixels[i] & 0xffu) | rgb;
    }
}

void paintLabelMeanColours (const int32_t* labels, SxImageRgbaBytes& image)
{
    const size_t n = pixelCount (image.height, image.width);
    if (labels == nullptr || n == 0 || image.pixels == nullptr)
        return;

    const LabelIndex index (labels, n);
    // Four running values per label: red, green, blue and the pixel count.
    std::vector<uint64_t> sums ((size_t) index.count * 4, 0);
    for (size_t i = 0; i < n; ++i)
    {
        if (labels[i] < 0)
            continue;
        uint64_t* s = sums.data() + (size_t) index (labels[i]) * 4;
        const uint32_t p = image.pixels[i];
        s[0] += (p >> 8) & 0xffu;
        s[1] += (p >> 16) & 0xffu;
        s[2] += p >> 24;
        ++s[3];
    }

    std::vector<uint32_t> means ((size_t) index.count);
    for (size_t k = 0; k < means.size(); ++k)
    {
        const uint64_t* s = sums.data() + k * 4;
        // The count is never 0, because an index exists only for a label that occurs. Division
        // truncates: reds 10 and 11 average to 10.
        means[k] = rgbOf ((uint32_t) (s[0] / s[3]), (uint32_t) (s[1] / s[3]), (uint32_t) (s[2] / s[3]));
    }

    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t rgb = labels[i] >= 0 ? means[(size_t) index (labels[i])] : 0u;
        image.pixels[i] = (image.pixels[i] & 0xffu) | rgb;
    }
}

//==============================================================================
void paintSuperpixelsRandomColours (SxImageRgbaBytes& image, int superpixels, int passes, int binsPerChannel, int neighbourhoodRadius, float confidenceMargin, float spatialWeight)
{
    withSeedsLabels (image, superpixels, passes, binsPerChannel, neighbourhoodRadius, confidenceMargin, spatialWeight, [&] (const std::vector<int32_t>& found)
                     {
                         // Relabelling writes in place, so it needs a copy. It makes the colours
                         // go out in the order regions are met in the scan.
                         auto labels = found;
                         relabelConsecutive (labels.data(), image.height, image.width);
                         paintLabelRandomColours (labels.data(), image); });
}

void paintSuperpixelsMeanColours (SxImageRgbaBytes& image, int superpixels, int passes, int binsPerChannel, int neighbourhoodRadius, float confidenceMargin, float spatialWeight)
{
    // A mean does not depend on how labels are numbered, so no relabelling or copy is needed.
    withSeedsLabels (image, superpixels, passes, binsPerChannel, neighbourhoodRadius, confidenceMargin, spatialWeight, [&] (const std::vector<int32_t>& labels)
                     { paintLabelMeanColours (labels.data(), image); });
}

std::unique_ptr<SxImageRgbaBytes> paintSuperpixelsWithPalette (const SxImageRgbaBytes& input, const float size[2], std::vector<uint32_t>& palette, int superpixels, int colours)
{
    // The output size is the caller's: it obeys the image-size limit like a file's size.
    if (input.isEmpty() || size == nullptr || ! fitsMaximumImagePixels (std::floor ((double) size[0]), std::floor ((double) size[1])))
        return nullptr;

    auto copy = input.clone();

    // The alpha byte carries the palette position + 1, so at most 255 colours plus
    // white stay distinct.
    std::vector<uint32_t> entries;
    if (colours > 1)
    {
        // The palette comes from the input's own colours, before averaging. With colours at 1 or
        // below, the caller's palette is left as it was.
        computePalette (entries, input, std::min (colours, 255), false, 6);
        entries.push_back (0xffffffffu);
        std::stable_sort (entries.begin(), entries.end(), isBrighterColour);
        palette = entries;
    }

    withSeedsLabels (*copy, superpixels, 2, 5, 1, 0.1f, 0.25f, [&] (const std::vector<int32_t>& labels)
                     { paintLabelMeanColours (labels.data(), *copy); });

    if (colours > 1)
    {
        const size_t n = (size_t) copy->width * (size_t) copy->height;
        for (size_t i = 0; i < n; ++i)
        {
            const uint32_t p = copy->pixels[i];
            const int r = (int) ((p >> 8) & 0xffu), g = (int) ((p >> 16) & 0xffu), b = (int) (p >> 24);
            // Starts above the largest possible distance, 3 x 255 x 255 = 195075, so the first
            // entry always replaces it. On a tie the earlier, brighter entry stays.
            int best = 16581375;
            size_t bestIndex = 0;
            for (size_t e = 0; e < entries.size(); ++e)
            {
                const int dr = r - (int) ((entries[e] >> 8) & 0xffu), dg = g - (int) ((entries[e] >> 16) & 0xffu),
                          db = b - (int) (entries[e] >> 24);
                const int d = dr * dr + dg * dg + db * db;
                if (d < best)
                {
                    best = d;
                    bestIndex = e;
                }
            }
            // Index 0 is stored as 1 and index 254 as 255; index 255, possible only with 256
            // entries, wraps to 0.
            copy->pixels[i] = (entries[bestIndex] & 0xffffff00u) | (uint32_t) ((bestIndex + 1) % 256);
        }
    }

    // Resizing comes last and without blending, since mixed alpha bytes would point to unrelated
    // palette entries.
    copy->resize ((int) size[0], (int) size[1], sxQualityNearest);
    return copy;
}
