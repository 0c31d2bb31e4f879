// The GPU image operations (the SxImageRgbaBytes ...Gpu members: tile plan, tile pass,
// per-tile chains) on llvmpipe, at 1101 x 825 (argument 0) and 24 megapixels (argument 1),
// beside the CPU road and a peer on the same photo:
// - Gaussian sigma 20, box size 8, motion length 20 and unsharp sigma 4 beside
//   gaussianBlurRgba, boxBlurRgba, motionBlurRgba (twice: the GPU walk runs in both
//   passes), unsharpMaskRgba and cv::GaussianBlur (the box chain's deviation 6.06), cv::blur;
// - the two-pass bilateral (radius 5) beside cv::bilateralFilter and CImg's bilateral
//   (bilateralBlurRgbaCImg, 1101 x 825 only);
// - the direction map, smoothing along it (length 5, 5 passes) and the line-integral sweep
//   along a CImg field (amplitude 12.5, angle step 30) beside smoothAnisotropic (the same
//   field) and CImg's blur_anisotropic (smoothAnisotropicCImg, 1101 x 825 only);
// - resize to half beside resize (quality 1) and cv::resize INTER_LINEAR;
// - local contrast (radius 40, intensity 0.5) beside the same steps with cv::resize,
//   cv::GaussianBlur and cv::addWeighted (the eighth-size copy blurred, read back at full
//   size);
// - overlay, lighten and vivid light / colour burn of a mirrored copy beside the layer
//   blend modes and vips_composite2;
// - lookup through a 512 x 512 table beside a CPU loop.
// Every entry reports process_cpu_ms beside the wall time.
//
// llvmpipe reads its thread count once, when the driver loads: run with LP_NUM_THREADS set,
//     LP_NUM_THREADS=4 ./build/bench/vantroke_bench --benchmark_filter=GpuOps

#include "GpuBenchPhoto.h"

#include "artistic/SxBlendModes.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/SxBoxBlur.h"
#include "filters/blurs/SxGaussianBlur.h"
#include "filters/blurs/SxMotionBlur.h"
#include "filters/cimg/SxCImgBridge.h"
#include "filters/cimg/SxLineIntegral.h"
#include "gpu/filters/GPUImageBilateralFilters.h"
#include "gpu/operations/GPUOperationPlans.h"

#include <benchmark/benchmark.h>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#if VANTROKE_HAVE_VIPS
#include <vips/vips.h>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace
{
using Op = std::function<void (SxImageRgbaBytes&, benchmark::State&)>;

/** Runs op on a fresh copy of the photo per iteration (the copy and prepare untimed);
    reports the process's CPU time per iteration. */
void timeOp (benchmark::State& state, const Op& op, const std::function<void (const SxImageRgbaBytes&)>& prepare)
{
    const auto& photo = gpubench::photo (state.range (0));

    if (prepare != nullptr)
        prepare (photo);

    gpubench::timeWithProcessCpu (state, photo, [&] (SxImageRgbaBytes& image) { op (image, state); });
}

/** A GPU operation: its false marks the benchmark. */
Op gpu (std::function<bool (SxImageRgbaBytes&)> run)
{
    return [run] (SxImageRgbaBytes& image, benchmark::State& state)
    {
        if (! run (image))
            state.SkipWithError ("the GPU operation failed");
    };
}

/** A CPU operation with a second image of the photo's size (out, image). */
Op into (std::function<void (SxImageRgbaBytes&, SxImageRgbaBytes&)> run)
{
    return [run] (SxImageRgbaBytes& image, benchmark::State&)
    {
        static std::map<int, std::unique_ptr<SxImageRgbaBytes>> outputs;
        auto& out = outputs[image.width];

        if (out == nullptr)
            out = image.clone();

        run (*out, image);
    };
}

Op cpu (std::function<void (SxImageRgbaBytes&)> run)
{
    return [run] (SxImageRgbaBytes& image, benchmark::State&) { run (image); };
}

//==============================================================================
// Inputs made once per photo size (untimed).

template <typename Make>
const auto& perPhoto (const SxImageRgbaBytes& image, Make make)
{
    static std::map<int, decltype (make())> made;
    auto& entry = made[image.width];

    if (entry == nullptr)
        entry = make();

    return *entry;
}

/** The photo mirrored left to right: the composites' source. */
const SxImageRgbaBytes& mirrored (const SxImageRgbaBytes& image)
{
    return perPhoto (image, [&]
                     {
                         auto copy = gpubench::photo (image.width > 2000 ? 1 : 0).clone();

                         for (int y = 0; y < copy->height; ++y)
                             std::reverse (copy->getLinePointer (y), copy->getLinePointer (y) + copy->width);

                         return copy;
                     });
}

/** The photo's direction map at its own size. */
const SxImageRgbaBytes& directionMap (const SxImageRgbaBytes& image)
{
    return perPhoto (image, [&]
                     {
                         auto map = gpubench::photo (image.width > 2000 ? 1 : 0).clone();
                         map->computeTensorAngleMapGpu (0.0f, 3.0f, true);
                         return map;
                     });
}

/** The CImg field of the photo's grey image. */
const SxCImgFloat& photoField (const SxImageRgbaBytes& image)
{
    return perPhoto (image, [&] { return std::make_unique<SxCImgFloat> (computeStructureTensors (SxImageAlphaByte (gpubench::photo (image.width > 2000 ? 1 : 0)))); });
}

/** A 512 x 512 identity lookup table: 8 x 8 tiles of 64 x 64, blue picking the tile. */
const SxImageRgbaBytes& identityTable()
{
    static const auto table = []
    {
        auto t = std::make_unique<SxImageRgbaBytes> (512, 512);

        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
            {
                const int blue = (y / 64) * 8 + x / 64;
                t->getLinePointer (y)[x] = makePixel (255, (uint32_t) ((x % 64) * 255 / 63), (uint32_t) ((y % 64) * 255 / 63), (uint32_t) (blue * 255 / 63));
            }

        return t;
    }();
    return *table;
}

/** The lookup on the CPU: the two tiles around blue, nearest texels, mixed by strength. */
void lookupCpu (SxImageRgbaBytes& image, const SxImageRgbaBytes& table, float strength)
{
    auto* bytes = reinterpret_cast<uint8_t*> (image.pixels);
    const auto* t = reinterpret_cast<const uint8_t*> (table.pixels);
    const size_t count = (size_t) image.width * (size_t) image.height;

    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* p = bytes + i * 4;
        const float blue = p[3] / 255.0f * 63.0f;
        const int low = (int) blue, high = std::min (low + 1, 63);
        const float f = blue - (float) low;
        const int x = (int) (p[1] / 255.0f * 63.0f + 0.5f), y = (int) (p[2] / 255.0f * 63.0f + 0.5f);
        const uint8_t* a = t + ((size_t) ((low / 8) * 64 + y) * 512 + (size_t) ((low % 8) * 64 + x)) * 4;
        const uint8_t* b = t + ((size_t) ((high / 8) * 64 + y) * 512 + (size_t) ((high % 8) * 64 + x)) * 4;

        for (int c = 1; c < 4; ++c)
        {
            const float looked = a[c] + (b[c] - a[c]) * f;
            p[c] = (uint8_t) (p[c] + (looked - p[c]) * strength + 0.5f);
        }
    }
}

//==============================================================================
#if VANTROKE_HAVE_OPENCV
Op openCv (std::function<void (const cv::Mat&, cv::Mat&)> run, bool threeChannels = false)
{
    return [run, threeChannels] (SxImageRgbaBytes& image, benchmark::State&)
    {
        cv::Mat source (image.height, image.width, CV_8UC4, image.pixels), out;

        if (threeChannels)
        {
            cv::Mat bgr;
            cv::cvtColor (source, bgr, cv::COLOR_BGRA2BGR);
            run (bgr, out);
            return;
        }

        run (source, out);
    };
}
#endif

#if VANTROKE_HAVE_VIPS
VipsImage* vipsOf (const SxImageRgbaBytes& image)
{
    VipsImage* raw = vips_image_new_from_memory (image.pixels, (size_t) image.width * image.height * 4, image.width, image.height, 4, VIPS_FORMAT_UCHAR);
    VipsImage* srgb = nullptr;
    vips_copy (raw, &srgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    g_object_unref (raw);
    return srgb;
}

Op vipsComposite (VipsBlendMode mode)
{
    return [mode] (SxImageRgbaBytes& image, benchmark::State& state)
    {
        static const bool ready = VIPS_INIT ("vantroke_bench") == 0;

        if (! ready)
        {
            state.SkipWithError ("libvips did not start");
            return;
        }

        VipsImage* base = vipsOf (image);
        VipsImage* over = vipsOf (mirrored (image));
        VipsImage* out = nullptr;

        if (vips_composite2 (base, over, &out, mode, nullptr) != 0)
            state.SkipWithError (vips_error_buffer());
        else
        {
            size_t size = 0;
            void* memory = vips_image_write_to_memory (out, &size);
            g_free (memory);
            g_object_unref (out);
        }

        g_object_unref (over);
        g_object_unref (base);
    };
}
#endif

//==============================================================================
struct Entry
{
    const char* name;
    Op op;
    bool fullSize = true; // also at 24 megapixels

    /** Makes the entry's inputs for the photo before the timing. */
    std::function<void (const SxImageRgbaBytes&)> prepare = nullptr;
};

std::vector<Entry> entries()
{
    const float sigmaColour = (float) (bilateralRangeSigmaUniform (1.0f) * 255.0 / std::sqrt (2.0));

    std::vector<Entry> list {
        { "Gaussian20/ours", gpu ([] (SxImageRgbaBytes& i) { return i.gaussianBlurGpu (20.0f, false); }) },
        { "Gaussian20/cpu", into ([] (SxImageRgbaBytes& out, SxImageRgbaBytes& i) { gaussianBlurRgba (out, i, 20.0, -1.0); }) },
        { "Box8/ours", gpu ([] (SxImageRgbaBytes& i) { return i.boxBlurGpu (8.0f, 1.0f, 1); }) },
        { "Box8/cpu", into ([] (SxImageRgbaBytes& out, SxImageRgbaBytes& i) { boxBlurRgba (i, out, 8.0f); }) },
        { "Motion20/ours", gpu ([] (SxImageRgbaBytes& i) { return i.motionBlurGpu (20.0f, 0.5f, 0); }) },
        { "Motion20/cpu", into ([] (SxImageRgbaBytes& out, SxImageRgbaBytes& i)
                                {
                                    motionBlurRgba (i, out, 20.0f, 0.5f, true);
                                    motionBlurRgba (out, i, 20.0f, 0.5f, true);
                                }) },
        { "Unsharp4/ours", gpu ([] (SxImageRgbaBytes& i) { return i.unsharpMaskGpu (4.0f, 1.0f); }) },
        { "Unsharp4/cpu", into ([] (SxImageRgbaBytes& out, SxImageRgbaBytes& i) { unsharpMaskRgba (out, i, 1.15, 1.0); }) },
        { "Bilateral5/ours", gpu ([] (SxImageRgbaBytes& i) { return i.bilateralGpu (5.0f, 1.0f, 1.0f); }) },
        { "Bilateral5/cimg", cpu ([=] (SxImageRgbaBytes& i) { bilateralBlurRgbaCImg (i, 18.0f, sigmaColour, 100.0f, 1); }), false },
        { "TensorMap/ours", gpu ([] (SxImageRgbaBytes& i) { return i.computeTensorAngleMapGpu (0.0f, 3.0f, false); }) },
        { "SmoothAlongMap5/ours", gpu ([] (SxImageRgbaBytes& i) { return i.smoothAnisotropicGpu (directionMap (i), 5.0f, 1.0f, 5); }), true,
          [] (const SxImageRgbaBytes& p) { directionMap (p); } },
        { "FieldSweep30/ours", gpu ([] (SxImageRgbaBytes& i) { return i.smoothAnisotropicFieldGpu (12.5f, 1.0f, 30.0f, 1.0f, &photoField (i), nullptr); }), true,
          [] (const SxImageRgbaBytes& p) { photoField (p); } },
        { "FieldSweep30/cpu", cpu ([] (SxImageRgbaBytes& i) { i.smoothAnisotropic (12.5f, 1.0f, 30.0f, 1.0f, &photoField (i), nullptr); }), true,
          [] (const SxImageRgbaBytes& p) { photoField (p); } },
        { "BlurAnisotropic/cimg", cpu ([] (SxImageRgbaBytes& i) { i.smoothAnisotropicCImg (1.0f, 0.6f, 1); }), false },
        { "ResizeHalf/ours", gpu ([] (SxImageRgbaBytes& i) { return i.resizeGpu ({ (float) (i.width / 2), (float) (i.height / 2) }, 1); }) },
        { "ResizeHalf/cpu", cpu ([] (SxImageRgbaBytes& i) { i.resize (i.width / 2, i.height / 2, 1); }) },
        { "LocalContrast40/ours", gpu ([] (SxImageRgbaBytes& i) { return i.localContrastGpu (40.0f, 0.5f); }) },
        { "Overlay/ours", gpu ([] (SxImageRgbaBytes& i) { return i.overlayGpu (mirrored (i), 1.0f); }) },
        { "Overlay/cpu", cpu ([] (SxImageRgbaBytes& i) { blendImagesWithMode (SxBlendMode::overlay, i, mirrored (i), nullptr); }) },
        { "Lighten/ours", gpu ([] (SxImageRgbaBytes& i) { return i.lightenModeGpu (mirrored (i), 1.0f); }) },
        { "Lighten/cpu", cpu ([] (SxImageRgbaBytes& i) { blendImagesWithMode (SxBlendMode::lighten, i, mirrored (i), nullptr); }) },
        { "VividBurn/ours", gpu ([] (SxImageRgbaBytes& i) { return i.vividLightColorBurnGpu (mirrored (i), 1.0f); }) },
        { "VividBurn/cpu", cpu ([] (SxImageRgbaBytes& i)
                                {
                                    blendImagesWithMode (SxBlendMode::vividLight, i, mirrored (i), nullptr);
                                    blendImagesWithMode (SxBlendMode::colorBurn, i, mirrored (i), nullptr);
                                }) },
        { "Lookup/ours", gpu ([] (SxImageRgbaBytes& i) { return i.lookupGpu (identityTable(), 0.7f); }) },
        { "Lookup/cpu", cpu ([] (SxImageRgbaBytes& i) { lookupCpu (i, identityTable(), 0.7f); }) },
    };

#if VANTROKE_HAVE_OPENCV
    list.push_back ({ "Gaussian20/opencv", openCv ([] (const cv::Mat& s, cv::Mat& o) { cv::GaussianBlur (s, o, cv::Size (0, 0), 6.06); }) });
    list.push_back ({ "Box8/opencv", openCv ([] (const cv::Mat& s, cv::Mat& o) { cv::blur (s, o, cv::Size (17, 17)); }) });
    list.push_back ({ "Bilateral5/opencv", openCv ([=] (const cv::Mat& s, cv::Mat& o) { cv::bilateralFilter (s, o, 11, sigmaColour, 18.0); }, true) });
    list.push_back ({ "ResizeHalf/opencv", openCv ([] (const cv::Mat& s, cv::Mat& o) { cv::resize (s, o, cv::Size (s.cols / 2, s.rows / 2), 0, 0, cv::INTER_LINEAR); }) });
    list.push_back ({ "LocalContrast40/opencv", openCv ([] (const cv::Mat& s, cv::Mat& o)
                                                        {
                                                            cv::Mat small, blurred;
                                                            cv::resize (s, small, cv::Size (getLocalContrastSmallSide (s.cols), getLocalContrastSmallSide (s.rows)), 0, 0,
                                                                        cv::INTER_LINEAR);
                                                            cv::GaussianBlur (small, small, cv::Size (0, 0), getLocalContrastSigma (40.0f));
                                                            cv::resize (small, blurred, s.size(), 0, 0, cv::INTER_LINEAR);
                                                            cv::addWeighted (s, 1.5, blurred, -0.5, 0.0, o);
                                                        }) });
#endif

#if VANTROKE_HAVE_VIPS
    list.push_back ({ "Overlay/vips", vipsComposite (VIPS_BLEND_MODE_OVERLAY) });
    list.push_back ({ "Lighten/vips", vipsComposite (VIPS_BLEND_MODE_LIGHTEN) });
    list.push_back ({ "VividBurn/vips", vipsComposite (VIPS_BLEND_MODE_COLOUR_BURN) });
#endif

    return list;
}

const bool registered = []
{
    for (auto& entry : entries())
    {
        // The composites' source is made before the timing too.
        const bool composite = std::string (entry.name).rfind ("Overlay", 0) == 0 || std::string (entry.name).rfind ("Lighten", 0) == 0
                               || std::string (entry.name).rfind ("VividBurn", 0) == 0;
        auto prepare = entry.prepare;

        if (composite)
            prepare = [] (const SxImageRgbaBytes& p) { mirrored (p); };

        auto* bench = benchmark::RegisterBenchmark ((std::string ("GpuOps/") + entry.name).c_str(),
                                                    [op = entry.op, prepare] (benchmark::State& state) { timeOp (state, op, prepare); });
        bench->Arg (0)->Iterations (2)->Unit (benchmark::kMillisecond)->UseRealTime();

        if (entry.fullSize)
            bench->Arg (1);
    }

    return true;
}();
} // namespace
