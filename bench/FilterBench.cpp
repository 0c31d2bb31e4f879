// The filters of the filter library on a 4000 x 3000 photo, one thread each side, beside
// OpenCV (and MagickCore, libvips) where they are installed.

#include "core/base/SxTestHooks.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxImageRgbaFloat.h"
#include "filters/blurs/SxGaussianBlur.h"
#include "filters/blurs/SxIntegerGaussian.h"
#include "filters/blurs/SxMotionBlur.h"
#include "filters/blurs/SxStackBlur.h"
#include "filters/colour/SxColourSpaces.h"
#include "filters/colour/SxLabImage.h"
#include "filters/colour/SxLocalEqualisation.h"
#include "filters/grey/SxBevelMaps.h"
#include "filters/warp/SxDisplacementWarp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if VANTROKE_HAVE_OPENCV
 #include <opencv2/core.hpp>
 #include <opencv2/imgproc.hpp>
 #if VANTROKE_HAVE_OPENCV_XIMGPROC
  #include <opencv2/ximgproc.hpp>
 #endif
#endif

#if VANTROKE_HAVE_MAGICK
 #include <magick/MagickCore.h>
#endif

#include "VipsPeer.h"

namespace
{
    // Runs each filter over one synthetic photo and, where the libraries are present, runs their
    // counterparts on the same pixels. The inputs derive from one another and are kept in statics:
    // the photo gives the grey plane and the floats, and the grey plane gives the mask. They are
    // shared by all benchmarks, so no filter may write to them; those that work in place get a
    // copy, refilled while the clock is stopped. OneThread sets the thread limits and perPixel
    // turns the passes into a pixel rate.
    constexpr int photoW = 4000, photoH = 3000;

    /** A smooth picture with edges and fine grain: gradients, a few discs, noise. */
    const SxImageRgbaBytes& photo()
    {
        static const auto image = []
        {
            auto p = std::make_unique<SxImageRgbaBytes> (photoW, photoH);
            uint32_t seed = 12345;

            for (int y = 0; y < photoH; ++y)
                for (int x = 0; x < photoW; ++x)
                {
                    // A linear congruential generator with a fixed start, so the grain is the same
                    // in every run. The next line reads its high bits, because the low bits of
                    // such a generator repeat after short periods.
                    seed = seed * 1664525u + 1013904223u;
                    // Four bits give 0 to 15, shifted to -8 to 7.
                    const int grain = (int) ((seed >> 24) & 15) - 8;
                    // The picture is cut into 600 x 500 tiles, and a tile whose column plus row
                    // divides by 3 holds a disc of radius 200 at its centre. Pixel (1900, 100) is
                    // in column 3, row 0, so its tile has one. These discs supply the hard edges.
                    const bool disc = ((x / 600) + (y / 500)) % 3 == 0 && std::hypot ((x % 600) - 300, (y % 500) - 250) < 200;
                    const auto channel = [&] (double phase)
                    {
                        // The phase differs per channel while disc and grain are shared, so the
                        // colour varies but the noise is grey. The sum runs from 30 up to 285, so
                        // only the upper clamp can take effect.
                        const double v = 128 + 90 * std::sin (x * 0.003 + phase) * std::cos (y * 0.004 - phase) + (disc ? 60 : 0) + grain;
                        return (uint32_t) std::clamp ((int) v, 0, 255);
                    };
                    p->setPixel (makePixel (255, channel (0.0), channel (1.0), channel (2.0)), x, y);
                }

            return p;
        }();

        return *image;
    }

    const SxImageAlphaByte& greyPhoto()
    {
        static const SxImageAlphaByte grey (photo());
        return grey;
    }

    /** The photo's grey thresholded at 128: a binary mask of the same scene. */
    const SxImageAlphaByte& photoMask()
    {
        static const auto mask = []
        {
            auto m = std::make_unique<SxImageAlphaByte> (greyPhoto());

            // A grey of 128 becomes 255 and 127 becomes 0, so the mask holds just these two
            // values.
            for (size_t i = 0; i < (size_t) photoW * photoH; ++i)
                m->pixels[i] = m->pixels[i] >= 128 ? 255 : 0;

            return m;
        }();

        return *mask;
    }

    // Made at the start of a benchmark, before its loop. There is no destructor to undo the
    // limits, so they stay set after the object is gone.
    struct OneThread
    {
        OneThread()
        {
            photo();   // built once, outside any timing
            setNumCpusCached (1);
           #if VANTROKE_HAVE_OPENCV
            cv::setNumThreads (1);
           #endif
        }
    };

    // Each pass counts as 12 million items whatever the number of channels, so grey and colour
    // figures are both in pixels per second.
    void perPixel (benchmark::State& state) { state.SetItemsProcessed (state.iterations() * (int64_t) photoW * photoH); }

    //==============================================================================
    void BM_GaussianBlurRgba (benchmark::State& state)
    {
        const OneThread one;
        // Benchmark arguments are whole numbers, so sigma is passed in hundredths: 65 means 0.65
        // and 3000 means 30.
        const double sigma = (double) state.range (0) / 100.0;
        SxImageRgbaBytes dst (photoW, photoH);

        for (auto _ : state)
            gaussianBlurRgba (dst, photo(), sigma, -1.0);

        perPixel (state);
    }
    // 999 and 1000 sit just either side of sigma 10, where the OpenCV and libvips versions change
    // how they choose their sigma. Keep this list equal to theirs, or the rows no longer pair up.
    BENCHMARK (BM_GaussianBlurRgba)->Arg (65)->Arg (300)->Arg (999)->Arg (1000)->Arg (3000)->Unit (benchmark::kMillisecond);

    void BM_GaussianUnsharp065 (benchmark::State& state)
    {
        const OneThread one;
        SxImageRgbaBytes dst (photoW, photoH);

        // The same function as the plain blur, with 0.65 in place of -1.0 as the last value. The
        // OpenCV version uses the matching weights 1.65 and -0.65.
        for (auto _ : state)
            gaussianBlurRgba (dst, photo(), 0.65, 0.65);

        perPixel (state);
    }
    BENCHMARK (BM_GaussianUnsharp065)->Unit (benchmark::kMillisecond);

    void BM_UnsharpMaskRgba (benchmark::State& state)
    {
        const OneThread one;
        SxImageRgbaBytes dst (photoW, photoH);

        for (auto _ : state)
            unsharpMaskRgba (dst, photo(), 2.0, 0.8);

        perPixel (state);
    }
    BENCHMARK (BM_UnsharpMaskRgba)->Unit (benchmark::kMillisecond);

    void BM_IntegerGaussianPhoto (benchmark::State& state)
    {
        const OneThread one;
        SxImageAlphaByte plane (photoW, photoH);

        for (auto _ : state)
        {
            // The blur overwrites its input, so the plane is refilled before each pass; otherwise
            // later passes would blur an already blurred picture. The second argument picks the
            // source: 0 for the grey photo, 1 for the mask.
            state.PauseTiming();
            plane.copyPixelsFrom (state.range (1) == 0 ? greyPhoto() : photoMask());
            state.ResumeTiming();
            plane.gaussianBlurInPlace ((double) state.range (0));
        }

        perPixel (state);
    }
    BENCHMARK (BM_IntegerGaussianPhoto)->Args ({ 3, 0 })->Args ({ 3, 1 })->Args ({ 10, 0 })->Args ({ 10, 1 })->Unit (benchmark::kMillisecond);

    void BM_StackBlurRgba (benchmark::State& state)
    {
        const OneThread one;
        SxImageRgbaBytes dst (photoW, photoH);

        for (auto _ : state)
            stackBlurRgba (photo(), dst, (float) state.range (0));

        perPixel (state);
    }
    // The sizes grow tenfold each time, which shows how far the cost depends on the blur's width.
    BENCHMARK (BM_StackBlurRgba)->Arg (2)->Arg (20)->Arg (200)->Unit (benchmark::kMillisecond);

    void BM_MotionBlurRgba (benchmark::State& state)
    {
        const OneThread one;
        SxImageRgbaBytes dst (photoW, photoH);

        for (auto _ : state)
            motionBlurRgba (photo(), dst, 30.0f, 0.5f, false);

        perPixel (state);
    }
    BENCHMARK (BM_MotionBlurRgba)->Unit (benchmark::kMillisecond);

    //==============================================================================
    void BM_ConvertToLabBytes (benchmark::State& state)
    {
        const OneThread one;
        SxImageRgbaBytes dst (photoW, photoH);

        for (auto _ : state)
            photo().convertToLabBytes (dst);

        perPixel (state);
    }
    BENCHMARK (BM_ConvertToLabBytes)->Unit (benchmark::kMillisecond);

    void BM_LabBytesToRgbaBytes (benchmark::State& state)
    {
        const OneThread one;
        SxImageRgbaBytes lab (photoW, photoH), dst (photoW, photoH);
        // The Lab input is made once before the loop, so only the way back to RGBA is timed.
        photo().convertToLabBytes (lab);

        for (auto _ : state)
            labBytesToRgbaBytes (dst, lab);

        perPixel (state);
    }
    BENCHMARK (BM_LabBytesToRgbaBytes)->Unit (benchmark::kMillisecond);

    void BM_ConvertToLabFloat (benchmark::State& state)
    {
        const OneThread one;
        SxImageRgbaFloat dst (photoW, photoH);

        for (auto _ : state)
            photo().convertToLabFloat (dst);

        perPixel (state);
    }
    BENCHMARK (BM_ConvertToLabFloat)->Unit (benchmark::kMillisecond);

    /** The photo as interleaved R, G, B floats 0..1. */
    const std::vector<float>& photoFloats()
    {
        static const auto floats = []
        {
            std::vector<float> f ((size_t) photoW * photoH * 3);

            for (size_t i = 0; i < (size_t) photoW * photoH; ++i)
            {
                // Alpha is dropped and each channel divided by 255, so 51 becomes 0.2 and 255
                // becomes 1. Pixel i fills floats 3i to 3i + 2.
                const uint32_t p = photo().pixels[i];
                f[i * 3] = (float) pixelRed (p) / 255.0f;
                f[i * 3 + 1] = (float) pixelGreen (p) / 255.0f;
                f[i * 3 + 2] = (float) pixelBlue (p) / 255.0f;
            }

            return f;
        }();

        return floats;
    }

    // The converter is a template argument, not a run-time pointer, so each colour space gets its
    // own loop and the compiler is able to inline the call.
    template <void (*convert) (float&, float&, float&, float, float, float) noexcept>
    void BM_ColourLoop (benchmark::State& state)
    {
        // Fetched before the loop, so building the floats is not timed. The loop runs on the
        // calling thread alone, which is why no OneThread is needed.
        const auto& in = photoFloats();
        std::vector<float> out (in.size());

        for (auto _ : state)
        {
            // The length is a multiple of 3, so i + 2 stays in range on the last step.
            for (size_t i = 0; i < in.size(); i += 3)
                convert (out[i], out[i + 1], out[i + 2], in[i], in[i + 1], in[i + 2]);

            benchmark::DoNotOptimize (out.data());
        }

        perPixel (state);
    }
    BENCHMARK (BM_ColourLoop<rgbToHsv>)->Name ("BM_ColourLoop/HSV")->Unit (benchmark::kMillisecond);
    BENCHMARK (BM_ColourLoop<rgbToJpegYcbcr>)->Name ("BM_ColourLoop/YCbCr")->Unit (benchmark::kMillisecond);
    BENCHMARK (BM_ColourLoop<rgbToXyz>)->Name ("BM_ColourLoop/XYZ")->Unit (benchmark::kMillisecond);
    BENCHMARK (BM_ColourLoop<rgbToLuv>)->Name ("BM_ColourLoop/Luv")->Unit (benchmark::kMillisecond);

    //==============================================================================
    void BM_RenderBevelHeight (benchmark::State& state)
    {
        const OneThread one;
        SxImageAlphaByte dst (photoW, photoH);

        for (auto _ : state)
            renderBevelHeight (photoMask(), dst, (int) state.range (0), true, nullptr);

        perPixel (state);
    }
    BENCHMARK (BM_RenderBevelHeight)->Arg (8)->Arg (32)->Unit (benchmark::kMillisecond);

    void BM_ThinBinary (benchmark::State& state)
    {
        SxImageAlphaByte plane (photoW, photoH);

        for (auto _ : state)
        {
            // Thinning changes the plane in place, and a thinned plane has little left to remove.
            // Without the refill, later passes would measure far less work than the first.
            state.PauseTiming();
            plane.copyPixelsFrom (photoMask());
            state.ResumeTiming();
            plane.thinBinary();
        }

        perPixel (state);
    }
    BENCHMARK (BM_ThinBinary)->Unit (benchmark::kMillisecond);

    void BM_EqualizeLocalHistogramDefault (benchmark::State& state)
    {
        const OneThread one;
        SxImageRgbaBytes image (photoW, photoH);

        for (auto _ : state)
        {
            // The equalisation also works in place, so each pass starts again from the untouched
            // photo.
            state.PauseTiming();
            image.copyPixelsFrom (photo());
            state.ResumeTiming();
            equalizeLocalHistogramDefault (image);
        }

        perPixel (state);
    }
    BENCHMARK (BM_EqualizeLocalHistogramDefault)->Unit (benchmark::kMillisecond);

    /** The same with the eight-lane kernels, as on a processor without AVX-512. */
    void BM_EqualizeLocalHistogramDefaultAvx2 (benchmark::State& state)
    {
        // SkipWithError only marks the run as failed, so the return is needed to keep the code
        // below from running on a processor without AVX2.
        if (! isSimdPathAvailable (SxSimdPath::avx2))
        {
            state.SkipWithError ("AVX2 is not available");
            return;
        }

        // The call returns the limit that was in force, which is put back after the run so that
        // later benchmarks are not held to AVX2. The benchmark called in between does its own
        // set-up and loop with the same state.
        const SxSimdPath previous = limitSimdPathForTesting (SxSimdPath::avx2);
        BM_EqualizeLocalHistogramDefault (state);
        limitSimdPathForTesting (previous);
    }
    BENCHMARK (BM_EqualizeLocalHistogramDefaultAvx2)->Unit (benchmark::kMillisecond);

    /** A smooth swirl field over the photo. */
    const std::vector<float>& swirl()
    {
        static const auto pairs = []
        {
            std::vector<float> f ((size_t) photoW * photoH * 2);

            for (int y = 0; y < photoH; ++y)
                for (int x = 0; x < photoW; ++x)
                {
                    // Each pixel has two neighbouring floats, the horizontal shift and then the
                    // vertical one. The horizontal shift depends on the row alone and the vertical
                    // on the column alone, both within 12 pixels: pixel (0, 0) gets (0, 12).
                    f[2 * ((size_t) y * photoW + x)] = 12.0f * std::sin ((float) y * 0.01f);
                    f[2 * ((size_t) y * photoW + x) + 1] = 12.0f * std::cos ((float) x * 0.01f);
                }

            return f;
        }();

        return pairs;
    }

    void BM_ApplyDisplacementField (benchmark::State& state)
    {
        const OneThread one;
        SxImageRgbaBytes dst (photoW, photoH);
        // The field takes a non-const pointer, so const is cast off. The swirl is shared with the
        // remap benchmark and must not be changed through it.
        const DisplacementField field { const_cast<float*> (swirl().data()), photoW, photoH };

        for (auto _ : state)
            dst.applyDisplacementField (photo(), field, 1.0f, nullptr);

        perPixel (state);
    }
    BENCHMARK (BM_ApplyDisplacementField)->Unit (benchmark::kMillisecond);

    //==============================================================================
   #if VANTROKE_HAVE_OPENCV
    cv::Mat photoMat()
    {
        // Only a header over the photo's own memory, so making one in each pass copies no pixels.
        // Use it as an input, never as an output.
        return cv::Mat (photoH, photoW, CV_8UC4, const_cast<uint32_t*> (photo().pixels));
    }

    void BM_OpenCV_GaussianBlur8UC4 (benchmark::State& state)
    {
        const OneThread one;
        const double sigma = (double) state.range (0) / 100.0;
        // The length comes from our own kernel, so both sides cover the same number of neighbours.
        // It is used below sigma 10 only.
        const int length = (int) makeGaussianKernel (sigma).size();
        cv::Mat out;

        for (auto _ : state)
        {
            // Below sigma 10 OpenCV gets our length and sigma + 1, so argument 65 runs with 1.65.
            // From 10 on it gets sigma itself, and the empty size lets it work out the length.
            if (sigma < 10.0)
                cv::GaussianBlur (photoMat(), out, cv::Size (length, length), sigma + 1.0, sigma + 1.0, cv::BORDER_REFLECT);
            else
                cv::GaussianBlur (photoMat(), out, cv::Size (0, 0), sigma, sigma, cv::BORDER_REFLECT);
        }

        perPixel (state);
    }
    BENCHMARK (BM_OpenCV_GaussianBlur8UC4)->Arg (65)->Arg (300)->Arg (999)->Arg (1000)->Arg (3000)->Unit (benchmark::kMillisecond);

    void BM_OpenCV_GaussianUnsharp (benchmark::State& state)
    {
        const OneThread one;
        cv::Mat blurred, out;

        for (auto _ : state)
        {
            cv::GaussianBlur (photoMat(), blurred, cv::Size (7, 7), 1.65, 1.65, cv::BORDER_REFLECT);
            // Adds 0.65 of the difference between photo and blur. A value of 100 with a blurred
            // value of 80 gives 165 - 52 = 113. The weights sum to 1, so flat areas keep their
            // value.
            cv::addWeighted (photoMat(), 1.65, blurred, -0.65, 0.0, out);
        }

        perPixel (state);
    }
    BENCHMARK (BM_OpenCV_GaussianUnsharp)->Unit (benchmark::kMillisecond);

    void BM_OpenCV_GaussianBlur8UC1 (benchmark::State& state)
    {
        const OneThread one;
        const cv::Mat grey (photoH, photoW, CV_8UC1, const_cast<uint8_t*> ((state.range (1) == 0 ? greyPhoto() : photoMask()).pixels));
        // 2L + 1 is odd, as OpenCV requires, and spans the same reach as our integer kernel. The
        // zero sigmas in the call make OpenCV derive its own from that size.
        const int L = makeIntegerGaussianKernel ((double) state.range (0)).halfLength;
        cv::Mat out;

        for (auto _ : state)
            cv::GaussianBlur (grey, out, cv::Size (2 * L + 1, 2 * L + 1), 0.0, 0.0, cv::BORDER_REPLICATE);

        perPixel (state);
    }
    BENCHMARK (BM_OpenCV_GaussianBlur8UC1)->Args ({ 3, 0 })->Args ({ 3, 1 })->Args ({ 10, 0 })->Args ({ 10, 1 })->Unit (benchmark::kMillisecond);

    void BM_OpenCV_CvtColorLab8U (benchmark::State& state)
    {
        const OneThread one;
        cv::Mat rgb, lab, back;
        // Both inputs are prepared before the loop, so either direction can be timed alone:
        // argument 0 goes to Lab, 1 comes back from it.
        cv::cvtColor (photoMat(), rgb, cv::COLOR_RGBA2RGB);
        cv::cvtColor (rgb, lab, cv::COLOR_RGB2Lab);

        for (auto _ : state)
        {
            if (state.range (0) == 0)
                cv::cvtColor (rgb, lab, cv::COLOR_RGB2Lab);
            else
                cv::cvtColor (lab, back, cv::COLOR_Lab2RGB);
        }

        perPixel (state);
    }
    BENCHMARK (BM_OpenCV_CvtColorLab8U)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

    void BM_OpenCV_CvtColor32F (benchmark::State& state)
    {
        const OneThread one;
        const cv::Mat in (photoH, photoW, CV_32FC3, const_cast<float*> (photoFloats().data()));
        // The argument indexes this table, so DenseRange below must end at its last entry. Entry 0
        // pairs with BM_ConvertToLabFloat, and 1 to 4 with the colour loops in the order they are
        // registered.
        const int codes[] = { cv::COLOR_RGB2Lab, cv::COLOR_RGB2HSV, cv::COLOR_RGB2YCrCb, cv::COLOR_RGB2XYZ, cv::COLOR_RGB2Luv };
        cv::Mat out;

        for (auto _ : state)
            cv::cvtColor (in, out, codes[state.range (0)]);

        perPixel (state);
    }
    BENCHMARK (BM_OpenCV_CvtColor32F)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);

    void BM_OpenCV_DistanceTransform (benchmark::State& state)
    {
        const OneThread one;
        const cv::Mat mask (photoH, photoW, CV_8UC1, const_cast<uint8_t*> (photoMask().pixels));
        cv::Mat out;

        // Gives each non-zero pixel its exact distance to the nearest zero pixel, as floats. There
        // is no size argument, unlike the bevel benchmark, as no distance is cut short.
        for (auto _ : state)
            cv::distanceTransform (mask, out, cv::DIST_L2, cv::DIST_MASK_PRECISE);

        perPixel (state);
    }
    BENCHMARK (BM_OpenCV_DistanceTransform)->Unit (benchmark::kMillisecond);

    void BM_OpenCV_Clahe (benchmark::State& state)
    {
        const OneThread one;
        // This works on the single grey plane, while our equalisation takes the RGBA photo, so the
        // two pixel rates cover different amounts of data.
        const cv::Mat grey (photoH, photoW, CV_8UC1, const_cast<uint8_t*> (greyPhoto().pixels));
        auto clahe = cv::createCLAHE (2.0, cv::Size (8, 8));
        cv::Mat out;

        for (auto _ : state)
            clahe->apply (grey, out);

        perPixel (state);
    }
    BENCHMARK (BM_OpenCV_Clahe)->Unit (benchmark::kMillisecond);

    void BM_OpenCV_Remap (benchmark::State& state)
    {
        const OneThread one;
        cv::Mat mapX (photoH, photoW, CV_32FC1), mapY (photoH, photoW, CV_32FC1), out;
        const auto& pairs = swirl();

        for (auto _ : state)
        {
            // remap wants absolute source positions where our function takes shifts, so the
            // conversion is timed as part of the job. At pixel (100, 0) the shifts are 0 and about
            // 6.48, giving the position (100, 6.48).
            for (int y = 0; y < photoH; ++y)
                for (int x = 0; x < photoW; ++x)
                {
                    mapX.at<float> (y, x) = (float) x + pairs[2 * ((size_t) y * photoW + x)];
                    mapY.at<float> (y, x) = (float) y + pairs[2 * ((size_t) y * photoW + x) + 1];
                }

            cv::remap (photoMat(), out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        }

        perPixel (state);
    }
    BENCHMARK (BM_OpenCV_Remap)->Unit (benchmark::kMillisecond);

    #if VANTROKE_HAVE_OPENCV_XIMGPROC
    void BM_OpenCV_Thinning (benchmark::State& state)
    {
        const OneThread one;
        const cv::Mat mask (photoH, photoW, CV_8UC1, const_cast<uint8_t*> (photoMask().pixels));
        cv::Mat out;

        // The result goes to a separate image, so the mask stays intact and needs no refill
        // between passes.
        for (auto _ : state)
            cv::ximgproc::thinning (mask, out, cv::ximgproc::THINNING_ZHANGSUEN);

        perPixel (state);
    }
    BENCHMARK (BM_OpenCV_Thinning)->Unit (benchmark::kMillisecond);
    #endif
   #endif

   #if VANTROKE_HAVE_MAGICK
    void BM_Magick_MotionBlur (benchmark::State& state)
    {
        // The static makes the library start just once, although the benchmark function can be
        // called several times.
        static const bool started = [] { MagickCoreGenesis (nullptr, MagickFalse); return true; }();
        (void) started;
        SetMagickResourceLimit (ThreadResource, 1);
        ExceptionInfo* exception = AcquireExceptionInfo();
        std::vector<uint8_t> rgba ((size_t) photoW * photoH * 4);
        std::memcpy (rgba.data(), photo().pixels, rgba.size());
        // The map string follows the byte order in memory: alpha is the low byte of a pixel, so it
        // comes first on a little-endian machine.
        Image* image = ConstituteImage ((size_t) photoW, (size_t) photoH, "ARGB", CharPixel, rgba.data(), exception);

        for (auto _ : state)
        {
            // Each call returns a new image that the caller owns, so it is freed in the same pass,
            // inside the timing; otherwise memory would grow with every pass.
            Image* blurred = MotionBlurImage (image, 30.0, 10.0, 28.6, exception);
            DestroyImage (blurred);
        }

        DestroyImage (image);
        DestroyExceptionInfo (exception);
        perPixel (state);
    }
    BENCHMARK (BM_Magick_MotionBlur)->Unit (benchmark::kMillisecond);
   #endif
   #if VANTROKE_HAVE_VIPS
    // libvips computes on its own worker thread even when held to one: its entries time
    // the wall clock and the process CPU.

    /** libvips's Gaussian of the RGBA photo (four byte bands, its integer path) with the
        sigma OpenCV gets; min_ampl e^-2 ends the mask near 2 sigma, as OpenCV's sizes do
        below sigma 10.
    */
    void BM_Vips_Gaussblur (benchmark::State& state)
    {
        const OneThread one;
        const double sigma = (double) state.range (0) / 100.0;
        // The same rule as in the OpenCV version: argument 999 runs with 10.99, but 1000 with
        // exactly 10.
        const double peerSigma = sigma < 10.0 ? sigma + 1.0 : sigma;
        VipsImage* in = vipspeer::wrap (photo().pixels, photoW, photoH, 4, VIPS_INTERPRETATION_sRGB);

        vipspeer::run (state, (int64_t) photoW * photoH, [&]() -> VipsImage*
                       {
            VipsImage* out = nullptr;
            // vips_gaussblur returns 0 on success. Any other result is passed on as null, so a
            // failed call is not taken for an image.
            return vips_gaussblur (in, &out, peerSigma, "min_ampl", 0.1353, nullptr) == 0 ? out : nullptr; });

        // The wrapped input is released only after the run, since each pass reads from it.
        g_object_unref (in);
    }
    BENCHMARK (BM_Vips_Gaussblur)->Arg (65)->Arg (300)->Arg (999)->Arg (1000)->Arg (3000)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

    /** libvips's Gaussian of the grey plane with the integer Gaussian's standard deviation
        (its reach b over sqrt (2 ln 255)) and its end (weights below 1/255 of the centre).
    */
    void BM_Vips_Gaussblur8UC1 (benchmark::State& state)
    {
        const OneThread one;
        const double b = std::abs ((double) state.range (0) * (double) 1.35f) + 1.0;
        // Chosen so that the Gaussian falls to 1/255 of its centre exactly at distance b. Argument
        // 3 gives b = 5.05 and a deviation of about 1.52; argument 10 gives 14.5 and about 4.36.
        const double sd = b / std::sqrt (2.0 * std::log (255.0));
        const SxImageAlphaByte& plane = state.range (1) == 0 ? greyPhoto() : photoMask();
        VipsImage* in = vipspeer::wrap (plane.pixels, photoW, photoH, 1, VIPS_INTERPRETATION_B_W);

        vipspeer::run (state, (int64_t) photoW * photoH, [&]() -> VipsImage*
                       {
            VipsImage* out = nullptr;
            return vips_gaussblur (in, &out, sd, "min_ampl", 1.0 / 255.0, nullptr) == 0 ? out : nullptr; });

        g_object_unref (in);
    }
    // The same argument pairs as the other two grey blurs, size first and then plane, so the rows
    // can be compared directly.
    BENCHMARK (BM_Vips_Gaussblur8UC1)->Args ({ 3, 0 })->Args ({ 3, 1 })->Args ({ 10, 0 })->Args ({ 10, 1 })->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
   #endif
} // namespace
