#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/base/SxSmartPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace juce { class Image; class PropertySet; class String; }
namespace cimg_library { template <typename T> struct CImg; }
class SxImageRgbaBytes;

//==============================================================================
/**
    The single-channel 8-bit raster: masks, grey maps, paper textures, crinkle
    maps, brush tips and selections. One byte per pixel, rows top first directly
    after one another (stride = width). The image always owns its buffer (from
    allocatePixelBuffer). Fields are public.

    Boxes given to this image's scaling operations are measured by their extents
    (right - left, bottom - top), unlike the colour image's inclusive boxes.

    Threads: as SxImageRgbaBytes (one thread at a time changes an image; the
    reference count is atomic).
*/
class SxImageAlphaByte : public SxSmartPtr
{
public:
    //==============================================================================
    /** An empty image: no buffer, 0 x 0. */
    SxImageAlphaByte() noexcept = default;

    /** width x height zero bytes. Throws std::bad_alloc for a negative or overflowing size. */
    SxImageAlphaByte (int width, int height);

    /** The same size as the colour image; each byte = (R + G + B) / 3, alpha ignored. */
    explicit SxImageAlphaByte (const SxImageRgbaBytes& source);

    /** Converts a JUCE image: RGB and premultiplied ARGB give (R + G + B) / 3 of the
        stored bytes (ARGB with alpha 0 gives 0), SingleChannel copies the byte; other
        formats and a null image give zeros of the image's size. */
    explicit SxImageAlphaByte (const juce::Image& image);

    /** An owned copy of the other image's bytes. */
    SxImageAlphaByte (const SxImageAlphaByte& other);

    SxImageAlphaByte& operator= (const SxImageAlphaByte&) = delete;

    ~SxImageAlphaByte() override;

    /** A new heap copy (count 1); the caller owns it. */
    std::unique_ptr<SxImageAlphaByte> clone() const;

    /** out = a new JUCE ARGB image of this size whose pixels are opaque grey of the mask
        bytes; a null image for an empty mask (core/image/SxImageJuceBridge.cpp). */
    void toJuceImage (juce::Image& out) const;

    //==============================================================================
    bool isEmpty() const noexcept { return pixels == nullptr || width <= 0 || height <= 0; }
    bool isInside (int x, int y) const noexcept { return (unsigned) x < (unsigned) width && (unsigned) y < (unsigned) height; }

    /** The byte at (x, y), or 0 outside the image. */
    uint8_t getPixel (int x, int y) const noexcept { return isInside (x, y) && pixels != nullptr ? getLinePointer (y)[x] : (uint8_t) 0; }

    /** Stores a byte. Unchecked: (x, y) must be inside. */
    void setPixel (uint8_t value, int x, int y) noexcept { getLinePointer (y)[x] = value; }

    /** The first byte of a row. Unchecked. */
    uint8_t* getLinePointer (int row) noexcept              { return pixels + (size_t) row * (size_t) width; }
    const uint8_t* getLinePointer (int row) const noexcept  { return pixels + (size_t) row * (size_t) width; }

    /** {0, 0, width, height} */
    SxBounds getBounds() const noexcept { return { 0.0f, 0.0f, (float) width, (float) height }; }

    /** Copies width bytes into / out of one row. Unchecked. */
    void setRow (const uint8_t* src, int row) noexcept;
    void getRow (uint8_t* dst, int row) const noexcept;

    /** Equal sizes: one block copy. Otherwise src's bytes go to the same coordinates,
        clipped to this image (it should be at least as large). */
    void copyPixelsFrom (const SxImageAlphaByte& src) noexcept;

    /** Copies the box of src to the point, clipped to both images. The box's edges are
        first truncated to integers and written back into the caller's box. */
    void copyRegionFrom (const SxImageAlphaByte& src, SxBounds& sourceBox, const SxStrokePoint& destPoint) noexcept;
    void copyRegionFrom (const SxImageAlphaByte& src, const SxBounds& sourceBox, const SxStrokePoint& destPoint) noexcept;

    /** Scales the source box of src into the destination box (extents), clipped to both
        images. Quality: 0 nearest, 1 bilinear, 2 bicubic, 3 area average, 4 automatic;
        any other (5 included) draws nothing. Both boxes' edges are truncated to integers
        and written back into the caller's boxes. */
    void drawImage (const SxImageAlphaByte& src, SxBounds& sourceBox, SxBounds& destBox, int quality);
    void drawImage (const SxImageAlphaByte& src, const SxBounds& sourceBox, const SxBounds& destBox, int quality);

    /** The byte at fractional coordinates: quality 0 nearest (row-major index),
        1 bilinear (8-bit fixed point), 3 nearest clamped, any other bicubic.
        Never reads outside; an empty image gives 0. */
    void sampleAt (uint8_t& out, float x, float y, int quality) const noexcept;

    /** samples[i] = the byte sampleAt gives at ((float) (firstColumn + i) * scaleX, y)
        for i < count: a row of samples in one call. An empty image gives zeros. Any
        thread.
    */
    void sampleAlongRow (uint8_t* samples, int firstColumn, int count, float scaleX, float y, int quality) const noexcept;

    /** Redraws the whole image at newWidth x newHeight; quality 4 becomes area average
        when the width shrinks and bilinear when it grows; 50 draws nothing.
        Throws std::bad_alloc for a negative or overflowing size (the image is unchanged). */
    void resize (int newWidth, int newHeight, int quality);

    /** In place, with the colour image's pixel mapping; width and height swap for the
        quarter turns. */
    void rotate90Clockwise();
    void rotate90CounterClockwise();
    void rotate180();

    /** The inclusive box of the bytes greater than threshold; (width, height, 0, 0) when none is. */
    SxBounds getBoundsAbove (uint8_t threshold) const noexcept;

    /** Every byte v becomes 255 - v inside the box clipped to the image, or everywhere
        when box is null. */
    void invertRegion (const SxBounds* box) noexcept;

    /** Bytes from a plane of floats (0..1 maps to 0..255), over the overlap of the two
        sizes. With different sizes a value of at most 1 after scaling is scaled by 255
        once more. */
    void copyFromFloatPlane (const float* plane, int planeWidth, int planeHeight) noexcept;

    /** Replaces the buffer by source's size and (R + G + B) / 3 of every pixel, alpha
        ignored. Throws std::bad_alloc when memory runs out (the image is unchanged). */
    void setFromRgbaAverage (const SxImageRgbaBytes& source);

    //==============================================================================
    // Drawing. Any thread, one writer per image.

    /** The bytes of the box become value (limited to the image). */
    void fillRect (const SxBounds& box, uint8_t value) noexcept;

    /** The pixels of SxImageRgbaBytes::drawLine, each set to value where inside. */
    void drawLine (const SxStrokePoint& from, const SxStrokePoint& to, uint8_t value) noexcept;

    /** A hard-edged thick line (the thickness grows to one side for even widths);
        width 1 is drawLine. */
    void drawThickLine (const SxStrokePoint& from, const SxStrokePoint& to, uint8_t value, float lineWidth) noexcept;

    /** As SxImageRgbaBytes::drawRectangle on the mask's grey JUCE image, with the
        opaque greys of the two values. */
    static void drawRectangle (SxImageAlphaByte& mask, const SxBounds& box, uint8_t fillValue,
                               uint8_t outlineValue, float cornerSize, float lineThickness);

    //==============================================================================
    /** Every byte v becomes (v * (256 - q) + o * q + 127) >> 8 with q = trunc (t * 256)
        (t is limited to 0..1) and o the other image's byte at the same position; over
        the overlap of the two sizes. t = 0 keeps this image, 1 gives the other exactly.
        Defined with the box blurs (filters/SxBoxBlur.cpp). */
    void blendWith (const SxImageAlphaByte& other, float t) noexcept;

    //==============================================================================
    /** Overwrites every byte with four octaves of smooth value noise (defined with the
        value noise, core/base/SxOctaveNoise.cpp): lattice cells of
        size / 15 x scale pixels times each octave's factor (SxValueNoise with seed,
        scale 5, frequency 20, persistence 0.75), hashed corner values interpolated
        with smoothstep, summed with the octave weights and divided by 257. Along a row
        the left corner values advance one cell whenever the next column enters a new
        cell, so cells narrower than a pixel are not followed exactly. The same
        arguments on the same size give the same bytes.

        A cell size that is not a finite positive number fills the image with 0; an
        empty image is left alone. Any thread, one writer per image.
    */
    void fillOctaveNoise (float size, float scale, int seed);

    //==============================================================================
    // Filters defined with the filter library (filters/).

    /** Blurs the plane in place with the integer Gaussian of
        filters/blurs/SxIntegerGaussian.h: columns, then rows, each line with its end
        bytes repeated. Nothing happens for a radius <= 0 (or NaN) or an empty plane;
        a radius above maxIntegerGaussianRadius acts as that bound. Rows are split over
        threads with identical results. Any thread, one writer per image.
    */
    void gaussianBlurInPlace (double radius);

    /** Replaces the plane by its SUSAN edges (filters/grey/SxSusanEdges.h): white with
        black one-pixel edge lines (3 x 3 mask, brightness threshold 20), thinned. A
        plane under 5 x 5 pixels, or without edges, becomes all white. Any thread.
    */
    void susanEdges();

    /** Thins the bright regions (bytes >= 200) to one-pixel skeletons with the
        look-up-table thinning of filters/grey/SxSusanEdges.h: only ever writes 0 into
        such pixels; other bytes never change. Any thread.
    */
    void thinBinary();

    /** Gives the image a new buffer from allocatePixelBuffer (or null) and its size;
        the old buffer is freed. */
    void replacePixels (uint8_t* newPixels, int newWidth, int newHeight) noexcept;

    //==============================================================================
    // Grey-plane filters (defined in filters/). Caller's thread unless stated.

    /** Median of radius r in place (filters/blurs/SxMedianFilter.h) on the calling
        thread and one worker of the shared pool: an upper and a lower band of rows, cut
        into the column plan's stripes, which the two threads take in turn; the caller
        waits for the worker without a time limit. Every piece reads one private copy of
        the image and writes its own pixels straight into it. Equal to medianFilterAlpha
        for every radius. Throws std::bad_alloc when memory runs out (the image is
        unchanged). */
    void medianFilterThreaded (int radius);

    /** dst (which may be this image) receives the Sobel magnitude |gx| + |gy| capped at
        255; border pixels get 0. Over the overlap of the two sizes. */
    void sobelEdgeMagnitude (SxImageAlphaByte& dst) const;

    /** Every byte v becomes value where low <= v < high, else 255 - value. */
    void thresholdRange (int low, int high, uint8_t value) noexcept;

    /** Replaces the bytes by the gradient magnitude (Sobel masks) of the plane / 255:
        optional blur (sigma > 0), power gamma, normalisation to 0..1; bytes are
        trunc (M x 255) saturated at 255 (filters/cimg/SxCImgEdges.h). The image stays as
        it was when CImg fails (memory). */
    void gradientMagnitudeMap (float sigma, float gamma, bool normalise);

    /** Watershed fill (filters/cimg/SxCImgEdges.h): every basin of the gradient takes
        the smoothed grey value at its seed. threshold is on the 0..255 scale. The image
        stays as it was when CImg fails (memory). */
    void watershedFill (float threshold, float sigma);

    /** Tensor-driven diffusion in place on a 16-bit copy (filters/cimg/SxLineIntegral.h);
        field null computes one from the image. A field of another size, a NaN or
        infinite amount leave the image unchanged. */
    void diffuseAlongTensors (float amount, const cimg_library::CImg<float>* field);

    /** CImg anisotropic smoothing in two stages (filters/cimg/SxCImgSmoothing.h). */
    void smoothAnisotropicTwoStage (float sigma, float alpha, int passes);

    /** CImg anisotropic smoothing with optional median / ratio-sketch prefilter and a
        quality picking the angle step (filters/cimg/SxCImgSmoothing.h). */
    void smoothAnisotropicCImg (float sigma, float sketchStrength, bool prefilter, int quality, int passes);

    /** CImg anisotropic smoothing after a median, blur and sharpen, optionally
        equalised (filters/cimg/SxCImgSmoothing.h). */
    void smoothAnisotropicSharpened (float sigma, bool equalize);

    //==============================================================================
    // Roughen noise, the GPU watercolours' noise source (defined in gpu/renders/). Any thread.

    /** Overwrites every byte with seeded four-octave value noise of feature size
        size / 15 x scale: the top half of the rows on a second thread, the bottom half on
        the caller's, seamless at the seam. A size or scale whose divisor is not finite
        and positive, or whose lattice cells pass the int range, fills 0. Returns false
        (rows left as they were) when the caller's SxParallelCancelScope is raised. */
    bool generateRoughenImage (float size, float scale, int seed);

    /** The same noise over this image alone, sampled at (x + offset.x, y + offset.y). */
    bool generateRoughenBand (float size, float scale, int seed, const SxStrokePoint& offset);

    //==============================================================================
    // GPU work (defined with the GPU library in gpu/operations/). Not on the message thread.

    /** Gaussian blur of the mask on the GPU (SxImageRgbaBytes::gaussianBlurGpu of an opaque
        image carrying the mask). Returns false, the mask unchanged, on refusal or failure. */
    bool gaussianBlurGpu (float sigma, bool alphaWeighted);

    /** Ink lines along the plane's flow (defined in gpu/renders/): the plane is smoothed
        along the direction map of a copy fitted into 1000 x 1000 (tensorSigma; length 7.5,
        step max (w, h) / 1024, (int) (smoothing x 5 + 1) passes, at most 64), pixels
        darker than their local mean (box radius step x thresholdFactor) by more than 10.2
        become 255 lines and the rest 0, and the lines are smoothed once more (length 3.5,
        half the step). Returns false, the plane unchanged, for an argument that is not
        finite or too many passes, or when a GPU step fails. */
    bool flowInkLines (float smoothing, float thresholdFactor, float tensorSigma);

    //==============================================================================
    // Persistence (core/properties/SxImagePersistence.cpp), as for SxImageRgbaBytes with one byte
    // per pixel.

    /** Stores the image under key (compressed or raw). Returns false, writing nothing,
        for a size that cannot be stored. */
    virtual bool saveToPropertySet (juce::PropertySet& set, const juce::String& key, bool raw) const;

    /** A new image read from the keys of saveToPropertySet, or null (see
        SxImageRgbaBytes::createFromPropertySet). */
    static std::unique_ptr<SxImageAlphaByte> createFromPropertySet (const juce::PropertySet& set, const juce::String& key,
                                                                    bool raw, bool* complete = nullptr);

    //==============================================================================
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

//==============================================================================
/** Without clipping, each byte v of the box of src goes to dst at
    (point.x + column - left, point.y + row - top) as a pixel with all four bytes v.
    The box is clipped to both images, so nothing outside either is touched. */
void copyAlphaRegionToRgba (SxImageRgbaBytes& dst, const SxImageAlphaByte& src,
                            const SxBounds& sourceBox, const SxStrokePoint& destPoint) noexcept;

/** A 16-bit grey raster. */
struct SxGray16Buffer
{
    std::vector<uint16_t> pixels;
    int width = 0;
    int height = 0;
};

/** Fills out with src's size and v * 256 + 255 for every byte v (0 gives 255, 255 gives 65535). */
void makeGray16FromAlpha (SxGray16Buffer& out, const SxImageAlphaByte& src);

/** out[i] = (a[i] (256 - o) + b[i] o + 127) >> 8 for i < count: two rows of bytes mixed
    with the 8-bit weight o (0..256; out may be a or b). Any thread.
*/
void mixByteRows (uint8_t* out, const uint8_t* a, const uint8_t* b, int count, int o) noexcept;
