// Segmentation, superpixels, posterising and palette quantisation, each beside its
// peer: OpenCV's ximgproc (graph segmentation, SLIC/SLICO, SEEDS), libimagequant driven
// directly, and ImageMagick's PosterizeImage. One thread each side: run with
// OMP_NUM_THREADS=1 so that libimagequant and MagickCore stay on one thread too.
// Agreement figures (boundary recall both ways within 2 pixels, segment counts, mean
// squared error) are reported as counters of the "Agreement" entries.

#include "core/base/SxUtilities.h"
#include "filters/segmentation/SxGraphSegmentation.h"
#include "filters/segmentation/SxPaletteQuantizer.h"
#include "filters/segmentation/SxPosterize.h"
#include "filters/segmentation/SxSeeds.h"
#include "filters/segmentation/SxSlic.h"
#include "filters/segmentation/SxSuperpixelPainting.h"

#include <benchmark/benchmark.h>
#include <libimagequant.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>

#if VANTROKE_HAVE_OPENCV_XIMGPROC
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>
#endif

#if VANTROKE_HAVE_MAGICK
#include <magick/MagickCore.h>
#endif

namespace
{
// Draws one synthetic picture per size, converts it to the pixel layout of the library under test,
// and times our routine and its peer on it. The picture is cached and shared by const reference,
// so routines that write their result into the image work on a copy. The agreement entries compare
// label maps by where neighbouring labels differ and by how many values occur, so the two sides
// may number their segments differently. A pair is comparable only while both sides use the same
// settings: a constant changed on one side has to be changed on the other.
struct Disc
{
    // Centre and radius in pixels. The centre lies inside the picture, but the disc may reach past
    // its edges.
    float x, y, r;
    int red, green, blue;
};

/** The photo's 40 discs (the first draws of its generator). */
std::vector<Disc> makeDiscs (std::mt19937& generator, int w, int h)
{
    std::vector<Disc> discs;
    // Each disc takes six draws, in the order written, because a braced list is evaluated from
    // left to right. Reordering them changes the whole picture. The radius grows with the width:
    // at w = 1101, w / 6 is 183, so it runs from 20 to 202. The max keeps the range at 21 values
    // or more for narrow pictures.
    for (int i = 0; i < 40; ++i)
        discs.push_back ({ (float) (generator() % (unsigned) w), (float) (generator() % (unsigned) h), (float) (20 + generator() % (unsigned) std::max (21, w / 6)), (int) (generator() % 256), (int) (generator() % 256), (int) (generator() % 256) });
    return discs;
}

/** The photo's true regions: per pixel the index of the disc painted last (-1 for
    the background), whose borders are the edges a segmentation should find. */
std::vector<int32_t> discRegions (int w, int h)
{
    // The seed has to equal the one in photo(), otherwise these regions describe other discs than
    // those in the picture.
    std::mt19937 generator (1234);
    const auto discs = makeDiscs (generator, w, h);
    // Pixels that no disc covers keep -1. The disc loop below has no early exit, so a later disc
    // overwrites an earlier one, in the same order as photo() paints them.
    std::vector<int32_t> regions ((size_t) w * (size_t) h, -1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (size_t d = 0; d < discs.size(); ++d)
                if ((x - discs[d].x) * (x - discs[d].x) + (y - discs[d].y) * (y - discs[d].y) < discs[d].r * discs[d].r)
                    regions[(size_t) y * (size_t) w + (size_t) x] = (int32_t) d;
    return regions;
}

/** A photograph stand-in: soft gradients, a few shapes with edges, texture and noise. */
const SxImageRgbaBytes& photo (int w, int h)
{
    // Kept for the life of the process, so that benchmarks asking for the same size share one
    // picture. The images sit behind pointers in a map, so a returned reference stays valid when
    // other sizes are added.
    static std::map<std::pair<int, int>, std::unique_ptr<SxImageRgbaBytes>> cache;
    auto& slot = cache[{ w, h }];
    if (slot != nullptr)
        return *slot;

    slot = std::make_unique<SxImageRgbaBytes> (w, h);
    std::mt19937 generator (1234);
    // The discs must be drawn before the noise uses the generator. Noise drawn first would shift
    // the sequence, and discRegions() would no longer match.
    const auto discs = makeDiscs (generator, w, h);

    std::normal_distribution<float> noise (0.0f, 4.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float u = (float) x / (float) w, v = (float) y / (float) h;
            // A smooth background whose red stays within 40 to 200 and green within 40 to 180, so
            // it is the discs that bring in sharp borders.
            float r = 120 + 80 * std::sin (u * 5.0f + v * 2.0f), g = 110 + 70 * std::cos (v * 4.0f - u), b = 90 + 60 * std::sin (u * v * 9.0f);
            for (const auto& d : discs)
                if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) < d.r * d.r)
                {
                    // Red and blue swing by up to 20 inside a disc, so a disc is not one flat
                    // colour. The sum may leave 0 to 255 here; the clamp in c brings it back.
                    r = (float) d.red + 20 * std::sin ((float) x * 0.05f);
                    g = (float) d.green;
                    b = (float) d.blue + 20 * std::cos ((float) y * 0.05f);
                }
            // Draws fresh noise at each call, so the three channels of a pixel vary independently.
            // The clamp comes before the cast to unsigned, where a negative value would otherwise
            // spill into the other channels.
            const auto c = [&] (float value)
            { return (uint32_t) std::clamp ((int) (value + noise (generator)), 0, 255); };
            // The layout the converters below rely on: alpha in the lowest byte, then red, green
            // and blue in the highest.
            slot->setPixel (0xffu | c (r) << 8 | c (g) << 16 | c (b) << 24, x, y);
        }
    return *slot;
}

std::vector<uint32_t> wordsOf (const SxImageRgbaBytes& image)
{
    // Repacks to 0x00RRGGBB and drops alpha. For example 0x302010ff (blue 0x30, green 0x20, red
    // 0x10) becomes 0x00102030.
    std::vector<uint32_t> words ((size_t) image.width * (size_t) image.height);
    for (size_t i = 0; i < words.size(); ++i)
    {
        const uint32_t p = image.pixels[i];
        words[i] = ((p >> 8) & 0xffu) << 16 | ((p >> 16) & 0xffu) << 8 | (p >> 24);
    }
    return words;
}

/** One thread for our banded code while in scope. */
struct OneThread
{
    // The old count is saved in the initialiser, before the body overwrites it. The object needs a
    // name in the benchmark: an unnamed temporary would restore the count at the end of its own
    // statement.
    OneThread()
        : previous (getNumCpusCached()) { setNumCpusCached (1); }
    ~OneThread() { setNumCpusCached (previous); }
    int previous;
};

/** Boundary pixels: the right or lower neighbour has another label. */
std::vector<uint8_t> boundaries (const std::vector<int32_t>& labels, int w, int h)
{
    std::vector<uint8_t> b (labels.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = (size_t) y * (size_t) w + (size_t) x;
            // Looking only right and down marks a border on one side, so it is one pixel thick:
            // the row 0 0 1 1 gives 0 1 0 0. The range tests come first and keep the last column
            // and row from reading past the labels.
            if ((x + 1 < w && labels[i + 1] != labels[i]) || (y + 1 < h && labels[i + (size_t) w] != labels[i]))
                b[i] = 1;
        }
    return b;
}

/** The share of a's boundary pixels that have a boundary pixel of b within 2 pixels. */
double boundaryRecall (const std::vector<int32_t>& a, const std::vector<int32_t>& b, int w, int h)
{
    // The measure is not symmetric: a supplies the pixels to be counted, b the ones to be found.
    // Swapping them answers the opposite question, which is why callers report both directions.
    const auto ba = boundaries (a, w, h), bb = boundaries (b, w, h);
    int64_t total = 0, found = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (ba[(size_t) y * (size_t) w + (size_t) x] == 0)
                continue;
            ++total;
            bool near = false;
            // Searches a 5 x 5 square, so diagonal offsets count as within 2 too: a border at x =
            // 10 is matched by one at x = 12 in the same row but not by one at x = 13. Both loops
            // stop at the first hit.
            for (int dy = -2; dy <= 2 && ! near; ++dy)
                for (int dx = -2; dx <= 2 && ! near; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && nx < w && ny >= 0 && ny < h && bb[(size_t) ny * (size_t) w + (size_t) nx] != 0;
                }
            found += near;
        }
    // Without a boundary in a there is nothing to miss, so the result is 1 and the division by
    // zero is avoided.
    return total == 0 ? 1.0 : (double) found / (double) total;
}

// Counts label values, not connected areas: two separate patches with the same label count once.
int distinct (const std::vector<int32_t>& labels) { return (int) std::set<int32_t> (labels.begin(), labels.end()).size(); }

std::vector<int32_t> graphLabels (const SxImageRgbaBytes& image)
{
    // The same three settings as in BM_GraphSegmentation and openCvGraphLabels(); the recall and
    // count figures mean little unless they stay equal.
    auto forest = segmentImageForest (image, 0.5f, 300.0f, 100.0f);
    std::vector<int32_t> labels ((size_t) forest->getNumElements());
    for (int v = 0; v < forest->getNumElements(); ++v)
        labels[(size_t) v] = forest->find (v);
    return labels;
}

// Averages over the red, green and blue values of all pixels. If one channel is off by 6
// everywhere and the others match, the result is 36 / 3 = 12. The size comes from a, so b must
// have the same dimensions.
double meanSquaredError (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    double sum = 0.0;
    const size_t n = (size_t) a.width * (size_t) a.height;
    // Starting at bit 8 leaves out alpha in the lowest byte.
    for (size_t i = 0; i < n; ++i)
        for (int shift = 8; shift < 32; shift += 8)
        {
            const double d = (double) ((a.pixels[i] >> shift) & 0xffu) - (double) ((b.pixels[i] >> shift) & 0xffu);
            sum += d * d;
        }
    return sum / (double) (n * 3);
}

/** libimagequant on the whole image, dithered remap, as its command-line tool does. */
bool quantizeDirectly (SxImageRgbaBytes& image, const std::vector<uint8_t>& rgba)
{
    liq_attr* attr = liq_attr_create();
    // At most 256 colours, so that an index fits the one-byte entries of indices.
    liq_set_max_colors (attr, 256);
    liq_set_speed (attr, 6);
    // The library reads the caller's bytes through this pointer without taking a copy, so rgba has
    // to stay alive until liq_image_destroy. The gamma matches the output gamma set below, so
    // colours come back on the scale they came in on.
    liq_image* input = liq_image_create_rgba (attr, rgba.data(), image.width, image.height, 0.45455);
    liq_result* result = nullptr;
    bool ok = liq_image_quantize (input, attr, &result) == LIQ_OK;
    std::vector<uint8_t> indices ((size_t) image.width * (size_t) image.height);
    if (ok)
    {
        liq_set_dithering_level (result, 1.0f);
        liq_set_output_gamma (result, 0.45455);
        ok = liq_write_remapped_image (result, input, indices.data(), indices.size()) == LIQ_OK;
    }
    if (ok)
    {
        // Fetched after the remap, because remapping may still refine the palette. It belongs to
        // result, which therefore is destroyed only after the loop.
        const liq_palette* palette = liq_get_palette (result);
        for (size_t i = 0; i < indices.size(); ++i)
        {
            const liq_color c = palette->entries[indices[i]];
            // Takes the colours from the palette but keeps the pixel's own alpha. This is the
            // first write to image, so a failure in an earlier step leaves it as it was.
            image.pixels[i] = (image.pixels[i] & 0xffu) | (uint32_t) c.r << 8 | (uint32_t) c.g << 16 | (uint32_t) c.b << 24;
        }
    }
    if (result != nullptr)
        liq_result_destroy (result);
    liq_image_destroy (input);
    liq_attr_destroy (attr);
    return ok;
}

// Writes the bytes in the order R, G, B, A whatever the machine's byte order: 0x302010ff becomes
// 10 20 30 ff. Both libimagequant and ImageMagick's "RGBA" map read this layout.
std::vector<uint8_t> rgbaOf (const SxImageRgbaBytes& image)
{
    std::vector<uint8_t> rgba ((size_t) image.width * (size_t) image.height * 4);
    for (size_t i = 0; i < rgba.size() / 4; ++i)
    {
        const uint32_t p = image.pixels[i];
        rgba[i * 4] = (uint8_t) (p >> 8);
        rgba[i * 4 + 1] = (uint8_t) (p >> 16);
        rgba[i * 4 + 2] = (uint8_t) (p >> 24);
        rgba[i * 4 + 3] = (uint8_t) p;
    }
    return rgba;
}

// Shared by our entries and OpenCV's, so both are asked for the same amount of work. A step of 30
// pixels gives about 1009 grid cells at 1101 x 825 (908325 / 900).
constexpr int seedsCount = 400;
constexpr int slicStep = 30;

#if VANTROKE_HAVE_OPENCV_XIMGPROC
// OpenCV's usual channel order is blue first, and the Lab conversions below depend on it. Alpha is
// dropped.
cv::Mat bgrOf (const SxImageRgbaBytes& image)
{
    cv::Mat bgr (image.height, image.width, CV_8UC3);
    for (int y = 0; y < image.height; ++y)
    {
        auto* row = bgr.ptr<uint8_t> (y);
        for (int x = 0; x < image.width; ++x)
        {
            const uint32_t p = image.getPixel (x, y);
            row[x * 3] = (uint8_t) (p >> 24);
            row[x * 3 + 1] = (uint8_t) (p >> 16);
            row[x * 3 + 2] = (uint8_t) (p >> 8);
        }
    }
    return bgr;
}

// Expects a matrix of 32-bit integer labels. Copying row by row gives a gapless array even if the
// matrix has padding between its rows.
std::vector<int32_t> labelsOf (const cv::Mat& m)
{
    std::vector<int32_t> labels ((size_t) m.total());
    for (int y = 0; y < m.rows; ++y)
        std::copy_n (m.ptr<int32_t> (y), m.cols, labels.data() + (size_t) y * (size_t) m.cols);
    return labels;
}

// OpenCV keeps its own thread count, which OneThread does not touch, so the peers need this guard
// instead.
struct OneOpenCvThread
{
    OneOpenCvThread()
        : previous (cv::getNumThreads()) { cv::setNumThreads (1); }
    ~OneOpenCvThread() { cv::setNumThreads (previous); }
    int previous;
};

// Builds a new segmenter at each call, so its set-up is part of the peer's time.
cv::Mat openCvGraphLabels (const cv::Mat& bgr)
{
    auto gs = cv::ximgproc::segmentation::createGraphSegmentation (0.5, 300.0f, 100);
    cv::Mat labels;
    gs->processImage (bgr, labels);
    return labels;
}

// The conversion to Lab happens here and so counts in the peer's time.
cv::Mat openCvSlicLabels (const cv::Mat& bgr, int algorithm)
{
    cv::Mat lab;
    cv::cvtColor (bgr, lab, cv::COLOR_BGR2Lab);
    auto slic = cv::ximgproc::createSuperpixelSLIC (lab, algorithm, slicStep, 10.0f);
    slic->iterate (10);
    // Has to run between iterate and getLabels: it joins stray fragments to their neighbours and
    // thereby changes the labels that are read out.
    slic->enforceLabelConnectivity();
    cv::Mat labels;
    slic->getLabels (labels);
    return labels;
}

// Asks for the given number of superpixels with 5 histogram bins and 4 iterations. The caller
// passes our level count, so both sides build their blocks over equally many levels.
cv::Mat openCvSeedsLabels (const cv::Mat& bgr, int levels, int count = seedsCount)
{
    cv::Mat lab;
    cv::cvtColor (bgr, lab, cv::COLOR_BGR2Lab);
    auto seeds = cv::ximgproc::createSuperpixelSEEDS (bgr.cols, bgr.rows, 3, count, levels, 2, 5, false);
    seeds->iterate (lab, 4);
    cv::Mat labels;
    seeds->getLabels (labels);
    return labels;
}

/** The desired count for which OpenCV's SEEDS (by its documented parameter rule) cuts
    the smallest blocks of our size, so both start from grids of the same cells; 0 when
    none does. OpenCV turns the same desired count into other block sizes (204
    superpixels where ours gives 374 at 1101 x 825). */
int openCvSeedsCountMatching (const SEEDSRevised& ours, int w, int h)
{
    const int levels = ours.getLevelCount();
    // Tries counts in rising order, so the smallest one that fits is returned.
    for (int n = 10; n <= 16 * seedsCount; ++n)
    {
        // Splits the count into a grid with nearly square cells, rounding down twice. At 1101 x
        // 825, n = 400 gives 17 rows and 22 columns, thus 374 cells and not 400.
        const int rows = (int) std::sqrt ((float) n * (float) h / (float) w);
        const int columns = rows * w / h;
        // Small counts on long, thin pictures can round to no rows or no columns, which would
        // divide by zero below.
        if (rows < 1 || columns < 1)
            continue;
        // Each level doubles the block side, so the smallest block is a cell divided by 2 to the
        // power levels - 1. With 5 levels the example gives 1101 / 22 / 16 = 3.13 by 825 / 17 / 16
        // = 3.03, and both round up to 4.
        const float bw = (float) w / (float) columns / (float) (1 << (levels - 1));
        const float bh = (float) h / (float) rows / (float) (1 << (levels - 1));
        if ((int) std::ceil (bw) == ours.getMinimumBlockWidth() && (int) std::ceil (bh) == ours.getMinimumBlockHeight() && bw >= 1.0f && bh >= 1.0f)
            return n;
    }
    return 0;
}
#endif
} // namespace

/** The two photo sizes, in milliseconds of wall time. */
static void photoSizes (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "w", "h" })->Args ({ 1101, 825 })->Args ({ 4000, 3000 })->Unit (benchmark::kMillisecond)->UseRealTime();
}

//==============================================================================
static void BM_GraphSegmentation (benchmark::State& state)
{
    const OneThread one;
    const auto& image = photo ((int) state.range (0), (int) state.range (1));
    // The forest is a temporary, so freeing it is timed along with building it.
    for (auto _ : state)
        benchmark::DoNotOptimize (segmentImageForest (image, 0.5f, 300.0f, 100.0f));
}
BENCHMARK (BM_GraphSegmentation)->Apply (photoSizes);

static void BM_SlicWithStep (benchmark::State& state)
{
    const OneThread one;
    const auto& image = photo ((int) state.range (0), (int) state.range (1));
    // Conversion, label buffer and SLIC object are made before the loop and stay out of the time,
    // whereas the OpenCV peer converts and constructs inside it.
    const auto words = wordsOf (image);
    std::vector<int32_t> labels (words.size());
    SLIC slic;
    int count = 0;
    for (auto _ : state)
        slic.segmentWithStep (words.data(), image.width, image.height, labels.data(), count, slicStep);
    state.counters["superpixels"] = count;
}
BENCHMARK (BM_SlicWithStep)->Apply (photoSizes);

static void BM_SeedsMeanColours (benchmark::State& state)
{
    const OneThread one;
    const auto& image = photo ((int) state.range (0), (int) state.range (1));
    for (auto _ : state)
    {
        // The routine paints over its input, so each iteration needs a fresh copy, made with the
        // clock stopped. The copy is released at the end of the loop body, when the clock runs
        // again.
        state.PauseTiming();
        SxImageRgbaBytes copy (image);
        state.ResumeTiming();
        paintSuperpixelsMeanColours (copy, seedsCount, 2, 5, 1, 0.1f, 0.25f);
    }
}
BENCHMARK (BM_SeedsMeanColours)->Apply (photoSizes);

static void BM_QuantizeToPalette (benchmark::State& state)
{
    const OneThread one;
    const auto& image = photo ((int) state.range (0), (int) state.range (1));
    std::vector<uint32_t> palette;
    for (auto _ : state)
    {
        state.PauseTiming();
        SxImageRgbaBytes copy (image);
        state.ResumeTiming();
        quantizeImageToPalette (palette, copy, 256, true);
    }
}
// Has its own sizes in place of photoSizes. The peer and the agreement entry list the same ones,
// so their rows can be set side by side.
BENCHMARK (BM_QuantizeToPalette)->ArgNames ({ "w", "h" })->Args ({ 499, 499 })->Args ({ 4000, 3000 })->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Peer_LibimagequantDirect (benchmark::State& state)
{
    const auto& image = photo ((int) state.range (0), (int) state.range (1));
    // This is the quantiser's real input, converted once outside the time. The copy in the loop
    // supplies only size and alpha, and receives the result.
    const auto rgba = rgbaOf (image);
    for (auto _ : state)
    {
        state.PauseTiming();
        SxImageRgbaBytes copy (image);
        state.ResumeTiming();
        quantizeDirectly (copy, rgba);
    }
}
BENCHMARK (BM_Peer_LibimagequantDirect)->ArgNames ({ "w", "h" })->Args ({ 499, 499 })->Args ({ 4000, 3000 })->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_QuantizeAgreement (benchmark::State& state)
{
    const auto& image = photo ((int) state.range (0), (int) state.range (1));
    double ours = 0.0, direct = 0.0;
    for (auto _ : state)
    {
        SxImageRgbaBytes a (image), b (image);
        std::vector<uint32_t> palette;
        quantizeImageToPalette (palette, a, 256, true);
        quantizeDirectly (b, rgbaOf (image));
        ours = meanSquaredError (a, image);
        direct = meanSquaredError (b, image);
    }
    state.counters["mse_ours"] = ours;
    state.counters["mse_direct"] = direct;
    // Below 1 our result is closer to the original, above 1 libimagequant's is: errors of 12 and
    // 10 give 1.2. The floor prevents a division by zero when the direct result is exact.
    state.counters["ratio"] = ours / std::max (direct, 1e-9);
}
// A single iteration, since the entry is there for its error counters and not for its time.
BENCHMARK (BM_QuantizeAgreement)->ArgNames ({ "w", "h" })->Args ({ 499, 499 })->Args ({ 4000, 3000 })->Unit (benchmark::kMillisecond)->Iterations (1);

static void BM_Posterize (benchmark::State& state)
{
    const OneThread one;
    const auto& image = photo ((int) state.range (0), (int) state.range (1));
    for (auto _ : state)
    {
        state.PauseTiming();
        SxImageRgbaBytes copy (image);
        state.ResumeTiming();
        // The same 4 levels without dithering as the PosterizeImage call of the peer.
        posterizeImage (copy, 4, false);
    }
}
BENCHMARK (BM_Posterize)->Apply (photoSizes);

#if VANTROKE_HAVE_MAGICK
static void BM_Peer_MagickPosterize (benchmark::State& state)
{
    const auto& image = photo ((int) state.range (0), (int) state.range (1));
    // MagickCore has to be initialised before its other calls. The static makes that happen once,
    // although the function is entered for each size and possibly several times per size.
    static const bool started = []
    { MagickCoreGenesis (nullptr, MagickFalse); return true; }();
    (void) started;
    SetMagickResourceLimit (ThreadResource, 1);
    const auto rgba = rgbaOf (image);
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* source = ConstituteImage ((size_t) image.width, (size_t) image.height, "RGBA", CharPixel, rgba.data(), exception);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Zero columns and rows ask for an exact copy at the source's size. Cloning and destroying
        // both happen with the clock stopped, leaving the posterising itself to be timed.
        Image* copy = CloneImage (source, 0, 0, MagickTrue, exception);
        state.ResumeTiming();
        PosterizeImage (copy, 4, MagickFalse);
        state.PauseTiming();
        DestroyImage (copy);
        state.ResumeTiming();
    }
    DestroyImage (source);
    DestroyExceptionInfo (exception);
}
BENCHMARK (BM_Peer_MagickPosterize)->Apply (photoSizes);
#endif

#if VANTROKE_HAVE_OPENCV_XIMGPROC
static void BM_Peer_OpenCvGraphSegmentation (benchmark::State& state)
{
    const OneOpenCvThread one;
    const auto bgr = bgrOf (photo ((int) state.range (0), (int) state.range (1)));
    for (auto _ : state)
        benchmark::DoNotOptimize (openCvGraphLabels (bgr));
}
BENCHMARK (BM_Peer_OpenCvGraphSegmentation)->Apply (photoSizes);

/** SLICO (the algorithm with per-cluster normalisers, like ours), then plain SLIC. */
static void BM_Peer_OpenCvSlic (benchmark::State& state)
{
    const OneOpenCvThread one;
    const auto bgr = bgrOf (photo ((int) state.range (0), (int) state.range (1)));
    // The third argument picks the variant: 0 runs SLICO, 1 plain SLIC.
    const int algorithm = state.range (2) == 0 ? cv::ximgproc::SLICO : cv::ximgproc::SLIC;
    for (auto _ : state)
        benchmark::DoNotOptimize (openCvSlicLabels (bgr, algorithm));
}
BENCHMARK (BM_Peer_OpenCvSlic)
    ->ArgNames ({ "w", "h", "plainSlic" })
    ->Args ({ 1101, 825, 0 })
    ->Args ({ 4000, 3000, 0 })
    ->Args ({ 1101, 825, 1 })
    ->Args ({ 4000, 3000, 1 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

static void BM_Peer_OpenCvSeeds (benchmark::State& state)
{
    const OneOpenCvThread one;
    const auto& image = photo ((int) state.range (0), (int) state.range (1));
    const auto bgr = bgrOf (image);
    // Serves only to learn how many levels our code uses at this size, and is built before the
    // timing starts.
    SEEDSRevised probe (image, seedsCount, 5, 1, 0.1f);
    for (auto _ : state)
        benchmark::DoNotOptimize (openCvSeedsLabels (bgr, probe.getLevelCount()));
}
BENCHMARK (BM_Peer_OpenCvSeeds)->Apply (photoSizes);

/** Boundary recall both ways within 2 pixels and segment counts, ours against OpenCV's. */
static void BM_SegmentationAgreement (benchmark::State& state)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    const auto& image = photo (w, h);
    const auto bgr = bgrOf (image);
    for (auto _ : state)
    {
        const auto oursGraph = graphLabels (image);
        const auto peerGraph = labelsOf (openCvGraphLabels (bgr));
        // The first argument is the side whose borders are looked up, so "peer_in_ours" is the
        // share of OpenCV's borders that ours also has. A low value here with a high one in the
        // other direction means that ours draws fewer borders.
        state.counters["graph_recall_peer_in_ours"] = boundaryRecall (peerGraph, oursGraph, w, h);
        state.counters["graph_recall_ours_in_peer"] = boundaryRecall (oursGraph, peerGraph, w, h);
        // Above 1, ours has more segments. Recall should be read together with this ratio, since
        // more segments bring more borders to hit.
        state.counters["graph_count_ratio"] = (double) distinct (oursGraph) / distinct (peerGraph);

        const auto words = wordsOf (image);
        std::vector<int32_t> slicLabels (words.size());
        int count = 0;
        SLIC slic;
        slic.segmentWithStep (words.data(), w, h, slicLabels.data(), count, slicStep);
        const auto peerSlic = labelsOf (openCvSlicLabels (bgr, cv::ximgproc::SLICO));
        state.counters["slico_recall_peer_in_ours"] = boundaryRecall (peerSlic, slicLabels, w, h);
        state.counters["slico_recall_ours_in_peer"] = boundaryRecall (slicLabels, peerSlic, w, h);
        state.counters["slico_count_ratio"] = (double) count / distinct (peerSlic);

        SEEDSRevisedMeanPixels seeds (image, seedsCount, 5, 1, 0.1f, 0.25f);
        // Preparation comes before the passes, and the labels are read after both, so the figures
        // describe the finished segmentation.
        seeds.prepareSegmentation();
        seeds.runPasses (2);
        const auto peerSeeds = labelsOf (openCvSeedsLabels (bgr, seeds.getLevelCount()));
        state.counters["seeds_recall_peer_in_ours"] = boundaryRecall (peerSeeds, seeds.getLabels(), w, h);
        state.counters["seeds_recall_ours_in_peer"] = boundaryRecall (seeds.getLabels(), peerSeeds, w, h);
        state.counters["seeds_count_ratio"] = (double) seeds.getSuperpixelCount() / distinct (peerSeeds);

        // OpenCV asked for the count that gives its grid our smallest blocks.
        const int matching = openCvSeedsCountMatching (seeds, w, h);
        const auto peerSeedsMatched = labelsOf (openCvSeedsLabels (bgr, seeds.getLevelCount(), matching));
        state.counters["seeds_matched_peer_count"] = matching;
        state.counters["seeds_matched_recall_peer_in_ours"] = boundaryRecall (peerSeedsMatched, seeds.getLabels(), w, h);
        state.counters["seeds_matched_recall_ours_in_peer"] = boundaryRecall (seeds.getLabels(), peerSeedsMatched, w, h);
        state.counters["seeds_matched_count_ratio"] = (double) seeds.getSuperpixelCount() / distinct (peerSeedsMatched);

        // The share of the discs' true borders each segmentation finds within 2 pixels.
        const auto truth = discRegions (w, h);
        // The truth is the first argument throughout, so missed disc borders lower the score but
        // additional borders do not. A finer division can therefore score higher without following
        // the discs better.
        state.counters["truth_graph_ours"] = boundaryRecall (truth, oursGraph, w, h);
        state.counters["truth_graph_peer"] = boundaryRecall (truth, peerGraph, w, h);
        state.counters["truth_slic_ours"] = boundaryRecall (truth, slicLabels, w, h);
        state.counters["truth_slic_peer"] = boundaryRecall (truth, peerSlic, w, h);
        state.counters["truth_seeds_ours"] = boundaryRecall (truth, seeds.getLabels(), w, h);
        state.counters["truth_seeds_peer"] = boundaryRecall (truth, peerSeeds, w, h);
        state.counters["truth_seeds_peer_matched"] = boundaryRecall (truth, peerSeedsMatched, w, h);
    }
}
BENCHMARK (BM_SegmentationAgreement)->ArgNames ({ "w", "h" })->Args ({ 1101, 825 })->Args ({ 4000, 3000 })->Unit (benchmark::kMillisecond)->Iterations (1);
#endif
