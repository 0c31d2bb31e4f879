// The artistic operations at preview size (1101 x 825, argument 0) and full size
// (6000 x 4000, argument 1), each beside its peer on the same data: OpenCV (LUT, remap,
// inRange, floodFill, cvtColor, connected components, fillPoly, addWeighted,
// medianBlur), MagickCore (SpreadImage) and libimagequant (remap without dither to a
// fixed palette). Ours run on the shared pool (all CPUs), the peers with their own
// default threading; read process_cpu_ms beside the wall time on a shared machine.

#include "ArtisticBenchSupport.h"
#include "artistic/colour/SxPaletteReplace.h"
#include "artistic/colour/SxSelectionMasks.h"
#include "artistic/regions/SxRegionLabels.h"
#include "artistic/texture/SxGrain.h"
#include "artistic/texture/SxTextureDisplace.h"
#include "artistic/tone/SxBlends.h"
#include "artistic/tone/SxToneCurves.h"
#include "core/image/SxPixelOps.h"
#include "filters/colour/SxColourModels.h"

#include <benchmark/benchmark.h>
#include <libimagequant.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#if VANTROKE_HAVE_MAGICK
#include <magick/MagickCore.h>
#endif

using namespace artisticbench;

namespace
{
// Sixteen opaque colours, shared by the palette replacement benchmark and its libimagequant peer
// so that both map to the same set. The multipliers are odd, so each channel steps through
// different bytes modulo 256 and no colour repeats: i = 1 gives (53, 97, 151), i = 5 gives (9,
// 229, 243).
const std::vector<uint32_t> palette16 = []
{
    std::vector<uint32_t> p;
    for (int i = 0; i < 16; ++i)
        p.push_back (makePixel (255, (uint32_t) (i * 53 % 256), (uint32_t) (i * 97 % 256), (uint32_t) (i * 151 % 256)));
    return p;
}();

//==============================================================================
void BM_Artistic_CurvesAdjust (benchmark::State& state)
{
    const auto& src = picture (state);
    SxImageRgbaBytes dst (src.width, src.height);
    for (auto _ : state)
        curvesAdjust (dst, src, 0.2f, 0.4f, 0, 0.0f, 0.0f);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_CurvesAdjust);

// Four levels give buckets of 64 and a step of 85, so 200 falls in bucket 3 and becomes 255. The
// call overwrites its input, which is why it goes through timeOnCopy and not a plain loop over the
// shared picture.
void BM_Artistic_Posterise (benchmark::State& state)
{
    timeOnCopy (state, [] (SxImageRgbaBytes& image) { posterise (image, 4); });
}
ARTISTIC_BENCH (BM_Artistic_Posterise);

void BM_Artistic_MakeGrain (benchmark::State& state)
{
    const auto s = sizeOf (state);
    SxImageAlphaByte plane (s.w, s.h);
    for (auto _ : state)
        makeGrain (plane, 40.0f, 1.0f, 7);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_MakeGrain);

void BM_Artistic_FillValueNoise (benchmark::State& state)
{
    const auto s = sizeOf (state);
    SxImageAlphaByte plane (s.w, s.h);
    for (auto _ : state)
        fillValueNoise (plane, 3, 1.0f, 10.0f, 4.0f, 1.0f);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_FillValueNoise);

void BM_Artistic_DisplaceByTexture (benchmark::State& state)
{
    const auto& src = picture (state);
    SxImageRgbaBytes dst (src.width, src.height);
    SxImageAlphaByte texture (256, 256);
    // With i = y x 256 + x this reduces to (37 x + 11 y) & 255, the same pattern the cv::remap
    // peer uses for its offsets: x = 3, y = 2 gives 133 in both. Change the two together or the
    // displacements stop being comparable.
    for (int i = 0; i < 256 * 256; ++i)
        texture.pixels[i] = (uint8_t) ((i * 37 + i / 256 * 11) & 255);
    for (auto _ : state)
        displaceByTexture (src, dst, texture, 2.0f, 6.0f);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_DisplaceByTexture);

void BM_Artistic_Scatter (benchmark::State& state)
{
    const auto& src = picture (state);
    SxImageRgbaBytes dst (src.width, src.height);
    // The 6.0 is the same figure the MagickCore peer passes to SpreadImage as its radius.
    for (auto _ : state)
        scatterPixelsRgba (src, dst, 6.0f, 11);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_Scatter);

void BM_Artistic_PaletteReplace (benchmark::State& state)
{
    timeOnCopy (state, [] (SxImageRgbaBytes& image)
                {
        // palette16 is const and is also read by the libimagequant peer, so the call gets its own
        // copy. Copying 16 entries costs next to nothing beside a whole image.
        auto p = palette16;
        replaceColoursWithPalette (image, p, false); });
}
ARTISTIC_BENCH (BM_Artistic_PaletteReplace);

void BM_Artistic_ColourRangeMask (benchmark::State& state)
{
    const auto& src = picture (state);
    SxImageAlphaByte mask (src.width, src.height);
    for (auto _ : state)
        colourRangeMask (src, mask, makePixel (255, 120, 110, 100), 40, 255);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_ColourRangeMask);

void BM_Artistic_LabDistanceMask (benchmark::State& state)
{
    const auto& src = picture (state);
    SxImageAlphaByte mask (src.width, src.height);
    for (auto _ : state)
        labDistanceMask (src, mask, { makePixel (255, 200, 60, 40), makePixel (255, 40, 90, 200) }, 25.0f);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_LabDistanceMask);

void BM_Artistic_FloodSelect (benchmark::State& state)
{
    const auto& blobs = blobMask (state);
    SxImageRgbaBytes image (blobs.width, blobs.height);
    image.copyFromAlphaByte (blobs);
    SxImageAlphaByte mask (blobs.width, blobs.height);
    for (auto _ : state)
    {
        // Each iteration must start from an empty mask, or it would run over the selection left by
        // the one before. The clear is part of the measured time, whereas the cv::floodFill peer
        // pauses the clock while it restores its input.
        std::memset (mask.pixels, 0, (size_t) mask.width * (size_t) mask.height);
        floodSelect (image, mask, { 0.0f, 0.0f }, 30.0f, 30.0f, 30.0f, 30.0f);   // the black background
    }
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_FloodSelect);

void BM_Artistic_LabelRegions (benchmark::State& state)
{
    const auto& blobs = blobMask (state);
    RegionLabelMap map (blobs.width, blobs.height);
    for (auto _ : state)
    {
        // Fresh vectors in each iteration keep results from piling up across iterations; their
        // allocations therefore count in the measured time. The label map is allocated once and
        // reused.
        std::vector<SxBounds> regions;
        std::vector<SxStrokePoint> seeds;
        labelRegions (blobs, &map, regions, seeds, 128, true);
        benchmark::DoNotOptimize (regions.data());
    }
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_LabelRegions);

// A closed star around the image centre whose 100 points alternate between an outer and an inner
// radius, giving 50 spikes and many edge crossings per row. The last point is not joined to the
// first here; the fill has to close the outline. Both polygon benchmarks use it, so they fill the
// same shape.
std::vector<SxStrokePoint> starPolygon (const Size& s)
{
    std::vector<SxStrokePoint> points;
    for (int i = 0; i < 100; ++i)
    {
        // Radii follow the shorter side, which keeps the star inside the image. At 6000 x 4000
        // they are 1920 and 800, so point 0 lies at (4920, 2000) and the spikes stay within rows
        // 80 to 3920.
        const float a = (float) i / 100.0f * 6.2831853f, r = (i % 2 == 0 ? 0.48f : 0.2f) * (float) std::min (s.w, s.h);
        points.push_back ({ (float) s.w / 2 + r * std::cos (a), (float) s.h / 2 + r * std::sin (a) });
    }
    return points;
}

void BM_Artistic_FillPolygon (benchmark::State& state)
{
    const auto s = sizeOf (state);
    SxImageAlphaByte mask (s.w, s.h);
    const auto points = starPolygon (s);
    for (auto _ : state)
        fillPolygonAlpha (mask, points, 1.0f);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_FillPolygon);

void BM_Artistic_SoftLightTriple (benchmark::State& state)
{
    const auto& src = picture (state);
    SxImageRgbaBytes dst (src.width, src.height), blend (src.width, src.height);
    blend.fill (makePixel (255, 200, 120, 60));
    for (auto _ : state)
        softLightTriple (dst, src, blend);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_SoftLightTriple);

void BM_Artistic_BlendFourLevels (benchmark::State& state)
{
    const auto& src = picture (state);
    SxImageRgbaBytes top (src.width, src.height), upper (src.width, src.height), lower (src.width, src.height);
    // The three layers are flat colours and, like the mask, are prepared once before timing, so
    // the lambda holds nothing but the blend itself.
    top.fill (0xffffffffu);
    upper.fill (makePixel (200, 200, 100, 50));
    lower.fill (makePixel (255, 20, 40, 60));
    SxImageAlphaByte mask (src);
    timeOnCopy (state, [&] (SxImageRgbaBytes& image) { blendFourLevels (image, top, upper, lower, mask); });
}
ARTISTIC_BENCH (BM_Artistic_BlendFourLevels);

void BM_Artistic_MedianHistogram (benchmark::State& state)
{
    const auto& src = picture (state);
    SxImageRgbaBytes dst (src.width, src.height);
    for (auto _ : state)
        medianFilterHistogram (src, dst, 3.0f);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_MedianHistogram);

void BM_Artistic_RgbToHsv (benchmark::State& state)
{
    const auto& src = picture (state);
    std::vector<uint32_t> out ((size_t) src.width * (size_t) src.height);
    // A plain loop on the calling thread, one pixel per call, so this measures the conversion
    // function and not the shared pool.
    for (auto _ : state)
        for (size_t i = 0; i < out.size(); ++i)
        {
            const uint32_t p = src.pixels[i];
            // rgbToHsv works in place: h, s and v go in holding red, green and blue and come back
            // as the converted values.
            int h = (int) pixelRed (p), s = (int) pixelGreen (p), v = (int) pixelBlue (p);
            rgbToHsv (h, s, v);
            // Packs the three results into one word so that each is stored. The fields stay apart
            // as long as h is below 512 and s below 256: h = 200, s = 100, v = 50 gives 200 +
            // 51200 + 6553600 = 6605000.
            out[i] = (uint32_t) (h | s << 9 | v << 17);
        }
    perPixel (state);
}
ARTISTIC_BENCH (BM_Artistic_RgbToHsv);

// The conversion replaces each pixel, so a second pass over the same image would take HSL bytes
// for RGB; hence timeOnCopy. The loop runs on the calling thread.
void BM_Artistic_RgbToHslPixel (benchmark::State& state)
{
    timeOnCopy (state, [] (SxImageRgbaBytes& image)
                {
        const size_t count = (size_t) image.width * (size_t) image.height;
        for (size_t i = 0; i < count; ++i)
            rgbToHslPixel (image.pixels[i]); });
}
ARTISTIC_BENCH (BM_Artistic_RgbToHslPixel);

//==============================================================================
// libimagequant: the same 16 colours as a fixed palette, remapped without dither.
void BM_Peer_ImageQuantRemap (benchmark::State& state)
{
    const auto& src = picture (state);
    // libimagequant wants bytes in the order R, G, B, A, while a packed pixel has alpha in its
    // lowest byte, so the picture is unpacked first. The library keeps a pointer to this buffer
    // and does not copy it, so the buffer must outlive the liq_image.
    std::vector<uint8_t> rgba ((size_t) src.width * (size_t) src.height * 4);
    for (size_t i = 0; i < (size_t) src.width * (size_t) src.height; ++i)
    {
        const uint32_t p = src.pixels[i];
        rgba[i * 4] = (uint8_t) pixelRed (p), rgba[i * 4 + 1] = (uint8_t) pixelGreen (p);
        rgba[i * 4 + 2] = (uint8_t) pixelBlue (p), rgba[i * 4 + 3] = (uint8_t) pixelAlpha (p);
    }

    liq_attr* attr = liq_attr_create();
    // The limit equals the number of fixed colours added below, which leaves no room for the
    // quantiser to choose colours of its own.
    liq_set_max_colors (attr, (int) palette16.size());
    liq_image* image = liq_image_create_rgba (attr, rgba.data(), src.width, src.height, 0);
    for (const uint32_t c : palette16)
        liq_image_add_fixed_color (image, liq_color { (unsigned char) pixelRed (c), (unsigned char) pixelGreen (c), (unsigned char) pixelBlue (c), 255 });
    liq_result* result = nullptr;
    if (liq_image_quantize (image, attr, &result) != LIQ_OK)
    {
        state.SkipWithError ("libimagequant refused the palette");
        return;
    }

    // Must be set before the remap. Any level above 0 switches on error diffusion, which does more
    // work per pixel than the plain nearest-colour search compared here.
    liq_set_dithering_level (result, 0.0f);
    // One index byte per pixel; the remap call checks the size and refuses a smaller buffer. The
    // preview size needs 1101 x 825 = 908325 bytes.
    std::vector<uint8_t> indices ((size_t) src.width * (size_t) src.height);

    for (auto _ : state)
        liq_write_remapped_image (result, image, indices.data(), indices.size());

    liq_result_destroy (result);
    liq_image_destroy (image);
    liq_attr_destroy (attr);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_ImageQuantRemap);

#if VANTROKE_HAVE_OPENCV
void BM_Peer_OpenCV_Lut (benchmark::State& state)
{
    const cv::Mat in = wrap (picture (state));
    // cv::LUT needs exactly 256 entries and either one channel or as many as the image. With four,
    // each channel gets its own curve: a byte of 100 becomes 100, 155, 50 or 100 in channels 0 to
    // 3.
    cv::Mat table (1, 256, CV_8UC4), out;
    for (int i = 0; i < 256; ++i)
        table.at<cv::Vec4b> (i) = cv::Vec4b ((uchar) i, (uchar) (255 - i), (uchar) (i / 2), (uchar) i);
    for (auto _ : state)
        cv::LUT (in, table, out);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_Lut);

void BM_Peer_OpenCV_Remap (benchmark::State& state)
{
    const cv::Mat in = wrap (picture (state));
    cv::Mat mapX (in.rows, in.cols, CV_32FC1), mapY (in.rows, in.cols, CV_32FC1), out;
    for (int y = 0; y < in.rows; ++y)
        for (int x = 0; x < in.cols; ++x)
        {
            // The maps hold absolute source positions, built before timing. The pattern value c
            // sets both the angle and the distance, up to 6 pixels. At x = 3, y = 2 it is 133 /
            // 255, which gives about (2.58, -1.10); positions outside the image like this one take
            // the default constant border.
            const float c = (float) ((x * 37 + y * 11) & 255) / 255.0f;
            mapX.at<float> (y, x) = (float) x + std::sin (c * 6.2831853f) * c * 6.0f;
            mapY.at<float> (y, x) = (float) y + std::cos (c * 6.2831853f) * c * 6.0f;
        }
    for (auto _ : state)
        cv::remap (in, out, mapX, mapY, cv::INTER_NEAREST);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_Remap);

void BM_Peer_OpenCV_InRange (benchmark::State& state)
{
    const cv::Mat in = wrap (picture (state));
    cv::Mat out;
    for (auto _ : state)
        cv::inRange (in, cv::Scalar (0, 81, 71, 61), cv::Scalar (255, 159, 149, 139), out);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_InRange);

/** cvtColor from RGB with the code (the conversion measured, not the RGBA unpacking). */
void openCvConversion (benchmark::State& state, int code)
{
    cv::Mat rgb;
    cv::cvtColor (wrap (picture (state)), rgb, cv::COLOR_RGBA2RGB);
    cv::Mat out;
    for (auto _ : state)
        cv::cvtColor (rgb, out, code);
    perPixel (state);
}

void BM_Peer_OpenCV_CvtColorLab (benchmark::State& state) { openCvConversion (state, cv::COLOR_RGB2Lab); }
ARTISTIC_BENCH (BM_Peer_OpenCV_CvtColorLab);

// The FULL variant spreads hue over the whole byte; the plain 8-bit code stores degrees halved,
// ending below 180.
void BM_Peer_OpenCV_CvtColorHsv (benchmark::State& state) { openCvConversion (state, cv::COLOR_RGB2HSV_FULL); }
ARTISTIC_BENCH (BM_Peer_OpenCV_CvtColorHsv);

void BM_Peer_OpenCV_CvtColorHls (benchmark::State& state) { openCvConversion (state, cv::COLOR_RGB2HLS_FULL); }
ARTISTIC_BENCH (BM_Peer_OpenCV_CvtColorHls);

void BM_Peer_OpenCV_FloodFill (benchmark::State& state)
{
    const auto& blobs = blobMask (state);
    cv::Mat grey = wrap (blobs).clone(), work;
    for (auto _ : state)
    {
        state.PauseTiming();
        // floodFill writes 128 into its input, so without this restore the next iteration would
        // start from a changed seed. The copy is kept out of the measured time, and work keeps its
        // buffer after the first one.
        grey.copyTo (work);
        state.ResumeTiming();
        // FIXED_RANGE compares each pixel with the seed and not with its neighbour, so the
        // tolerance cannot drift along a gradient. From a seed of 0, a grey of 30 is filled and 31
        // is not. The 4 selects edge neighbours without diagonals.
        cv::floodFill (work, cv::Point (0, 0), cv::Scalar (128), nullptr, cv::Scalar (30), cv::Scalar (30), 4 | cv::FLOODFILL_FIXED_RANGE);
    }
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_FloodFill);

void BM_Peer_OpenCV_ConnectedComponents (benchmark::State& state)
{
    const cv::Mat in = wrap (blobMask (state));
    cv::Mat labels, stats, centroids;
    // Every non-zero pixel counts as foreground, with 4-connectivity. CV_16U labels limit the
    // result to 65535 values, background included.
    for (auto _ : state)
        cv::connectedComponentsWithStats (in, labels, stats, centroids, 4, CV_16U);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_ConnectedComponents);

void BM_Peer_OpenCV_FillPoly (benchmark::State& state)
{
    const auto s = sizeOf (state);
    cv::Mat mask (s.h, s.w, CV_8UC1, cv::Scalar (0));
    std::vector<cv::Point> points;
    // cv::Point holds integers, so the star's corners are truncated: at full size, point 1 at
    // about (3798.4, 2050.2) becomes (3798, 2050). fillPoly closes the outline itself and takes a
    // list of contours, hence the nested vector.
    for (const auto& p : starPolygon (s))
        points.emplace_back ((int) p.x, (int) p.y);
    const std::vector<std::vector<cv::Point>> polygons { points };
    for (auto _ : state)
        cv::fillPoly (mask, polygons, cv::Scalar (255));
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_FillPoly);

void BM_Peer_OpenCV_AddWeighted (benchmark::State& state)
{
    const cv::Mat in = wrap (picture (state));
    cv::Mat other (in.rows, in.cols, CV_8UC4, cv::Scalar (60, 120, 200, 255)), out;
    // The weights add up to 1, so no result leaves the byte range: 100 against 60 gives 60 + 24 =
    // 84.
    for (auto _ : state)
        cv::addWeighted (in, 0.6, other, 0.4, 0.0, out);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_AddWeighted);

void BM_Peer_OpenCV_MedianBlur (benchmark::State& state)
{
    const cv::Mat in = wrap (picture (state));
    cv::Mat out;
    // The last argument is the full window width, not a radius: 7 = 2 x 3 + 1 matches the radius 3
    // given to the histogram median. Windows above 5 are accepted for 8-bit images only.
    for (auto _ : state)
        cv::medianBlur (in, out, 7);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_OpenCV_MedianBlur);
#endif

#if VANTROKE_HAVE_MAGICK
void BM_Peer_Magick_Spread (benchmark::State& state)
{
    // MagickCore must be initialised before any other call to it. The function-local static does
    // this once, however many times and sizes the benchmark is run with.
    static const bool started = [] { MagickCoreGenesis (nullptr, MagickFalse); return true; }();
    (void) started;
    const auto& src = picture (state);
    ExceptionInfo* exception = AcquireExceptionInfo();
    // The "ARGB" map matches the packed pixels as they lie in little-endian memory, alpha first.
    // ConstituteImage copies them into an image of its own, so the shared picture is not touched.
    Image* image = ConstituteImage ((size_t) src.width, (size_t) src.height, "ARGB", CharPixel, src.pixels, exception);

    // SpreadImage leaves its input alone and returns a new image, which has to be destroyed in
    // each iteration to keep memory from growing. Its allocation and release are thus part of the
    // measured time.
    for (auto _ : state)
        DestroyImage (SpreadImage (image, 6.0, exception));

    DestroyImage (image);
    DestroyExceptionInfo (exception);
    perPixel (state);
}
ARTISTIC_BENCH (BM_Peer_Magick_Spread);
#endif
} // namespace
