#pragma once

#include "core/geometry/SxCompositing.h"
#include "core/geometry/SxGeometry.h"
#include "core/image/SxPixelOps.h"

#include <juce_core/juce_core.h>

#include <cstdint>

struct SxHeightMap;
class SxImageRgbaBytes;
class SxImageAlphaByte;
class SxMaterial;

//==============================================================================
// Pixel and image operations shared by the shading, the drop shadows, the sampling
// code and the artistic effects. Pixels and packed colours hold alpha in bits 0-7,
// then red, green, blue; straight alpha. lerpPixel lives with the pixel helpers of
// the image model, both forms of blendPixelOver with its compositing.
//
// Unless said otherwise each runs on the caller's thread and touches only its
// arguments, so any thread may call it on images no other thread writes.

/** Draws pixel t over a colour s whose alpha stands for its coverage, as a picture
    goes in front of its shadow: t's alpha 0 gives s, 255 gives t; otherwise
    w = div255 ((255 - ta) * sa), alpha ta + w and each colour channel
    (s * w + t * ta) / (ta + w) in integers (truncated).
*/
inline uint32_t drawOverShadow (uint32_t t, uint32_t s) noexcept
{
    const uint32_t ta = pixelAlpha (t);

    if (ta == 0)
        return s;

    if (ta == 255)
        return t;

    const uint32_t w = div255 ((255 - ta) * pixelAlpha (s));
    const uint32_t outA = ta + w;

    auto channel = [&] (int shift)
    {
        return (((s >> shift) & 0xffu) * w + ((t >> shift) & 0xffu) * ta) / outA << shift;
    };

    return outA | channel (8) | channel (16) | channel (24);
}

/** What one scan of a row of heights finds: the smallest and largest value (NaN never
    taken; +inf and -inf for an empty row or one of NaN only), whether a -0 was among the
    values (the order of a zero and a -0 is not kept) and whether a value was negative or
    NaN.
*/
struct SxHeightRowScan
{
    float lowest, highest;
    bool negativeZero, negativeOrNaN;
};

/** Scans count heights, eight at a time where the processor has AVX2. Any thread. */
SxHeightRowScan scanHeightRow (const float* row, int count) noexcept;

/** The smallest (x) and largest (y) value of the map, pressure 1; the search starts
    at 65535 and -65535, which an empty map returns. Rows are scanned on several
    threads. Any thread.
*/
SxStrokePoint getHeightMapRange (const SxHeightMap& map);

/** Gives the mask the image's size (a new zero-filled buffer) and copies every pixel's
    alpha into it. Throws std::bad_alloc when memory runs out (the mask is unchanged).
*/
void copyAlphaFrom (SxImageAlphaByte& mask, const SxImageRgbaBytes& image);

//==============================================================================
/** Resamples the image in place: every pixel is taken bilinearly from its position
    moved by displaceByHeight with amount resolutionScale * heightDisplacement of the
    material. Rows are split over threads; the result does not depend on their number.
    Nothing happens for an empty image or map. Caller's thread (helpers join before
    it returns).
*/
void applyHeightDisplacement (SxImageRgbaBytes& image, const SxHeightMap& map, const SxMaterial& material);

/** Moves (x, y) away from the centre (cx, cy) by the height under it:
    x -= (x - cx) / (width * 0.5) * h * 2.75 * amount, likewise y; then clamps into the
    map (below 0 gives 0, at or beyond the size gives size - 1). An empty map leaves
    the point alone.
*/
void displaceByHeightAround (float& x, float& y, float centreX, float centreY,
                             const SxHeightMap& map, float amount) noexcept;

/** The work of one row band of applyPerspectiveDisplacement: every pixel of the band
    (inclusive edges, clipped to the image) is sampled from source at its position
    moved around the centre. source must not be image.
*/
void perspectiveDisplaceBand (const SxImageRgbaBytes& source, SxImageRgbaBytes& image, const SxHeightMap& map,
                              const SxMaterial& material, const SxStrokePoint& centre, const SxBounds& band) noexcept;

/** Resamples the image in place around the centre by the material's
    heightDisplacement x max (width, height) / 1024: one band on the caller's thread
    with fewer than 2 CPUs, two with 2, four (three on PerspectiveThreads) with more.
    The result is the same for every CPU count. Caller's thread; waits for its helpers.
*/
void applyPerspectiveDisplacement (SxImageRgbaBytes& image, const SxHeightMap& map,
                                   const SxMaterial& material, const SxStrokePoint& centre);

/** The row bands applyPerspectiveDisplacement uses for a height and CPU count, first
    row and last row (inclusive) per band; the caller's band comes last.
*/
juce::Array<juce::Range<int>> getPerspectiveBands (int height, int numCpus);

/** One band of applyPerspectiveDisplacement on its own thread. Owns nothing; the
    objects must outlive the thread, and source must stay unchanged while it runs.
*/
class PerspectiveThread : public juce::Thread
{
public:
    PerspectiveThread (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, const SxHeightMap& map,
                       const SxMaterial& material, const SxStrokePoint& centre, const SxBounds& band);

    /** Waits for the band to end (a caller that unwinds early must not leave it running
        over what it reads). */
    ~PerspectiveThread() override { waitForThreadToExit (-1); }

    void run() override;

private:
    SxImageRgbaBytes& destination;
    const SxImageRgbaBytes& source;
    const SxHeightMap& heightMap;
    const SxMaterial& material;
    SxStrokePoint centre;
    SxBounds band;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerspectiveThread)
};

//==============================================================================
/** Lights the image's colours in place by the relief of a grey height image (drawn
    at the image's size by tileScaledAlpha unless it already has that size and scale
    is 1), from a light at angle and elevation in degrees. The mask (optional, of the
    image's size; another size is ignored) holds the effect back where it is high. offset shifts every channel (x 255); highlight
    adds a sharper sheen. Only the area (clipped to the image; the whole image when
    null) changes; alpha never does.
*/
void applyEmbossLighting (SxImageRgbaBytes& image, const SxImageAlphaByte& heightImage, const SxImageAlphaByte* mask,
                          float scale, float angle, float elevation, float depth, float offset, float highlight,
                          const SxBounds* area = nullptr);

/** The entry the artistic effects call: forwards to applyEmbossLighting. */
void applyEmbossLightingStub (SxImageRgbaBytes& image, const SxImageAlphaByte& heightImage, const SxImageAlphaByte* mask,
                              float scale, float angle, float elevation, float depth, float offset, float highlight,
                              const SxBounds* area = nullptr);

/** Writes the grey emboss of the height image into the mask (128 = flat), over the
    area clipped to the mask (the whole mask when null).
*/
void embossFrom (SxImageAlphaByte& mask, const SxImageAlphaByte& heightImage, float scale, float angle,
                 float elevation, float depth, const SxBounds* area = nullptr);

/** Bump lighting of the image by the height image (tiled at the scale) with integer
    light and normal vectors; azimuth and elevation in degrees, darkLevel the shade of
    faces turned away. An elevation whose light has no height (sin below 1 / 255.9)
    leaves the image unchanged.
*/
void applyBumpLighting (SxImageRgbaBytes& image, const SxImageAlphaByte& heightImage, float scale,
                        float azimuth, float elevation, float depth, float darkLevel);

//==============================================================================
/** Adds (grey - 127) x amount x 2 to red, green and blue, clamped, over the area
    (clipped to both images; the whole overlap when null).
*/
void addRelief (SxImageRgbaBytes& image, const SxImageAlphaByte& grey, float amount, const SxBounds* area = nullptr);

/** Draws the mask, blurred by two box passes of radius blur / 2, in the colour over the
    image, each mask byte at (x + offsetX, y + offsetY) (offsets truncated). Only the
    part of the mask that can reach the area (the whole image when null) is blurred.
    An inverted area draws nothing.
*/
void drawBlurredMaskOver (SxImageRgbaBytes& image, const SxImageAlphaByte& mask, uint32_t colour, float blur,
                          float offsetX, float offsetY, const SxBounds* area = nullptr);

/** Draws the image's own shape, blurred by two box passes of radius blur / 2 and moved
    by the (truncated) offset, in the colour behind the image's pixels.
*/
void dropShadowBehind (SxImageRgbaBytes& image, uint32_t colour, float blur, float offsetX, float offsetY);

/** Draws the mask, blurred by two box passes of radius blur / 2, in the colour over the
    image: the image pixel (x, y) takes the mask at (x + position - offset), truncated.
*/
void drawShadowMask (SxImageRgbaBytes& image, const SxImageAlphaByte& mask, uint32_t colour, float blur,
                     float offsetX, float offsetY, const SxStrokePoint& position);
