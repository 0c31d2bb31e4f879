#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxPixelOps.h"
#include "core/base/SxSmartPtr.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>

namespace juce { class Image; }
namespace cimg_library { template <typename T> struct CImg; }
class SxImageAlphaByte;
class SxImageRgbaFloat;
struct DisplacementField;

//==============================================================================
/** The quality codes of the resize, draw and sample operations. */
enum SxImageQuality
{
    sxQualityNearest = 0,
    sxQualityBilinear = 1,
    sxQualityBicubic = 2,         // the colour image draws it bilinearly; the alpha image bicubically
    sxQualityAreaAverage = 3,
    sxQualityAutomatic = 4,       // area average when the width shrinks, bilinear when it grows
    sxQualityReallocateOnly = 50  // resize only reallocates: transparent black at the new size
};

//==============================================================================
/**
    The program's working picture: an 8-bit, four-channel, straight-alpha raster.

    One 32-bit value per pixel with alpha in bits 0-7, red 8-15, green 16-23 and
    blue 24-31 (bytes A, R, G, B in memory); rows top first, directly after one
    another (stride = width * 4 bytes). The fields are public: other code reads and
    writes them directly.

    Threads: no locks. An image may be used from any thread as long as one thread at
    a time changes it (images are handed between threads one owner at a time). The
    reference count and the process-wide name counter are atomic.

    Checked operations (getPixel, getPixelIfInside, sampleAt, copyPixelsFrom,
    copyRegionFrom, drawImage and the other scaling operations) never touch memory
    outside either image. setPixel, getLinePointer and the row and column copies are
    unchecked for speed: their callers keep coordinates inside.
*/
class SxImageRgbaBytes : public SxSmartPtr
{
public:
    //==============================================================================
    /** An empty image: no pixels, 0 x 0. */
    SxImageRgbaBytes();

    /** An owned buffer of width x height transparent black pixels.
        Throws std::bad_alloc for a negative or overflowing size. */
    SxImageRgbaBytes (int width, int height);

    /** Wraps a buffer of width x height pixels without copying it; the buffer stays
        with its owner and must outlive the image. */
    SxImageRgbaBytes (int width, int height, uint32_t* pixelsToWrap);

    /** An owned copy of the other image's pixels (a new object with its own name). */
    SxImageRgbaBytes (const SxImageRgbaBytes& other);

    /** Converts a JUCE image: RGB becomes opaque, premultiplied ARGB is
        un-premultiplied (min (255, c * 255 / alpha), alpha 0 gives all zeros),
        SingleChannel becomes opaque grey. Other formats and a null image give
        transparent black of the image's size. */
    explicit SxImageRgbaBytes (const juce::Image& image);

    SxImageRgbaBytes& operator= (const SxImageRgbaBytes&) = delete;

    /** Frees an owned buffer and deletes the page file of a paged-out image. */
    ~SxImageRgbaBytes() override;

    /** A new heap copy (count 1, new name); the caller owns it. */
    std::unique_ptr<SxImageRgbaBytes> clone() const;

    //==============================================================================
    /** True when the image has no pixels. */
    bool isEmpty() const noexcept { return pixels == nullptr || width <= 0 || height <= 0; }

    /** True when (x, y) is a pixel of the image. */
    bool isInside (int x, int y) const noexcept { return (unsigned) x < (unsigned) width && (unsigned) y < (unsigned) height; }

    /** The pixel at (x, y), or 0 (transparent black) outside the image. */
    uint32_t getPixel (int x, int y) const noexcept
    {
        return isInside (x, y) && pixels != nullptr ? getLinePointer (y)[x] : 0u;
    }

    /** Copies the pixel into out when (x, y) is inside; leaves out unchanged otherwise. */
    void getPixelIfInside (uint32_t& out, int x, int y) const noexcept
    {
        if (isInside (x, y) && pixels != nullptr)
            out = getLinePointer (y)[x];
    }

    /** Stores a pixel. Unchecked: (x, y) must be inside. */
    void setPixel (uint32_t argb, int x, int y) noexcept
    {
        jassert (isInside (x, y));
        getLinePointer (y)[x] = argb;
    }

    /** getPixel split into its bytes in memory order (A, R, G, B). */
    void getPixelBytes (uint8_t out[4], int x, int y) const noexcept;

    /** setPixel of the addressed value. Unchecked. */
    void setPixelBytes (const uint32_t* value, int x, int y) noexcept { setPixel (*value, x, y); }

    /** The first pixel of a row. Unchecked. */
    uint32_t* getLinePointer (int row) noexcept              { return pixels + (size_t) row * (size_t) width; }
    const uint32_t* getLinePointer (int row) const noexcept  { return pixels + (size_t) row * (size_t) width; }

    /** width * 4 */
    int getLineStride() const noexcept { return width * 4; }

    /** {0, 0, width, height}: right and bottom are the width and height. */
    SxBounds getBounds() const noexcept { return { 0.0f, 0.0f, (float) width, (float) height }; }

    /** Copies width pixels into / out of one row. Unchecked. */
    void setRow (const uint32_t* src, int row) noexcept;
    void getRow (uint32_t* dst, int row) const noexcept;

    /** Copies one column out of / into a buffer of height pixels. Unchecked. */
    void getColumn (uint32_t* dst, int column) const noexcept;
    void setColumn (const uint32_t* src, int column) noexcept;
    void readColumn (uint32_t* dst, int column) const noexcept   { getColumn (dst, column); }
    void writeColumn (const uint32_t* src, int column) noexcept  { setColumn (src, column); }

    /** True when the sizes match and every pixel is equal. */
    bool isEqualTo (const SxImageRgbaBytes& other) const noexcept;

    /** Equal sizes: one block copy. Otherwise src's pixels go to the same coordinates
        of this image, clipped to this image (it should be at least as large). */
    void copyPixelsFrom (const SxImageRgbaBytes& src) noexcept;

    /** The colour at fractional coordinates (clamped into the image), written to out:
        quality 0 nearest, 1 bilinear, 2 bicubic (a = -0.5), any other the smooth
        four-point curve. An empty image gives 0. */
    void sampleAt (uint32_t& out, float x, float y, int quality) const noexcept;

    //==============================================================================
    /** Copies the source box (inclusive edges) of src to the point in this image,
        clipped to both images. src may be this image. */
    void copyRegionFrom (const SxImageRgbaBytes& src, const SxBounds& sourceBox, const SxStrokePoint& destPoint) noexcept;

    /** Row-by-row copy of the box of src into dst at the point, without clipping:
        the caller guarantees that the box fits both images. */
    static void copyRegionFromUnclipped (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src,
                                         const SxBounds& sourceBox, const SxStrokePoint& destPoint) noexcept;

    /** Scales the source box of src into the destination box of this image (inclusive
        edges), clipped to this image. Quality: 0 nearest, 1, 2 and 5 bilinear, 3 area
        average, 4 automatic; any other draws nothing. Boxes of equal integer size copy
        exactly. Large draws are split over getNumCpusCached() threads. */
    void drawImage (const SxImageRgbaBytes& src, const SxBounds& sourceBox, const SxBounds& destBox, int quality);

    /** Replaces the pixels by the whole image drawn at newWidth x newHeight; quality 4
        picks area average when shrinking, bilinear otherwise; 50 only reallocates.
        The object (name, count, page state) stays; it owns the new buffer.
        Throws std::bad_alloc for a negative or overflowing size (the image is unchanged). */
    void resize (int newWidth, int newHeight, int quality);

    /** Replaces the pixels by a buffer of the target box's size that the image covers
        completely, centred. */
    void resizeToFill (const SxBounds& target, int quality);

    /** Resizes (quality 4) to the largest size with the image's aspect that fits the
        box's extents; never enlarges. */
    void shrinkToFit (const SxBounds& box);

    /** Resizes (quality 4) to fit the box: a landscape image takes the box height,
        any other the box width; never enlarges. */
    void shrinkToFitBox (const SxBounds& box);

    /** New images (count 1, owned by the caller); this image is left alone. */
    std::unique_ptr<SxImageRgbaBytes> rotate90Clockwise() const;
    std::unique_ptr<SxImageRgbaBytes> rotate90CounterClockwise() const;
    std::unique_ptr<SxImageRgbaBytes> rotate180() const;

    /** In place: true mirrors left to right, false turns upside down. */
    void flip (bool horizontal) noexcept;

    /** Fills this image with src repeated as tiles, each source pixel covering scale
        pixels (bilinear). Nothing happens when src is empty. */
    void fillWithTiledImage (const SxImageRgbaBytes& src, float scale);

    /** Draws a frame of nine pieces (top-left, top, top-right, left, centre, right,
        bottom-left, bottom, bottom-right) scaled by scale into the box. A null piece
        is skipped (the centre may be null). The pieces stay with the caller. */
    void drawNinePatch (std::array<const SxImageRgbaBytes*, 9> pieces, float scale, const SxBounds& destBox);

    /** Every pixel becomes opaque grey of the mask byte (A = 255, R = G = B = v); with
        different sizes only the overlap from the top-left. */
    void copyFromAlphaByte (const SxImageAlphaByte& mask) noexcept;

    //==============================================================================
    // Crossing to juce::Image (core/image/SxImageJuceBridge.cpp). JUCE's ARGB pixels are
    // premultiplied B, G, R, A bytes. Message thread or one owner at a time.

    /** out = a JUCE image over a premultiplied copy of this image (ImageRGBAPixelData);
        cloning its pixel data copies this image again, so this image must outlive it. */
    void toJuceImage (juce::Image& out) const;

    /** Converts this image's pixels in place to JUCE's premultiplied layout and sets out
        to a JUCE image over them; afterwards this image is only that image's buffer and
        must outlive it at the same size. */
    void wrapAsJuceImage (juce::Image& out);

    /** Writes the box (clipped in place to this image; an empty box means all of it),
        premultiplied, into the same place of an ARGB target; other formats get nothing.
        With notify the target's pixel data announces the change. */
    void copyToJuceImage (juce::Image& target, SxBounds& box, bool notify) const;

    /** Takes the source's size (a new buffer when it differs) and reads the box (clipped
        in place) of an ARGB source, un-premultiplied. */
    void copyFromJuceImage (const juce::Image& source, SxBounds& box);

    //==============================================================================
    // Pixel arithmetic (straight alpha; colours are packed like pixels). The
    // image-to-image compositing functions are in core/geometry/SxCompositing.h. A box is
    // inclusive (rows from (int) top while row <= bottom, likewise columns) and is
    // limited to the images involved; null means the whole image. Any thread, one
    // writer per image.

    /** Composites colour over this image with mask pixel (mx, my) as its alpha at
        (mx + xOffset, my + yOffset); the box is in mask coordinates (null: this image's
        size), limited to the mask; pixels outside this image are skipped. */
    void fillColourThroughMaskAt (uint32_t colour, const SxImageAlphaByte& mask, int xOffset, int yOffset,
                                  const SxBounds* box = nullptr) noexcept;

    /** Composites colour over the whole image with 255 - mask as its alpha. */
    void fillColourThroughInverseMask (uint32_t colour, const SxImageAlphaByte& mask) noexcept;

    /** Composites every pixel over the solid colour (transparent pixels take it whole). */
    void flattenOntoColour (uint32_t colour) noexcept;

    /** All four bytes move toward other's by t: this * (1 - t) + other * t, truncated. */
    void blendWith (const SxImageRgbaBytes& other, float t, const SxBounds* box = nullptr) noexcept;

    /** As blendWith over the whole image with t scaled by mask / 255. */
    void blendWithMasked (const SxImageRgbaBytes& other, const SxImageAlphaByte& mask, float t) noexcept;

    /** All four bytes of every pixel move toward colour's by t. */
    void blendTowardColour (uint32_t colour, float t) noexcept;

    /** alpha = trunc ((1 - amount) * alpha) inside the box. */
    void fadeAlpha (float amount, const SxBounds* box = nullptr) noexcept;

    /** alpha = trunc ((1 - amount) * alpha + amount * 255) everywhere. */
    void raiseAlpha (float amount) noexcept;

    /** alpha = trunc (other alpha / 255 * alpha) inside the box. */
    void multiplyAlphaBy (const SxImageRgbaBytes& other, const SxBounds* box = nullptr) noexcept;

    /** alpha = trunc (mask / 255 * alpha) everywhere (the mask has this image's size). */
    void multiplyAlphaByMask (const SxImageAlphaByte& mask) noexcept;

    /** The inclusive box of the pixels whose alpha exceeds threshold;
        (width, height, 0, 0) when none does. */
    SxBounds getAlphaBounds (uint8_t threshold) const noexcept;

    /** R, G and B become 255 - value; alpha stays. */
    void invertColours() noexcept;

    /** R, G, B = trunc (c * alpha / 255); alpha stays. */
    void premultiplyAlpha() noexcept;

    /** R, G, B = min (255, c * 255 / alpha); alpha 0 gives all zeros. */
    void unpremultiplyAlpha() noexcept;

    /** unpremultiplyAlpha, exchanging red and blue. */
    void unpremultiplySwappingRedBlue() noexcept;

    /** Rotates every pixel right by 8 bits: bytes R, G, B, A in memory (texture upload). */
    void convertToRgbaOrder() noexcept;

    /** Rotates every pixel left by 8 bits: back to A, R, G, B. */
    void convertToArgbOrder() noexcept;

    /** Writes one channel into the mask (channel 0 alpha, 1 red, 2 green, any other
        blue), over the pixels both images hold. */
    void copyChannelTo (SxImageAlphaByte& mask, int channel) const noexcept;

    /** The reverse of copyChannelTo: mask bytes replace the channel. */
    void copyChannelFrom (const SxImageAlphaByte& mask, int channel) noexcept;

    /** The pixel at ((int) x, (int) y) read as the vector (R - B, G - A): its angle in
        radians. A zero vector (and every point outside) gives 0. */
    float directionAt (float x, float y) const noexcept;

    //==============================================================================
    // Lab conversions, defined with the filter library (filters/colour/SxLabImage.cpp).
    // They cover this image's size; a larger destination is written in its top-left
    // corner, a smaller one where it overlaps. Rows are split over threads with
    // identical results. Any thread, one writer per image.

    /** destination = the Lab float layout of this image: per pixel alpha (0..255 as a
        float), L* (0..100), a*, b* (rgbToXyz of the bytes / 255, then xyzToLab). */
    void convertToLabFloat (SxImageRgbaFloat& destination) const;

    /** destination = the Lab byte layout of this image: A kept, R = L* x 2.55,
        G = a* + 128, B = b* + 128, each truncated and clamped to 0..255 (NaN gives 0).
        destination may be this image. */
    void convertToLabBytes (SxImageRgbaBytes& destination) const;

    /** Renders source through a displacement field into this image (defined with the
        warp in filters/warp/SxDisplacementWarp.cpp): each pixel (x, y) of the area takes
        the bilinear sample of source at (x, y) + amount x the field's pair, or source's
        own pixel at (x, y) when that point lies outside this image. The area (inclusive
        edges) is clamped to this image and the field; null, the empty value or four
        zeros mean the whole image. source may be this image. Rows are split over
        threads. Any thread, one writer per image.
    */
    void applyDisplacementField (const SxImageRgbaBytes& source, const DisplacementField& field, float amount,
                                 const SxBounds* area = nullptr);

    //==============================================================================
    // Filters (defined in filters/). Caller's thread unless stated.

    /** Median of radius r of all four bytes in place (filters/blurs/SxMedianFilter.h),
        on the calling thread and one worker of the shared pool, as
        SxImageAlphaByte::medianFilterThreaded. Equal to medianFilterRgba for every
        radius. Throws std::bad_alloc when memory runs out (the image is unchanged). */
    void medianFilterThreaded (int radius);

    /** Resizes to trunc (width) x trunc (height) with CImg's Lanczos filter, all four
        channels (filters/cimg/SxCImgBridge.h). A size below 1 (also negative or NaN)
        empties the image; a size above the image-size limit (getMaximumImagePixels), or a
        CImg failure, changes nothing. */
    void resizeLanczos (float newWidth, float newHeight);

    /** Line-integral smoothing of R, G, B along a tensor field (computed from the image
        when null), alpha kept (filters/cimg/SxLineIntegral.h). Refused arguments leave the
        image unchanged. */
    void smoothAnisotropic (float amplitude, float step, float angleStep, float lengthFactor,
                            const cimg_library::CImg<float>* field, const SxImageAlphaByte* mask);

    /** Tensor-driven diffusion of R, G and B with one field from the grey image, alpha
        kept (filters/cimg/SxLineIntegral.h). */
    void diffuseAlongTensors (float amount);

    /** CImg anisotropic smoothing of R, G, B, alpha kept (filters/cimg/SxCImgSmoothing.h). */
    void smoothAnisotropicCImg (float sigma, float alpha, int passes);

    /** R = G = B = the summed gradient magnitude (rotation-invariant masks) of the
        planes / 255, x 85, saturated; alpha kept (filters/cimg/SxCImgEdges.h). */
    void gradientMagnitudeMap (float sigma, float gamma, bool normalise);

    /** Watershed fill: every basin of the grey gradient takes the smoothed colour at its
        seed; alpha kept (filters/cimg/SxCImgEdges.h). */
    void watershedFill (float threshold, float sigma);

    //==============================================================================
    // GPU transfers (defined with the GPU library in gpu/operations/). Not on the message
    // thread: GPU work waits while another thread's runs.

    /** Sends the whole image through the GPU's pass-through program and back, tile by tile
        (the cost floor of every GPU operation). Returns false, the image unchanged, when no
        GL context can be used or any GL step fails. */
    bool copyThroughGpu();

    // GPU blurs and sharpening, in place. Each returns false, the image unchanged, when an
    // argument is refused (not finite, or too large for the GL limit) or no GL context or
    // GL step works; an empty image changes nothing and gives true.

    /** Gaussian blur (box passes approximating sigma), optionally weighting colours by
        alpha. */
    bool gaussianBlurGpu (float sigma, bool alphaWeighted);

    /** Box blur of size (times texelSpacing when size is below 1) with texel spacing
        between the taps, repeated passes times (at most 64). */
    bool boxBlurGpu (float size, float texelSpacing, int passes);

    /** Blur along a line of length pixels at angle radians; blurType 1 one way, 2 both
        ways falling off, 3 one way falling off, else both ways evenly. */
    bool motionBlurGpu (float length, float angle, int blurType);

    /** Sharpens against a Gaussian blur of sigma: colour + (colour - blurred) x intensity. */
    bool unsharpMaskGpu (float sigma, float intensity);

    /** The unsharp mask in Lab, one intensity per channel L, a, b. */
    bool unsharpMaskLabGpu (float sigma, float intensityL, float intensityA, float intensityB);

    /** Two-pass bilateral blur: radius (times blurMultiplier below 1) along each axis, the
        samples spread by max (blurMultiplier, 1), colours weighted by rangeSigma. */
    bool bilateralGpu (float radius, float rangeSigma, float blurMultiplier);

    /** Single-pass bilateral window (26 x 26 taps spread by blurMultiplier), passes times. */
    bool singlePassBilateralGpu (float radius, float rangeSigma, float blurMultiplier, int passes);

    /** The alpha-guided single-pass bilateral window, passes times. */
    bool bilateralEdgeGpu (float radius, float rangeSigma, float blurMultiplier, int passes);

    // GPU resize, tone and lookup; false, the image unchanged, as for the blurs.

    /** Resamples the image to the target's whole pixels (x = width, y = height), each axis
        by its own factor, linearly (resizeType 2: nearest when enlarging). A target that
        is not finite, below 1 x 1 or above maxImagePixels is refused. An empty image
        becomes an all-zero image of the target size. */
    bool resizeGpu (const SxStrokePoint& target, int resizeType);

    /** Raises local contrast against a blurred eighth-size copy (sigma radius x 0.3125):
        colour + (colour - blurred) x intensity. */
    bool localContrastGpu (float radius, float intensity);

    /** Saturation about the weighted grey, contrast about mid grey, then gamma (all 0: the
        identity); weights are the record's second, third and fourth floats. */
    bool saturateContrastGammaGpu (float saturation, float contrast, float gamma, const std::array<float, 4>& weights);

    /** Maps colours through a 512 x 512 lookup table (8 x 8 tiles of 64 x 64, blue picking
        the tile), mixed with the colour by strength. Another table size is refused. */
    bool lookupGpu (const SxImageRgbaBytes& table, float strength);

    // GPU composites of a source into this image, in place; false, the image unchanged,
    // for a strength that is not finite or a failure. An empty source or image changes
    // nothing (true).

    /** mix (this, source, 1 - mask x strength); the source is scaled onto the image, the
        mask must have the image's size (another is refused). */
    bool maskBlendGpu (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask, float strength);

    /** Overlay of the source (scaled onto the image), mixed by strength. */
    bool overlayGpu (const SxImageRgbaBytes& source, float strength);

    /** Overlay then multiply by the source, pixel for pixel (a source of another size is
        resized first when the image needs several tiles). */
    bool overlayMultiplyGpu (const SxImageRgbaBytes& source, float strength);

    /** The lighter of this and source x strength, pixel for pixel (as overlay multiply). */
    bool lightenModeGpu (const SxImageRgbaBytes& source, float strength);

    /** Vivid light then colour burn by the source, pixel for pixel. */
    bool vividLightColorBurnGpu (const SxImageRgbaBytes& source, float strength);

    // GPU smoothing along the local structure, in place (smoothSharpenGpu: into this image
    // from a source of its size). A direction map (computeTensorAngleMapGpu's result) or
    // a field may have another size: each tile reads the part of it that covers the same
    // part of the picture. False, the image unchanged, for an argument that is not finite,
    // an empty map, a mask or source of another size, or a GL failure; an empty image
    // changes nothing (true).

    /** Replaces the image by its direction map (pre-blur, tensors, their blur by
        tensorSigma, the angle); unless keepSize the long side first becomes 1000 pixels
        (bilinear). */
    bool computeTensorAngleMapGpu (float preBlurSigma, float tensorSigma, bool keepSize);

    /** Averages every channel along the map's flow, length x docScale pixels each way, passes
        times. */
    bool smoothAnisotropicGpu (const SxImageRgbaBytes& tensorMap, float length, float docScale, int passes);

    /** Averages the luminance along the map's flow (chroma kept), passes times. */
    bool edgeFlowGpu (const SxImageRgbaBytes& tensorMap, float length, int passes, float docScale);

    /** Edge flow in steps of map texels that gives way across the edges of an edge mask of
        the image's size (sigma the grey difference weighing e^-1/2). */
    bool edgeFlowEdgeAwareGpu (const SxImageRgbaBytes& tensorMap, const SxImageAlphaByte& edgeMask, float length, float sigma, float docScale, int passes);

    /** The source smoothed along the map once, motion-blurred, sharpened, then its
        lightness sharpened in Lab, written into this image. */
    bool smoothSharpenGpu (const SxImageRgbaBytes& source, const SxImageRgbaBytes& tensorMap, float length, float motionLength, float motionAngle,
                           float sharpenSigma, float sharpenIntensity, float lumaSigma, float lumaIntensity, float docScale);

    /** Line-integral smoothing along a tensor field (computed from the grey image when null;
        empty: the zero field) over a fan of angles angleStep degrees apart; a mask of the
        image's size replaces the alpha the walk reads (its length scales by mask / 255).
        Amplitude 0 changes nothing. Below a GL limit of 2000 it runs on the CPU
        (smoothAnisotropic with the field resized to the image, nearest, and the mask). An
        angle step below 1 is refused. */
    bool smoothAnisotropicFieldGpu (float amplitude, float stepLength, float angleStep, float gaussPrecision,
                                    const cimg_library::CImg<float>* field, const SxImageAlphaByte* mask);

    /** One walk along the field turned by startAngle (radians), on the GPU; mask as above. */
    bool smoothAnisotropicSinglePassGpu (float amplitude, float spare, float gaussPrecision, const cimg_library::CImg<float>* field,
                                         const SxImageAlphaByte* mask, float startAngle);

    /** Tile (column, row) of tile side tileSize of smoothAnisotropicFieldGpu's GPU road, for
        callers that schedule tiles themselves: reads the image as the caller leaves it and
        writes the tile proper. The field is the four-float form (makeTensorFloatImage); the
        mask must have the image's size. */
    bool smoothAnisotropicFieldTileGpu (float amplitude, float stepLength, float angleStep, float gaussPrecision, const SxImageRgbaFloat& tensorFloatImage,
                                        const SxImageAlphaByte& mask, int column, int row, int tileSize);

    // Whole-image conversions on the GPU between RGB and the Lab bytes of convertToLabBytes
    // (alpha kept), in tiles of 4000 (2000 on one CPU) within the GL limit, defined in
    // gpu/renders/. False, the image unchanged, on any failure.
    bool convertRgbToLabGpu();
    bool convertLabToRgbGpu();

    // Multi-pass sampling on the GPU, in place (defined in gpu/renders/): each pass reads
    // the previous one (passes 0 and 1 run one, at most 64); tiles overlap by what the
    // passes reach. False, the image unchanged, for an argument that is not finite or past
    // its bound, or any GL failure; an empty image changes nothing (true).

    /** Each pass moves every pixel to a random neighbour within floor (diffuse) pixels
        (at most 512), chosen by the seed and the pixel's place. */
    bool diffuseGpu (float diffuse, int passes, float seed);

    /** Each pass takes the 3 x 3 median of every colour channel (alpha kept). */
    bool neighbourhoodMultiPassGpu (int passes);

    /** Pass d mixes every pixel with its four neighbours d + 1 pixels away (half the
        centre, an eighth each; alpha kept): a blur that widens pass by pass. */
    bool plainMultiPassGpu (int passes);

    /** Every row i = width x 4 bytes from bytes + i x stride (a GPU read-back covering the
        whole image). */
    void copyFromReadBuffer (const uint8_t* bytes, int stride) noexcept;

    //==============================================================================
    // Drawing (colours packed like pixels). Any thread, one writer per image.

    /** Every pixel becomes 0. */
    void clear() noexcept;

    /** Every pixel becomes colour. */
    void fill (uint32_t colour) noexcept;

    /** The pixels of the box become 0 (limited to the image). */
    void clearRect (const SxBounds& box) noexcept;

    /** Clips the caller's box in place to the image (SxBounds::clipTo, so an empty box
        becomes the whole image), then fills it with colour. */
    void fillRect (SxBounds& box, uint32_t colour) noexcept;

    /** A one-pixel line (one pixel per step of the longer axis), clipped to the image. */
    void drawLine (const SxStrokePoint& from, const SxStrokePoint& to, uint32_t colour) noexcept;

    /** A midpoint-rule circle outline; points outside the image are skipped. */
    static void drawCircle (SxImageRgbaBytes& image, const SxStrokePoint& centre, float radius, uint32_t colour) noexcept;

    /** A filled disc drawn as horizontal lines. */
    void fillCircle (const SxStrokePoint& centre, float radius, uint32_t colour) noexcept;

    /** Fills and outlines the box (rounded when cornerSize > 0) through JUCE's renderer
        on a premultiplied copy, then copies every pixel back. For small images. */
    static void drawRectangle (SxImageRgbaBytes& image, const SxBounds& box, uint32_t fillColour,
                               uint32_t outlineColour, float cornerSize, float lineThickness);

    //==============================================================================
    /** Gives the image a new buffer from allocatePixelBuffer (or null) and its size;
        an old owned buffer is freed. The image owns the new buffer. */
    void replacePixels (uint32_t* newPixels, int newWidth, int newHeight) noexcept;

    /** The next value of the process-wide image counter as text ("1", "2", ...).
        Every image constructor takes one. Any thread. */
    static juce::String takeNextImageName();

    /** The file that holds the pixels while paged out: name + ".tmp" in the product folder. */
    juce::File getPageFile() const;

    //==============================================================================
    // Persistence (core/properties/SxImagePersistence.cpp). Stored sizes are 16-bit: an image
    // wider or taller than 32767 pixels (or above maxImagePixels) is refused, never
    // wrapped. Readers refuse negative, oversized or implausible sizes before they
    // allocate; pixels missing from a short source stay 0 and complete is set false.

    /** Stores the image under key: compressed, key + "_data" holds a zlib pixel block
        (level 9) as JUCE base-64 text; raw, key + "_width", key + "_height" and key +
        "_data" (the plain pixels as base-64). Returns false, writing nothing, for a
        size that cannot be stored or an image without its pixels (paged out). */
    virtual bool saveToPropertySet (juce::PropertySet& set, const juce::String& key, bool raw) const;

    /** A new image (count 1) read from the keys of saveToPropertySet, or null: the
        compressed value is missing or does not decode, or the size is refused. A raw
        form without keys gives an empty image. complete (when given) tells whether
        every pixel arrived intact. */
    static std::unique_ptr<SxImageRgbaBytes> createFromPropertySet (const juce::PropertySet& set, const juce::String& key,
                                                                    bool raw, bool* complete = nullptr);

    /** Writes the stream block: "IMAG", a 32-bit byte count, then a level-1 compressed
        pixel block. Returns false when nothing or not all of it was written. */
    static bool writeToStream (const SxImageRgbaBytes& image, juce::OutputStream& stream);

    /** Reads a stream block (or, without the "IMAG" tag, a compressed pixel block
        straight from the stream). Null when the block does not decode, its size is
        refused or (tagged) zero. */
    static std::unique_ptr<SxImageRgbaBytes> readFromStream (juce::InputStream& stream, bool* complete = nullptr);

    /** Writes the cache file (16-bit size, raw pixels) of that name in the product
        folder, through a temporary file that replaces it. Returns success. */
    bool saveToCacheFile (const juce::String& fileName) const;

    /** Replaces the pixels by those of the cache file; the image loses its name (and
        any page file). Returns false for a missing, empty or damaged file. */
    bool loadFromCacheFile (const juce::String& fileName, bool deleteAfter);

    /** Writes the pixels to the page file; with freeAfter, frees them once written.
        An image that wraps a buffer, has no pixels or no name is not paged. Returns
        whether the page file was written (false also when already paged out and not
        rewritten). Message thread or the image's owner. */
    bool pageOut (bool rewrite, bool freeAfter);

    /** Reads the page file back into a new buffer; deleteFile removes the file and ends
        the paged-out state. Returns false when not paged out, pixels are present, or
        the file is missing, refused or short (its missing pixels stay 0). */
    bool pageIn (bool deleteFile);

    /** Frees the buffer of an owning, paged-out image; pixels becomes null. */
    void releasePagedPixels();

    //==============================================================================
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool ownsPixels = false;
    bool pagedOut = false;
    juce::String name;

private:
    void freeOwnedPixels() noexcept;
};

//==============================================================================
/** The cubic convolution weight with a = -0.5, for 0 <= |x| <= 2. */
float cubicKernel (float x) noexcept;

/** Replaces rect by the largest box with rect's aspect inside area's extents,
    centred, with its origin at (0, 0). A rect of zero width or height is unchanged. */
void fitRectCentredInside (SxBounds& rect, const SxBounds& area) noexcept;

/** Replaces rect by the smallest box with rect's aspect that covers area (inclusive
    edges), centred on area. A rect of zero size is unchanged. */
void fillRectCentredOver (SxBounds& rect, const SxBounds& area) noexcept;
