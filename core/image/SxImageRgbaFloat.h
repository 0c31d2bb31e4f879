#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/base/SxSmartPtr.h"

#include <cstdint>
#include <memory>

class SxImageAlphaByte;

//==============================================================================
/** One pixel of SxImageRgbaFloat: four floats in the channel order of the byte image,
    channel 0 alpha (0..255 in the filter library), then three colour values whose
    meaning the converting code decides. */
struct SxRgbaFloatPixel
{
    float c[4] = { 0.0f, 0.0f, 0.0f, 0.0f };

    bool operator== (const SxRgbaFloatPixel&) const = default;
};

static_assert (sizeof (SxRgbaFloatPixel) == 16);

//==============================================================================
/**
    A four-float raster for the colour-space work of the filter library. Rows top
    first, stride width * 16 bytes. Fields are public.

    Threads: as SxImageRgbaBytes.
*/
class SxImageRgbaFloat : public SxSmartPtr
{
public:
    /** An empty image: no buffer, 0 x 0, not owning. */
    SxImageRgbaFloat() noexcept = default;

    /** A zeroed owned buffer. Throws std::bad_alloc for a negative or overflowing size. */
    SxImageRgbaFloat (int width, int height);

    /** An owned copy of the other image's pixels. */
    SxImageRgbaFloat (const SxImageRgbaFloat& other);

    SxImageRgbaFloat& operator= (const SxImageRgbaFloat&) = delete;

    /** Frees the buffer when owned. */
    ~SxImageRgbaFloat() override;

    /** A new heap copy (count 1); the caller owns it. */
    std::unique_ptr<SxImageRgbaFloat> clone() const;

    /** For every pixel of this (Lab) image over the overlap of the sizes: the grey byte =
        trunc (L / 100 x 255), L the second float limited to 0..100, NaN giving 0
        (filters/colour/SxGreyPlane.cpp). */
    void copyLightnessToAlpha (SxImageAlphaByte& destination) const noexcept;

    /** For every pixel over the overlap of the sizes: L (the second float) = byte / 255 x 100. */
    void setLightnessFromAlpha (const SxImageAlphaByte& source) noexcept;

    bool isEmpty() const noexcept { return pixels == nullptr || width <= 0 || height <= 0; }
    bool isInside (int x, int y) const noexcept { return (unsigned) x < (unsigned) width && (unsigned) y < (unsigned) height; }

    /** The pixel at (x, y), or four zeros outside. */
    SxRgbaFloatPixel getPixel (int x, int y) const noexcept { return isInside (x, y) && pixels != nullptr ? getLinePointer (y)[x] : SxRgbaFloatPixel(); }

    /** Copies the pixel into out when inside; leaves out unchanged otherwise. */
    void getPixelIfInside (SxRgbaFloatPixel& out, int x, int y) const noexcept
    {
        if (isInside (x, y) && pixels != nullptr)
            out = getLinePointer (y)[x];
    }

    /** Stores a pixel. Unchecked. */
    void setPixel (const SxRgbaFloatPixel& value, int x, int y) noexcept { getLinePointer (y)[x] = value; }

    /** The first pixel of a row. Unchecked. */
    SxRgbaFloatPixel* getLinePointer (int row) noexcept              { return pixels + (size_t) row * (size_t) width; }
    const SxRgbaFloatPixel* getLinePointer (int row) const noexcept  { return pixels + (size_t) row * (size_t) width; }

    /** Equal sizes: one block copy; otherwise the overlap at the same coordinates. */
    void copyPixelsFrom (const SxImageRgbaFloat& src) noexcept;

    /** Every float becomes 0. */
    void clear() noexcept;

    /** Copies the box (inclusive edges) of src to (point.x + column - left,
        point.y + row - top), clipped to both images. */
    void copyRegionFrom (const SxImageRgbaFloat& src, const SxBounds& sourceBox, const SxStrokePoint& destPoint) noexcept;

    SxRgbaFloatPixel* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool ownsPixels = false;
};
