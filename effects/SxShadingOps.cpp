#include "effects/SxShadingOps.h"

#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/base/SxParallel.h"
#include "core/image/SxPixelBuffer.h"
#include "core/base/SxUtilities.h"
#include "effects/SxMaterial.h"
#include "effects/SxShadingKernel.h"

#include <memory>
#include <vector>

//==============================================================================
SxStrokePoint getHeightMapRange (const SxHeightMap& map) noexcept
{
    SxStrokePoint range;
    range.x = 65535.0f;
    range.y = -65535.0f;

    if (map.data == nullptr)
        return range;

    const auto count = map.getNumValues();

    for (int64_t i = 0; i < count; ++i)
    {
        const float v = map.data[i];

        if (v < range.x)
            range.x = v;

        if (v > range.y)
            range.y = v;
    }

    return range;
}

void copyAlphaFrom (SxImageAlphaByte& mask, const SxImageRgbaBytes& image)
{
    const int w = image.isEmpty() ? 0 : image.width;
    const int h = image.isEmpty() ? 0 : image.height;
    auto* bytes = static_cast<uint8_t*> (allocateUninitialisedPixelBuffer (w, h, 1));

    for (int y = 0; y < h; ++y)
    {
        const uint32_t* src = image.getLinePointer (y);
        uint8_t* dst = bytes + (size_t) y * (size_t) w;

        for (int x = 0; x < w; ++x)
            dst[x] = (uint8_t) pixelAlpha (src[x]);
    }

    mask.replacePixels (bytes, w, h);
}

//==============================================================================
void applyHeightDisplacement (SxImageRgbaBytes& image, const SxHeightMap& map, const SxMaterial& material)
{
    if (image.isEmpty() || ! hasHeights (map))
        return;

    const auto copy = image.clone();
    const float amount = material.resolutionScale * material.heightDisplacement;
    const int w = image.width;
    const int h = image.height;

    parallelForRows (h, w, [&] (int rowBegin, int rowEnd)
    {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            uint32_t* row = image.getLinePointer (y);

            for (int x = 0; x < w; ++x)
            {
                float px = (float) x;
                float py = (float) y;
                displaceByHeight (px, py, map, amount);
                copy->sampleAt (row[x], clampIntoSize (px, w), clampIntoSize (py, h), 1);
            }
        }
    });
}

void displaceByHeightAround (float& x, float& y, float centreX, float centreY,
                             const SxHeightMap& map, float amount) noexcept
{
    if (! hasHeights (map))
        return;

    const float h = heightUnder (map, x, y);
    const float newX = x - (x - centreX) / ((float) map.width * 0.5f) * h * 2.75f * amount;
    const float newY = y - (y - centreY) / ((float) map.height * 0.5f) * h * 2.75f * amount;

    x = clampIntoSize (newX, map.width);
    y = clampIntoSize (newY, map.height);
}

void perspectiveDisplaceBand (const SxImageRgbaBytes& source, SxImageRgbaBytes& image, const SxHeightMap& map,
                              const SxMaterial& material, const SxStrokePoint& centre, const SxBounds& band) noexcept
{
    jassert (&source != &image);

    if (image.isEmpty() || source.isEmpty())
        return;

    const float amount = (float) juce::jmax (image.width, image.height) / 1024.0f * material.heightDisplacement;
    const SxPixelArea pixels = pixelAreaOf (band, image.width, image.height);

    for (int y = pixels.top; y <= pixels.bottom; ++y)
    {
        uint32_t* row = image.getLinePointer (y);

        for (int x = pixels.left; x <= pixels.right; ++x)
        {
            float px = (float) x;
            float py = (float) y;
            displaceByHeightAround (px, py, centre.x, centre.y, map, amount);
            source.sampleAt (row[x], clampIntoSize (px, image.width), clampIntoSize (py, image.height), 1);
        }
    }
}

juce::Array<juce::Range<int>> getPerspectiveBands (int height, int numCpus)
{
    juce::Array<juce::Range<int>> bands;
    // Range holds first and last row (inclusive) as start and end.
    auto add = [&bands, height] (int first, int last)
    {
        bands.add ({ juce::jmax (0, first), juce::jmin (height - 1, last) });
    };

    if (numCpus < 2)
    {
        add (0, height - 1);
    }
    else if (numCpus == 2)
    {
        const int h2 = height / 2;
        add (0, h2 - 1);
        add (h2, height - 1);
    }
    else
    {
        const int q = height / 4;
        add (0, q - 1);
        add (q, 2 * q - 2);
        add (2 * q - 1, 3 * q - 3);
        add (3 * q - 2, height - 1);
    }

    return bands;
}

void applyPerspectiveDisplacement (SxImageRgbaBytes& image, const SxHeightMap& map,
                                   const SxMaterial& material, const SxStrokePoint& centre)
{
    if (image.isEmpty() || ! hasHeights (map))
        return;

    const auto copy = image.clone();
    const auto bands = getPerspectiveBands (image.height, getNumCpusCached());

    auto boundsOf = [&image] (juce::Range<int> rows)
    {
        return SxBounds { 0.0f, (float) rows.getStart(), (float) (image.width - 1), (float) rows.getEnd() };
    };

    std::vector<std::unique_ptr<PerspectiveThread>> threads;

    for (int i = 0; i < bands.size() - 1; ++i)
    {
        if (bands[i].getEnd() < bands[i].getStart())
            continue;

        threads.push_back (std::make_unique<PerspectiveThread> (image, *copy, map, material, centre, boundsOf (bands[i])));

        // Without a thread the band is done here, so the picture is complete either way.
        if (! threads.back()->startThread())
        {
            threads.back()->run();
            threads.pop_back();
        }
    }

    perspectiveDisplaceBand (*copy, image, map, material, centre, boundsOf (bands.getLast()));

    for (auto& thread : threads)
        thread->waitForThreadToExit (-1);
}

//==============================================================================
PerspectiveThread::PerspectiveThread (SxImageRgbaBytes& destinationImage, const SxImageRgbaBytes& sourceImage,
                                      const SxHeightMap& map, const SxMaterial& surface,
                                      const SxStrokePoint& centrePoint, const SxBounds& rows)
    : juce::Thread ("PerspectiveThread"),
      destination (destinationImage),
      source (sourceImage),
      heightMap (map),
      material (surface),
      centre (centrePoint),
      band (rows)
{
}

void PerspectiveThread::run()
{
    perspectiveDisplaceBand (source, destination, heightMap, material, centre, band);
}
