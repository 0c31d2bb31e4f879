/*
 * Manages the buffer of a four-float raster and copies pixels between such rasters. The sized
 * constructor allocates and takes ownership, the copy constructor delegates to it before filling
 * the new buffer, and the destructor frees only what is owned. Whole and region copies wrap both
 * images in views and hand them to the shared kernel templates.
 */
#include "core/image/SxImageRgbaFloat.h"

#include "core/image/SxImageKernels.h"
#include "core/image/SxPixelBuffer.h"

#include <juce_core/juce_core.h>

#include <cstring>

using namespace SxImageKernels;

namespace
{
    View<const SxRgbaFloatPixel> viewOf (const SxImageRgbaFloat& image) noexcept  { return { image.pixels, image.width, image.height }; }
    View<SxRgbaFloatPixel> viewOf (SxImageRgbaFloat& image) noexcept              { return { image.pixels, image.width, image.height }; }
} // namespace

SxImageRgbaFloat::SxImageRgbaFloat (int w, int h)
    : pixels (static_cast<SxRgbaFloatPixel*> (allocatePixelBuffer (w, h, sizeof (SxRgbaFloatPixel)))),
      width (w), height (h), ownsPixels (true)
{
}

SxImageRgbaFloat::SxImageRgbaFloat (const SxImageRgbaFloat& other)
    : SxImageRgbaFloat (other.width, other.height)
{
    copyPixelsFrom (other);
}

SxImageRgbaFloat::~SxImageRgbaFloat()
{
    if (ownsPixels)
        freePixelBuffer (pixels);
}

std::unique_ptr<SxImageRgbaFloat> SxImageRgbaFloat::clone() const
{
    return std::make_unique<SxImageRgbaFloat> (*this);
}

void SxImageRgbaFloat::copyPixelsFrom (const SxImageRgbaFloat& src) noexcept
{
    jassert (src.isEmpty() || (width >= src.width && height >= src.height)); // a smaller destination clips the copy
    copyAllPixels<SxRgbaFloatPixel> (viewOf (*this), viewOf (src));
}

void SxImageRgbaFloat::clear() noexcept
{
    // Widening each factor to size_t first keeps large sizes out of int overflow: 20000 x 30000
    // pixels need 9,600,000,000 bytes.
    if (pixels != nullptr && width > 0 && height > 0)
        std::memset ((void*) pixels, 0, (size_t) width * (size_t) height * sizeof (SxRgbaFloatPixel));
}

void SxImageRgbaFloat::copyRegionFrom (const SxImageRgbaFloat& src, const SxBounds& sourceBox, const SxStrokePoint& destPoint) noexcept
{
    // Source pixel (u, v) lands at (point.x + u - left, point.y + v - top), clipped to both images.
    const int64_t left = truncCoordinate (sourceBox.left), top = truncCoordinate (sourceBox.top);
    // Adding the offset turns a source coordinate into a destination one: left 10 and point.x 4
    // give -6, so source column 10 lands in column 4.
    const int64_t offsetX = truncCoordinate (destPoint.x) - left, offsetY = truncCoordinate (destPoint.y) - top;
    const auto span = pixelSpanOf (sourceBox, src.width, src.height);

    // A box with no pixels inside src leaves this image unchanged.
    if (span.isEmpty())
        return;

    copyClippedRegion<SxRgbaFloatPixel> (viewOf (*this), viewOf (src), span.x0 + offsetX, span.x1 + offsetX,
                                         span.y0 + offsetY, span.y1 + offsetY, offsetX, offsetY);
}
