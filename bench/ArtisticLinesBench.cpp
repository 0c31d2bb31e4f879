// Line and contour stroke builders, sketch lines, the texture reliefs, the watercolour
// outline and the two grain fills at preview size (1101 x 825, argument 0) and full size
// (6000 x 4000, argument 1). Peers on the same data: OpenCV's LineSegmentDetector beside
// extractLineSegments (both find straight segments in a line image) and findContours
// beside strokesFromMaskContours (tracing the same mask's outlines). The builders run on
// the calling thread; the filters inside them, the grain and the weighted mask on the
// shared pool: read process_cpu_ms beside the wall time.

#include "ArtisticBenchSupport.h"
#include "BenchArchive.h"
#include "artistic/strokes/SxPencilDrawing.h"
#include "artistic/strokes/SxContourStrokes.h"
#include "artistic/strokes/SxLineSegmentStrokes.h"
#include "artistic/texture/SxSketchLines.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"
#include "effects/SxTextureReliefs.h"
#include "filters/colour/SxRatioSketch.h"
#include "filters/colour/SxToneAdjust.h"

#include <benchmark/benchmark.h>

#include <vector>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

using namespace artisticbench;

namespace
{
/** The bright-on-dark line image the segment sketch searches: the picture's ratio
    sketch (radius 10), grey, inverted and brightened. */
const SxImageAlphaByte& lineImage (const benchmark::State& state)
{
    // One slot per size, filled on the first request. The callers ask before their timed loop, so
    // the sketch, the inversion and the brightening stay out of the figures.
    static std::unique_ptr<SxImageAlphaByte> made[2];
    auto& lines = made[state.range (0)];

    if (lines == nullptr)
    {
        const auto& image = picture (state);
        // Starting as a copy gives the sketch the picture's size, and the shared picture itself is
        // only read.
        SxImageRgbaBytes sketch (image);
        ratioSketchRgba (image, sketch, 10.0f, 1.0f, 0.3625f);
        lines = std::make_unique<SxImageAlphaByte> (sketch);
        lines->invertRegion (nullptr);
        adjustBrightnessContrastAlpha (*lines, *lines, 0.4f, 0.95f);
    }

    return *lines;
}

// A hard disc of radius 7 around (8, 8), built on the first call and then kept. The test is
// strict: (2, 8) gives 36 and is set, (1, 8) gives 49 and is not, so the disc spans 2 to 14 and
// leaves an empty border inside the 16 x 16 mask.
const SxImageAlphaByte& window()
{
    static const auto mask = []
    {
        auto m = std::make_unique<SxImageAlphaByte> (16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                m->setPixel ((x - 8) * (x - 8) + (y - 8) * (y - 8) < 49 ? 255 : 0, x, y);
        return m;
    }();
    return *mask;
}
} // namespace

//==============================================================================
void BM_Lines_ExtractLineSegments (benchmark::State& state)
{
    const auto& lines = lineImage (state);
    // Declared outside the loop so the counter can read it afterwards; it holds the segments of
    // the last pass, not a sum over the passes.
    size_t found = 0;

    for (auto _ : state)
    {
        // A new vector each pass keeps segments from piling up, and puts the growth of its memory
        // inside the measured time.
        std::vector<SxSegment> segments;
        extractLineSegments (lines, segments, 5, 50, 4, 1);
        found = segments.size();
    }

    state.counters["segments"] = (double) found;
    perPixel (state);
}
ARTISTIC_BENCH (BM_Lines_ExtractLineSegments);

void BM_Lines_StrokesFromMaskContours (benchmark::State& state)
{
    // The mask and the colours are picked by the same argument, so their sizes agree.
    const auto& mask = blobMask (state);
    const auto& colours = picture (state);
    size_t made = 0;

    for (auto _ : state)
    {
        std::vector<SxStroke> strokes;
        strokesFromMaskContours (colours, mask, strokes, 2, 0.5f, 10);
        made = strokes.size();
    }

    state.counters["strokes"] = (double) made;
    perPixel (state);
}
ARTISTIC_BENCH (BM_Lines_StrokesFromMaskContours);

void BM_Lines_SketchLinesRgba (benchmark::State& state)
{
    const auto& source = picture (state);
    // Allocated once ahead of the loop. The source is only read, so each pass gets the same input
    // without a fresh copy, and timeOnCopy is not needed.
    SxImageRgbaBytes target (source.width, source.height);

    for (auto _ : state)
        sketchLinesRgba (source, target, nullptr, 6, 1.5f, 1);

    perPixel (state);
}
ARTISTIC_BENCH (BM_Lines_SketchLinesRgba);

void BM_Lines_TextureRelief (benchmark::State& state)
{
    // Called ahead of timeOnCopy, so that choosing the archive is not part of the measured time.
    useBuiltArchive();
    timeOnCopy (state, [] (SxImageRgbaBytes& image)
                { applyTextureRelief (image, 3, 0.5f, resourceFolderPaintReliefs, resourceGouacheTexturePrefix, 1); });
}
ARTISTIC_BENCH (BM_Lines_TextureRelief);

void BM_Lines_GouacheRelief (benchmark::State& state)
{
    useBuiltArchive();
    timeOnCopy (state, [] (SxImageRgbaBytes& image) { applyGouacheRelief (image, 3, 0.5f, 1, resourceFolderPaintReliefs, true, 1); });
}
ARTISTIC_BENCH (BM_Lines_GouacheRelief);

void BM_Lines_RealismRelief (benchmark::State& state)
{
    useBuiltArchive();
    timeOnCopy (state, [] (SxImageRgbaBytes& image) { applyRealismRelief (image, 3, 0.5f, 1, resourceFolderPaintReliefs); });
}
ARTISTIC_BENCH (BM_Lines_RealismRelief);

void BM_Lines_WatercolourOutline (benchmark::State& state)
{
    timeOnCopy (state, [] (SxImageRgbaBytes& image)
                {
                    // A null pointer each pass, so no outline carries over from the pass before;
                    // what the call stores here is freed when the lambda ends. The first call to
                    // window() also builds its 256 pixels, once.
                    std::unique_ptr<SxImageAlphaByte> outline;
                    watercolourOutline (image, outline, window(), 0.5f, 0.5f, 0.5f, 3, true);
                });
}
ARTISTIC_BENCH (BM_Lines_WatercolourOutline);

void BM_Lines_WatercolourGrain (benchmark::State& state)
{
    const auto s = sizeOf (state);
    SxImageAlphaByte mask (s.w, s.h);
    // Counts up before each use, so the passes of one run take seeds 1, 2, 3 and so on.
    int seed = 0;

    for (auto _ : state)
        makeWatercolourGrain (mask, ++seed, 1); // a new seed each time: no kept grain

    // The library may call this function several times while it looks for an iteration count, and
    // the seed starts again from 0 each time. Dropping the kept grains here stops a later call
    // from meeting its own seeds in the cache.
    clearWatercolourGrainCache();
    perPixel (state);
}
ARTISTIC_BENCH (BM_Lines_WatercolourGrain);

void BM_Lines_GrainTexture (benchmark::State& state)
{
    useBuiltArchive();
    const auto s = sizeOf (state);
    // Made once and not reset between passes, so each pass starts from whatever the one before
    // left in it.
    SxImageAlphaByte mask (s.w, s.h);

    for (auto _ : state)
        applyGrainTexture (mask, 1, 1);

    perPixel (state);
}
ARTISTIC_BENCH (BM_Lines_GrainTexture);

void BM_Lines_DrawPencilSketch (benchmark::State& state)
{
    // The same image is source and target here, so the sketch is drawn over its own input;
    // timeOnCopy keeps the shared picture out of it.
    timeOnCopy (state, [] (SxImageRgbaBytes& image) { drawPencilSketch (image, image, 100, 3, 4, 0.5f, nullptr, 1); });
}
ARTISTIC_BENCH (BM_Lines_DrawPencilSketch);

void BM_Lines_DrawPencilHatching (benchmark::State& state)
{
    timeOnCopy (state, [] (SxImageRgbaBytes& image) { drawPencilHatching (image, image, 4000, 3, 20, 0.5f, 4, 30, 0.5f, nullptr, 1); });
}
ARTISTIC_BENCH (BM_Lines_DrawPencilHatching);

void BM_Lines_DrawOutlineSketch (benchmark::State& state)
{
    timeOnCopy (state, [] (SxImageRgbaBytes& image)
                { drawOutlineSketch (image, image, 100, 3, 4, 0.5f, nullptr, 1, 0x202020ffu, 0.5f); });
}
ARTISTIC_BENCH (BM_Lines_DrawOutlineSketch);

//==============================================================================
#if VANTROKE_HAVE_OPENCV
void BM_Peer_OpenCV_LineSegmentDetector (benchmark::State& state)
{
    const auto& lines = lineImage (state);
    const cv::Mat input = wrap (lines);
    // Created once, outside the loop, so that only detect is measured and not the detector's
    // set-up.
    auto detector = cv::createLineSegmentDetector (cv::LSD_REFINE_NONE);
    size_t found = 0;

    for (auto _ : state)
    {
        std::vector<cv::Vec4f> segments;
        detector->detect (input, segments);
        found = segments.size();
    }

    state.counters["segments"] = (double) found;
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_LineSegmentDetector);

void BM_Peer_OpenCV_FindContours (benchmark::State& state)
{
    const auto& mask = blobMask (state);
    cv::Mat binary;
    // The mask holds only 0 and 255, so the threshold of 75 changes no value. It writes into a
    // separate Mat, which leaves the shared mask alone.
    cv::threshold (wrap (mask), binary, 75, 255, cv::THRESH_BINARY);
    size_t found = 0;

    for (auto _ : state)
    {
        // The contours are traced on a working copy, so every pass starts from the same binary
        // image. The clone lies inside the loop and counts towards the peer's time.
        cv::Mat work = binary.clone();
        std::vector<std::vector<cv::Point>> contours;
        // RETR_LIST returns the outlines as a flat list without nesting, and CHAIN_APPROX_SIMPLE
        // keeps only the end points of straight runs, so the counter gives outlines and not
        // points.
        cv::findContours (work, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
        found = contours.size();
    }

    state.counters["contours"] = (double) found;
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_FindContours);
#endif
