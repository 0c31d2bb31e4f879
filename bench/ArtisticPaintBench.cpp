// Oil paint, colour-range HSL, halftone, painterly strokes, sketch tones, masked blends,
// torn edge and spray at preview size (1101 x 825, argument 0) and full size
// (6000 x 4000, argument 1), beside their peers on the same data: OpenCV's
// xphoto::oilPainting, cvtColor with LUT, Sobel and fillPoly, MagickCore's
// OilPaintImage and OrderedPosterizeImage (cv::addWeighted for the blends is
// BM_Peer_OpenCV_AddWeighted of ArtisticBench.cpp). Ours run on the shared pool (all
// CPUs) unless a thread count is named; read process_cpu_ms beside the wall time.

#include "ArtisticBenchSupport.h"
#include "artistic/colour/SxHueSaturation.h"
#include "artistic/paint/SxOilPaint.h"
#include "artistic/paint/SxPainterlyStrokes.h"
#include "artistic/paint/SxSprayStrokes.h"
#include "artistic/tone/SxHalftone.h"
#include "artistic/tone/SxMaskedToneBlends.h"
#include "artistic/tone/SxSketchTones.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxHeightMap.h"
#include "effects/SxShading.h"
#include "effects/SxTornPaperEdge.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

#if VANTROKE_HAVE_OPENCV_XPHOTO
#include <opencv2/xphoto/oilpainting.hpp>
#endif

#if VANTROKE_HAVE_MAGICK
#include <magick/MagickCore.h>
#endif

using namespace artisticbench;

namespace
{
/** A soft disc: the brush shape of the masked oil paint. */
const SxImageAlphaByte& brushShape()
{
    // Built on the first call and shared by all later ones, so the brush costs its 1024 pixels
    // once and not in each pass.
    static const auto mask = []
    {
        auto m = std::make_unique<SxImageAlphaByte> (32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                // The centre lies between the pixels at 15.5 and d reaches 1 at 16 pixels from it.
                // The factor 400 overshoots 255, so the clamp makes a solid core out to about 5.8
                // pixels and a slope beyond it: (23, 15) has d of about 0.47 and gets 212. In the
                // corners d is about 1.37, and the negative result is clamped to 0.
                const float d = std::hypot ((float) x - 15.5f, (float) y - 15.5f) / 16.0f;
                m->setPixel ((uint8_t) std::clamp ((int) ((1.0f - d) * 400.0f), 0, 255), x, y);
            }
        return m;
    }();
    return *mask;
}

//==============================================================================
void oilPaintOfSize (benchmark::State& state, float size)
{
    timeOnCopy (state, [size] (SxImageRgbaBytes& image) { oilPaint (image, size); });
}

void BM_Artistic_OilPaint7 (benchmark::State& state) { oilPaintOfSize (state, 7.0f); }
ARTISTIC_BENCH (BM_Artistic_OilPaint7);

void BM_Artistic_OilPaint15 (benchmark::State& state) { oilPaintOfSize (state, 15.0f); }
ARTISTIC_BENCH (BM_Artistic_OilPaint15);

/** weightedMaskThreaded with a 15-pixel brush at 1, 4 and 8 threads (second argument). */
void BM_Artistic_WeightedMaskThreaded (benchmark::State& state)
{
    // The processor count is shared by the whole program. It is saved here and put back after the
    // timing, since otherwise the entries that follow would run with this entry's thread count.
    const int previous = getNumCpusCached();
    setNumCpusCached ((int) state.range (1));
    timeOnCopy (state, [] (SxImageRgbaBytes& image) { weightedMaskThreaded (image, brushShape(), 15.0f); });
    setNumCpusCached (previous);
}
// Registered by hand because ARTISTIC_BENCH passes one argument and this entry also reads range
// (1). Two sizes by three thread counts make six runs; the size stays first, where picture looks
// for it.
BENCHMARK (BM_Artistic_WeightedMaskThreaded)
    ->ArgsProduct ({ { 0, 1 }, { 1, 4, 8 } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_Artistic_HueSaturation (benchmark::State& state)
{
    const auto& src = picture (state);
    SxImageRgbaBytes dst (src.width, src.height);
    HueSaturationSettings settings;
    // Slots 0, 2 and 5 are set together, with saturation moved both up and down, so one pass
    // covers several different adjustments.
    settings.hue[0] = 20.0, settings.lightness[2] = 30.0, settings.saturation[0] = 25.0, settings.saturation[5] = -60.0;
    settings.feather = 50.0;
    for (auto _ : state)
        settings.apply (src, dst);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_HueSaturation);

// The two entries below differ only in the sample count, 4 against 8, so the gap between their
// times is the price of the extra samples.
void halftoneWithSamples (benchmark::State& state, int samples)
{
    const auto& src = picture (state);
    SxImageRgbaBytes dst (src.width, src.height);
    for (auto _ : state)
        halftoneScreen (src, dst, 2.0f, samples, 1, 0, 0);
    perPixel (state);
}

void BM_Artistic_Halftone4 (benchmark::State& state) { halftoneWithSamples (state, 4); }
ARTISTIC_BENCH (BM_Artistic_Halftone4);

void BM_Artistic_Halftone8 (benchmark::State& state) { halftoneWithSamples (state, 8); }
ARTISTIC_BENCH (BM_Artistic_Halftone8);

void BM_Artistic_GradientField (benchmark::State& state)
{
    const auto& src = picture (state);
    for (auto _ : state)
    {
        // A new context each pass, so the memory for the field is allocated inside the measured
        // time, with nothing reused from the pass before.
        PainterlyStrokeContext context;
        computeGradientField (src, context);
        // Marks the result as used, so the compiler cannot drop the work behind it.
        benchmark::DoNotOptimize (context.magnitude.data());
    }
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_GradientField);

void BM_Artistic_PainterlyStrokes (benchmark::State& state)
{
    // The 15 is the cell size that the fillPoly peer below repeats with its squares.
    timeOnCopy (state, [] (SxImageRgbaBytes& image) { renderPainterlyStrokes (image, nullptr, 15, 1, 0.65f, false); });
}
ARTISTIC_BENCH (BM_Artistic_PainterlyStrokes);

void BM_Artistic_PencilShadeToned (benchmark::State& state)
{
    const auto& src = picture (state);
    SxImageRgbaBytes dst (src.width, src.height);
    // The target comes first here, while halftoneScreen above takes the source first.
    for (auto _ : state)
        pencilShadeToned (dst, src, 0.8f, 0.6f, 1.1f);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_PencilShadeToned);

/** A masked blend of the picture with a flat colour through the picture's grey. */
template <typename Blend>
void maskedBlend (benchmark::State& state, Blend&& blend)
{
    const auto& src = picture (state);
    // All images are made ahead of the loop, so only the blend is measured. The blend reads src,
    // colour and mask as constants and writes to dst, which lets the passes repeat without a
    // reset.
    SxImageRgbaBytes dst (src.width, src.height), colour (src.width, src.height);
    colour.fill (makePixel (255, 200, 120, 60));
    // The grey of a shaded, noisy picture gives weights that change from pixel to pixel, where a
    // flat mask would show the blend a single weight.
    const SxImageAlphaByte mask (src);
    for (auto _ : state)
        blend (dst, src, colour, mask);
    perPixel (state);
}

void BM_Artistic_DodgeBurnGreyMasked (benchmark::State& state)
{
    maskedBlend (state, [] (auto& dst, const auto& src, const auto& colour, const auto& mask)
                 { blendDodgeBurnGreyMasked (dst, src, colour, mask, 0.45f); });
}
ARTISTIC_BENCH (BM_Artistic_DodgeBurnGreyMasked);

void BM_Artistic_MultiplyMasked (benchmark::State& state)
{
    maskedBlend (state, [] (auto& dst, const auto& src, const auto& colour, const auto& mask)
                 { blendMultiplyMasked (dst, src, colour, mask, 0.8f); });
}
ARTISTIC_BENCH (BM_Artistic_MultiplyMasked);

void BM_Artistic_TornPaperEdge (benchmark::State& state)
{
    const auto& photo = picture (state);
    SxImageRgbaBytes image (photo.width, photo.height);
    SxImageAlphaByte mask (photo.width, photo.height), paper (photo.width, photo.height);
    auto field = SxHeightMap::create (photo.width, photo.height);
    SxShading shading;
    // Ties the edge to the longer side of the picture: 1101 gives about 1.08 and 6000 about 5.86.
    const float scale = (float) std::max (photo.width, photo.height) / 1024.0f;

    for (auto _ : state)
    {
        // The edge is rendered into image, so it is filled with white again and the mask's
        // rectangle redrawn before each pass; otherwise a pass would start from the last torn
        // result. The clock stands still meanwhile, as this is set-up.
        state.PauseTiming();
        image.fill (0xffffffffu);
        mask.fillRect ({ (float) photo.width * 0.1f, (float) photo.height * 0.1f, (float) photo.width * 0.9f, (float) photo.height * 0.9f }, 255);
        state.ResumeTiming();
        renderTornPaperEdge (image, photo, mask, field.get(), &paper, 0.5f, 0.5f, 0xf4efe6ffu, 3, 0, 2.0f, scale, 0, &shading, 0.5f);
    }
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_TornPaperEdge);

void BM_Artistic_SprayStrokes (benchmark::State& state)
{
    const auto& mask = blobMask (state);
    const auto& source = picture (state);
    // The lambda captures by reference, which holds because mask and source are kept images that
    // outlive the call. The image it paints on starts as a copy of that same source.
    timeOnCopy (state, [&] (SxImageRgbaBytes& image) { sprayStrokes (image, &source, mask, 3.0f, 8.0f, true, 0u, 1.5f, 1.0f); });
}
ARTISTIC_BENCH (BM_Artistic_SprayStrokes);

//==============================================================================
#if VANTROKE_HAVE_OPENCV
cv::Mat bgrOf (const SxImageRgbaBytes& image)
{
    // Returns a Mat with its own memory and no alpha, since the HLS conversion and the oil
    // painting take three channels. The callers convert ahead of their loops, so this is not
    // timed.
    cv::Mat bgr;
    cv::cvtColor (wrap (image), bgr, cv::COLOR_RGBA2BGR);
    return bgr;
}

void BM_Peer_OpenCV_HlsLut (benchmark::State& state)
{
    const cv::Mat in = bgrOf (picture (state));
    cv::Mat hls, out, table (1, 256, CV_8UC3);
    // One table column per channel, in the order hue, lightness, saturation. Hue turns by 14 and
    // wraps, so 250 becomes 8; lightness rises by 20 and stops at 255; saturation drops to three
    // quarters, so 200 becomes 150. The wrap at 256 relies on the _FULL conversions, which spread
    // hue over the whole byte.
    for (int i = 0; i < 256; ++i)
        table.at<cv::Vec3b> (i) = cv::Vec3b ((uchar) ((i + 14) % 256), (uchar) std::min (255, i + 20), (uchar) (i * 3 / 4));
    for (auto _ : state)
    {
        cv::cvtColor (in, hls, cv::COLOR_BGR2HLS_FULL);
        // Works in place. The next pass fills hls again from the untouched input, so the shifts do
        // not add up.
        cv::LUT (hls, table, hls);
        cv::cvtColor (hls, out, cv::COLOR_HLS2BGR_FULL);
    }
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_HlsLut);

void BM_Peer_OpenCV_Sobel (benchmark::State& state)
{
    const cv::Mat in = wrap (picture (state));
    cv::Mat dx, dy;
    for (auto _ : state)
    {
        // Slopes can be negative, so the output is signed 16-bit. Both directions are taken over
        // all four channels, and dx and dy keep their memory after the first pass.
        cv::Sobel (in, dx, CV_16S, 1, 0, 7);
        cv::Sobel (in, dy, CV_16S, 0, 1, 7);
    }
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_Sobel);

/** One filled square per painterly cell (cell 15), each in its own colour. */
void BM_Peer_OpenCV_FillPolyCells (benchmark::State& state)
{
    // The clone is essential: wrap only borrows the kept picture, and drawing through it would
    // change the input of the entries that run later.
    cv::Mat out = wrap (picture (state)).clone();
    std::vector<std::vector<cv::Point>> cells;
    // The grid starts at -8, so the first squares lie partly outside and fillPoly clips them. The
    // preview size gives 74 by 56, or 4144 cells. A square covers x + 1 to x + 14 with both ends
    // included, which leaves one pixel free between neighbours.
    for (int y = -8; y < out.rows; y += 15)
        for (int x = -8; x < out.cols; x += 15)
            cells.push_back ({ { x + 1, y + 1 }, { x + 14, y + 1 }, { x + 14, y + 14 }, { x + 1, y + 14 } });
    // One call per cell, because fillPoly takes a single colour for all the polygons it is given.
    for (auto _ : state)
        for (size_t i = 0; i < cells.size(); ++i)
            cv::fillPoly (out, std::vector<std::vector<cv::Point>> { cells[i] }, cv::Scalar ((double) (i % 256), 90, 160, 255));
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_FillPolyCells);
#endif

#if VANTROKE_HAVE_OPENCV_XPHOTO
void openCvOilPainting (benchmark::State& state, int size)
{
    // Converted once ahead of the loop, so the figure covers the painting alone.
    const cv::Mat in = bgrOf (picture (state));
    cv::Mat out;
    for (auto _ : state)
        cv::xphoto::oilPainting (in, out, size, 1);
    perPixel (state);
}

// Neighbourhoods of 7 x 7 and 15 x 15 (size 3 and 7 in OpenCV's terms), 256 levels.
void BM_Peer_OpenCV_OilPainting7 (benchmark::State& state) { openCvOilPainting (state, 3); }
ARTISTIC_BENCH (BM_Peer_OpenCV_OilPainting7);

void BM_Peer_OpenCV_OilPainting15 (benchmark::State& state) { openCvOilPainting (state, 7); }
ARTISTIC_BENCH (BM_Peer_OpenCV_OilPainting15);
#endif

#if VANTROKE_HAVE_MAGICK
/** The picture as a MagickCore image, for as long as the call runs. */
template <typename Op>
void withMagickImage (benchmark::State& state, Op&& op)
{
    // MagickCore must be started before its other functions are used. The static runs this once
    // per process, however many entries come through here.
    static const bool started = [] { MagickCoreGenesis (nullptr, MagickFalse); return true; }();
    (void) started;
    const auto& src = picture (state);
    ExceptionInfo* exception = AcquireExceptionInfo();
    // Copies the pixels into an image that MagickCore owns, which keeps the shared picture out of
    // reach of op and is why DestroyImage is needed below.
    Image* image = ConstituteImage ((size_t) src.width, (size_t) src.height, "ARGB", CharPixel, src.pixels, exception);
    // The op holds the timing loop, so making and destroying this image stay outside it; perPixel
    // has to follow, once the iterations are known.
    op (image, exception);
    DestroyImage (image);
    DestroyExceptionInfo (exception);
    perPixel (state);
}

void magickOilPaint (benchmark::State& state, double radius)
{
    withMagickImage (state, [&] (Image* image, ExceptionInfo* exception)
                     {
        // OilPaintImage returns a new image each time. Destroying it in the same pass keeps the
        // full-size results from piling up, and the release counts as part of the peer's time.
        for (auto _ : state)
            DestroyImage (OilPaintImage (image, radius, exception)); });
}

// A radius of 3 spans 2 x 3 + 1 = 7 pixels, and the 7 used below spans 15, matching the sizes of
// our own two entries.
void BM_Peer_Magick_OilPaint7 (benchmark::State& state) { magickOilPaint (state, 3.0); }
ARTISTIC_BENCH (BM_Peer_Magick_OilPaint7);

void BM_Peer_Magick_OilPaint15 (benchmark::State& state) { magickOilPaint (state, 7.0); }
ARTISTIC_BENCH (BM_Peer_Magick_OilPaint15);

/** The 8 x 8 orthogonal halftone map on a copy made outside the timing. */
void BM_Peer_Magick_OrderedPosterize (benchmark::State& state)
{
    withMagickImage (state, [&] (Image* image, ExceptionInfo* exception)
                     {
        for (auto _ : state)
        {
            // The posterizing changes its image in place, so each pass needs a new copy or it
            // would work on an already reduced picture. Only the middle call is timed; the clock
            // must run again before the pass ends, because the benchmark loop expects a running
            // timer.
            state.PauseTiming();
            Image* copy = CloneImage (image, 0, 0, MagickTrue, exception);
            state.ResumeTiming();
            OrderedPosterizeImage (copy, "h8x8o", exception);
            state.PauseTiming();
            DestroyImage (copy);
            state.ResumeTiming();
        } });
}
ARTISTIC_BENCH (BM_Peer_Magick_OrderedPosterize);
#endif
} // namespace
