// Hand tint, the whole-image Lab conversions, tone masks and the texture-size check.

#include "core/base/SxUtilities.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/segmentation/SxSeeds.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageColourFilters.h"
#include "gpu/filters/GPUImageComposite.h"
#include "gpu/operations/GPUCompositeOperations.h"
#include "gpu/operations/GPUOperationChain.h"
#include "gpu/renders/GPURenders.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace
{
/** Converts the image tile by tile through a fresh conversion filter per tile. */
template <typename Conversion>
bool convertWholeImage (SxImageRgbaBytes& image)
{
    // Large tiles without overlap: the conversion reads one pixel each.
    const GPUTilePlan plan { getNumCpusCached() < 2 ? 2000 : 4000, 0.0f };

    return runGpuOperation (image, plan, [] (const GPUTile&, GPUOperationStages& stages)
                            {
                                auto& filter = stages.add (std::make_unique<Conversion>());
                                filter.init();
                                // The one filter is both ends of the chain: it takes the tile in
                                // and gives the result out.
                                stages.first = &filter;
                                stages.last = &filter;
                                return filter.isReady();
                            });
}

/** The table value v, clamped to a byte before truncation (NaN: 0). */
uint8_t toneByte (float v) noexcept
{
    // The limit comes before the cast because converting a float beyond the byte's range is
    // undefined. The fraction is dropped, so 254.9 gives 254; NaN fails the comparison and gives
    // 0.
    return v > 0.0f ? (uint8_t) std::min (v, 255.0f) : (uint8_t) 0;
}

/** The segmentation's GPU Lab step: the CPU's bytes where the GPU cannot serve. */
void labBytesThroughGpu (const SxImageRgbaBytes& image, SxImageRgbaBytes& lab)
{
    // The GPU is tried only away from the message thread, or when no message manager exists. On
    // the message thread the CPU conversion below runs at once.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // The conversion works in place, so it gets a copy. If it fails, whatever it left in lab
        // is replaced from the untouched image below.
        lab.copyPixelsFrom (image);

        if (lab.convertRgbToLabGpu())
            return;
    }

    image.convertToLabBytes (lab);
}
} // namespace

bool SxImageRgbaBytes::convertRgbToLabGpu()
{
    return convertWholeImage<GPUImageRGBToLabColorConversion> (*this);
}

bool SxImageRgbaBytes::convertLabToRgbGpu()
{
    return convertWholeImage<GPUImageLabToRGBColorConversion> (*this);
}

bool handTintCompositeGpu (SxImageRgbaBytes& image, const SxImageRgbaBytes& source, int mode, float strength)
{
    GLFailureScope failures;

    // Only mode 0 has a program: another would draw nothing over the picture.
    if (mode != 0)
    {
        GLFailureScope::report ("hand tint refused mode " + juce::String (mode));
        return false;
    }

    return runGpuComposite (image, source, nullptr, strength, GPUCompositeKind::handTint, []
                            {
                                auto filter = std::make_unique<GPUImageHandTintComposite>();
                                filter->initWithMode (0);
                                return std::unique_ptr<GPUImageComposite> (std::move (filter));
                            });
}

bool makeLabToneTable (float amount, int type, std::array<uint8_t, 256>& table) noexcept
{
    // A refusal leaves the table as the caller passed it. Each type favours another range: 0 the
    // low values, 1 those around 128, 2 the high ones.
    if (! std::isfinite (amount) || type < 0 || type > 2)
        return false;

    // Past this every entry has reached its limit; the bound keeps the sums finite.
    amount = std::clamp (amount, -1.0e6f, 1.0e6f);

    for (int i = 0; i < 256; ++i)
    {
        const float v = (float) i;
        float entry = 0.0f;

        if (type == 0)
        {
            const float a = (amount * 0.35f + 0.1f) * 255.0f;

            // As v is never negative, passing this test means that a is above 0, so the division
            // is sound. At amount 0, a is 25.5: v = 0 gives 255, v = 10 gives 215, and from 26 on
            // the entries are 0.
            if (v < a)
                entry = (1.0f - (v / a) * (v / a)) * 255.0f;
        }
        else if (type == 1)
        {
            const float a = std::ceil ((amount * 0.5f + 0.1f) * 255.0f);
            const float d = std::abs (128.0f - v);

            // The centre is set directly because a can be 0 there, which would make 0 / 0. At
            // amount 0, a is 26, so 115 and 141, both 13 away, get a quarter of 255, stored as 63.
            // A negative a leaves the table at 0.
            if (! (a < d))
                entry = d == 0.0f ? 255.0f : (1.0f - d / a) * (1.0f - d / a) * 255.0f;
        }
        else
        {
            const float a = (1.0f - (amount * 0.25f + 0.1f)) * 255.0f;

            if (! (v < a))
            {
                // The top value is set directly, since a can reach 255 and make the divisor 0. At
                // amount 0, a is 229.5: v = 240 gives c = 0.588 and the entry 166, and v = 255
                // gives 255.
                const float c = v == 255.0f ? 0.0f : 1.0f - (v - a) / (255.0f - a);
                entry = (1.0f - c * c) * 255.0f;
            }
        }

        table[(size_t) i] = toneByte (entry);
    }

    return true;
}

bool labToneMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, float amount, int type)
{
    GLFailureScope failures;
    std::array<uint8_t, 256> table {};

    // The table is filled within this condition, so it is complete once the check has passed. The
    // sizes must agree because the loop below walks the mask by the image's width and height.
    if (! makeLabToneTable (amount, type, table) || mask.width != image.width || mask.height != image.height)
    {
        GLFailureScope::report ("tone mask refused type " + juce::String (type) + ", amount " + juce::String (amount) + " or a mask of another size");
        return false;
    }

    // This comes after the checks, so a wrong type or amount is refused for an empty image too.
    if (image.isEmpty())
        return true;

    const auto lab = image.clone();

    if (! lab->convertRgbToLabGpu())
        return false;

    for (int y = 0; y < image.height; ++y)
    {
        const auto* from = lab->getLinePointer (y);
        auto* to = mask.getLinePointer (y);

        // Bits 8 to 15 of the converted pixel pick the entry: 0xff804020 reads entry 0x40, which
        // is 64. The other bits play no part.
        for (int x = 0; x < image.width; ++x)
            to[x] = table[(from[x] >> 8) & 0xffu];
    }

    return true;
}

bool gpuSupportsTextureSize (int size)
{
    // The scope has to be open before the limit is asked for, and it lasts until the return.
    // Without a current context the answer is false.
    const GPUContextScope context;

    if (! context.isCurrent())
        return false;

    const int limit = gpuMaxTextureSize();
    return limit > 0 && limit >= size;
}

void installGpuLabStepForSegmentation()
{
    setSeedsLabStep (labBytesThroughGpu);
}
