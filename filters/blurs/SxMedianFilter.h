#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <memory>
#include <vector>

//==============================================================================
/*
    Square-window median of 8-bit images in time independent of the radius
    (column histograms with a coarse / fine two-level window histogram, the fine
    level refreshed lazily for the one bucket that holds the median).

    Common rules:
    - The output is the value at zero-based rank 2r^2 + 2r of the sorted
      (2r + 1)^2 window values. Window positions outside the image repeat the
      nearest edge pixel, for any radius (also one larger than the image).
    - A negative radius copies the source.
    - Source and destination may be the same image (the source is then read from a
      private copy); otherwise the source must be at least the destination's size.
    - Interleaved channels are filtered independently: an RGBA image filters its
      alpha like its colour bytes.
    - No state, no locks: any thread, several filters at once on different images.
*/

/** The scratch budget of one stripe's column histograms, in bytes. */
constexpr unsigned medianMemoryBudget = 0x80000;

/** One stripe of the column plan: its first column, its width and whether its left
    and right ends are image edges (which then repeat the edge column).
*/
struct SxMedianStripe
{
    int start = 0;
    int width = 0;
    bool padLeft = false;
    bool padRight = false;
};

/** The stripes medianFilterPlanes runs for an image width, radius and budget:
    neighbours overlap by 2r columns, every image column is written by exactly one
    stripe. Empty for width <= 0; a single stripe when 2r + 1 >= width or when the
    budget allows only one.
*/
std::vector<SxMedianStripe> planMedianStripes (int width, int radius, unsigned memoryBudget);

/** Median of interleaved byte planes (1 to 4 channels): src and dst start at pixel
    (0, 0) and advance by their steps per row. src and dst must not overlap. Does
    nothing for an empty size or a channel count outside 1..4; a negative radius
    copies. Throws std::bad_alloc when the histograms cannot be allocated.
*/
void medianFilterPlanes (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int radius, int channels, unsigned memoryBudget = medianMemoryBudget);

/** The output rows rowBegin..rowEnd - 1 (clipped to the image) of medianFilterPlanes,
    for images filtered in bands: the window reads the source rows outside the range as
    the whole-image filter does, so each row gets the same bytes. dst rows outside the
    range are not written; src and dst must not overlap. Throws std::bad_alloc when the
    histograms cannot be allocated (nothing written then).
*/
void medianFilterPlaneRows (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int radius, int channels, int rowBegin, int rowEnd, unsigned memoryBudget = medianMemoryBudget);

/** One stripe of medianFilterPlanes: src and dst point at the stripe's first
    column; the stripe is width columns wide and the image height rows high. A side
    without padding reads r columns of the neighbouring stripe and writes none of
    them. Throws std::bad_alloc when the histograms cannot be allocated.
*/
void medianFilterStripe (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int radius, int channels, bool padLeft, bool padRight);

/** Median of a grey plane over the destination's size (see the common rules).
    Throws std::bad_alloc when memory runs out (dst unchanged then).
*/
void medianFilterAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, int radius);

/** Median of each of the four stored bytes (A, R, G, B) of a colour image over the
    destination's size. Throws std::bad_alloc when memory runs out.
*/
void medianFilterRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, int radius);

//==============================================================================
class SxMedianScratch;

/**
    One band of a two-band median: the output rows firstRow..endRow - 1 of the median
    of source, written into the same rows of destination. The window reads source rows
    beyond the band (edges repeat only at the image's own edges), so the bands of an
    image together give exactly the one-band filter's bytes. source and destination
    must be different images of the same size and outlive the band; other bands may
    read source and write other rows of destination at the same time.

    The constructor takes all the scratch memory the run needs (throws std::bad_alloc
    when it cannot, before anything is written); run() then allocates nothing and may
    be called on any thread. A band whose source is its destination, or an empty row
    range, writes nothing.
*/
template <typename Image>
class MedianFilterBand
{
public:
    MedianFilterBand (const Image& source, Image& destination, float radius, int firstRow, int endRow);
    virtual ~MedianFilterBand();

    /** Filters the band's rows (radius truncated; 0, below 0 or NaN copies them). */
    virtual void run() noexcept;

private:
    const Image& src;
    Image& dst;
    int radius;
    int rowBegin, rowEnd;
    std::vector<SxMedianStripe> plan;
    std::unique_ptr<SxMedianScratch> scratch;
};

/** A band of a grey plane, filtered on whichever thread calls run(). */
class MedianFilterAlphaThread : public MedianFilterBand<SxImageAlphaByte>
{
public:
    using MedianFilterBand::MedianFilterBand;
};

/** A band of a colour image (all four bytes), as MedianFilterAlphaThread. */
class MedianFilterColorThread : public MedianFilterBand<SxImageRgbaBytes>
{
public:
    using MedianFilterBand::MedianFilterBand;
};
