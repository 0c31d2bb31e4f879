// Segmentation and superpixel entry points take caller numbers (sigma, k, sizes,
// counts, steps, bins, labels) and images of any size: every combination must finish
// in bounded time and memory, touch nothing outside the buffers and keep labels valid.
// Output sizes obey the image-size limit, held here to 2^20 pixels as the image-file
// targets hold it.

#include "core/image/SxImageSizeLimit.h"
#include "filters/segmentation/SxColourRegionSet.h"
#include "filters/segmentation/SxGraphSegmentation.h"
#include "filters/segmentation/SxPaletteQuantizer.h"
#include "filters/segmentation/SxPosterize.h"
#include "filters/segmentation/SxSeeds.h"
#include "filters/segmentation/SxSlic.h"
#include "filters/segmentation/SxSuperpixelPainting.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Takes typed values from the front of the input, one after another. Once the bytes run out, it
// hands back zeros instead of failing, so a short input still gives every argument a defined
// value.
struct Reader
{
    const uint8_t* data;
    size_t size, pos = 0;

    template <typename T>
    T next()
    {
        T v {};
        // The copy avoids an unaligned read, since a value may start at any offset.
        if (pos + sizeof (T) <= size)
            std::memcpy (&v, data + pos, sizeof (T));
        // The position advances even when nothing was copied. After one read falls short, later
        // reads of the same or a larger type yield zero too.
        pos += sizeof (T);
        return v;
    }
};

// Aborts in every build, whereas an assert disappears under NDEBUG.
void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The arguments below take 19 bytes (three single bytes, then four of four), so 24 guarantees
    // them in full plus one pixel from the input.
    if (size < 24 || size > 16384)
        return 0;

    setMaximumImagePixels ((juce::int64) 1 << 20);

    Reader in { data, size };
    const auto op = in.next<uint8_t>() % 8;
    // Either side may be 0, so empty images reach every operation; the largest is 47 by 47.
    const int w = in.next<uint8_t>() % 48;
    const int h = in.next<uint8_t>() % 48;
    // Raw bit patterns: NaN, infinities and negative values all occur.
    const auto f1 = in.next<float>();
    const auto f2 = in.next<float>();
    const auto i1 = in.next<int32_t>();
    const auto i2 = in.next<int32_t>();

    SxImageRgbaBytes image (w, h);
    // Pixels the input can't fill get a wrapping multiple of their index, which keeps the picture
    // varied. With 24 bytes, pixel 0 comes from the input and pixel 1 is 2654435761.
    for (int i = 0; i < w * h; ++i)
        image.pixels[i] = in.pos + 4 <= size ? in.next<uint32_t>() : (uint32_t) i * 2654435761u;

    switch (op)
    {
        case 0:
            posterizeImage (image, i1, (i2 & 1) != 0);
            break;

        case 1:
        {
            segmentImageMeanColours (image, f1, f2, (float) i1);
            segmentImagePaletteColours (image, f1, f2, (float) i2, { 0xff000000u, 0x00ff00ffu });
            if (auto forest = segmentImageForest (image, f2, f1, (float) i2))
                check (forest->getNumSets() >= 1 && forest->getNumSets() <= w * h);
            break;
        }

        case 2:
        {
            ColourRegionSet set;
            set.buildFromImage (image);
            for (int round = 0; round < 8 && ! set.getIdentifiers().empty(); ++round)
            {
                const auto& ids = set.getIdentifiers();
                // Going through uint32_t keeps a negative number from giving a bad index: -1 with
                // five identifiers becomes 4294967295 % 5 = 0. The list is fetched anew each round
                // because a merge may change it.
                const int a = ids[((size_t) (uint32_t) i1 + (size_t) round) % ids.size()];
                const auto& neighbours = set.getNeighbours (a);
                if (! neighbours.empty())
                    set.mergeRegions ({ a, neighbours[(size_t) (uint32_t) i2 % neighbours.size()] });
            }
            set.mergeUniformNeighbours (image);
            // The cast binds before the remainder, so sides are 0 to 39 whatever the sign: -1
            // gives 255 % 40 = 15.
            SxImageRgbaBytes output ((uint8_t) i1 % 40, (uint8_t) i2 % 40);
            ColourRegionSet painted (ColourRegionSet::outputFirst, output, image, image, { 0xffu, 0xff00ffffu, 0x80808080u }, true, (i1 & 1) != 0, i2);
            break;
        }

        case 3:
        {
            std::vector<uint32_t> words ((size_t) (w * h));
            std::vector<int32_t> labels (words.size());
            for (size_t i = 0; i < words.size(); ++i)
                words[i] = image.pixels[i] >> 8;
            SLIC slic;
            int count = 0;
            // The remainder keeps its sign, so zero and negative steps get through: -5000 becomes
            // -904.
            slic.segmentWithStep (words.data(), w, h, labels.data(), count, i1 % 4096);
            for (const int32_t l : labels)
                check (l >= 0 && l < count);
            // The same object and label buffer are used again, so leftovers of the first run must
            // not spoil the second. The requested count may far exceed the pixels.
            slic.segmentIntoCount (words.data(), w, h, labels.data(), count, i2 % 100000);
            for (const int32_t l : labels)
                check (l >= 0 && l < count);
            SLIC::drawContoursBlackAndWhite (words.data(), labels.data(), w, h);
            break;
        }

        case 4:
        {
            SEEDSRevisedMeanPixels seeds (image, i1 % 5000, i2 % 20, (int8_t) i2 % 4, f1, f2);
            if (seeds.prepareSegmentation())
            {
                // Zero passes are possible, so labels must already be valid after preparation.
                seeds.runPasses ((uint8_t) i1 % 5);
                for (const int32_t l : seeds.getLabels())
                    check (l >= 0 && l < seeds.getSuperpixelCount());
            }
            break;
        }

        case 5:
        {
            std::vector<int32_t> labels ((size_t) (w * h));
            // The shift acts on the signed value, so labels can be negative; a shift of 31 leaves
            // just 0 and -1. Masking with 31 keeps the shift within the type's width.
            for (size_t i = 0; i < labels.size(); ++i)
                labels[i] = (int32_t) (image.pixels[i] ^ (uint32_t) i1) >> (i2 & 31);
            const int distinctBefore = countLabels (labels.data(), h, w);
            relabelConsecutive (labels.data(), h, w);
            // Renumbering must neither join nor split labels, so the distinct count has to
            // survive.
            check (countLabels (labels.data(), h, w) == distinctBefore);
            paintLabelMeanColours (labels.data(), image);
            paintLabelRandomColours (labels.data(), image);
            const int colour[3] = { i1, i2, 7 };
            drawLabelContours (labels.data(), image, colour);
            break;
        }

        case 6:
        {
            const float outSize[2] = { f1, f2 };
            std::vector<uint32_t> palette;
            paintSuperpixelsWithPalette (image, outSize, palette, i1 % 3000, i2 % 300);
            paintSuperpixelsMeanColours (image, i1 % 3000, (uint8_t) i2 % 4, i2 % 20, i1 % 5, f1, f2);
            break;
        }

        default:
        {
            std::vector<uint32_t> palette;
            // The index image's size is chosen independently of the picture's, so the two usually
            // differ.
            SxImageAlphaByte indices ((uint8_t) i1 % 50, (uint8_t) i2 % 50);
            quantizeImageToPalette (palette, image, i1, (i2 & 1) != 0, &indices);
            check (palette.size() <= 256);
            remapImageToPalette (image, palette, (i1 & 1) != 0);
            break;
        }
    }
    return 0;
}
