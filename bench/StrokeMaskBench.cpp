// Selective-mask curves and mask tracing: flattening plus polygon fill of eight 40-node
// Bezier curves beside cairo (curve_to and fill into an A8 surface, no antialiasing)
// where it is installed, rasteriseMaskDataList at preview size and 24 MP, and
// traceMaskToCurves of a photo-derived mask beside potrace's own command line on the
// same bitmap (when /usr/bin/potrace is there). Octave noise fill at both sizes.

#include "FilterBenchPhoto.h"

#include "core/geometry/SxBezierCurve.h"
#include "core/geometry/SxPolyline.h"
#include "core/image/SxImageAlphaByte.h"
#include "filters/trace/SxMaskTracing.h"
#include "masks/selective/SelectMaskData.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if VANTROKE_HAVE_CAIRO
 #include <cairo.h>
#endif

namespace
{
// Measures the filling, rasterising and tracing of masks at two sizes picked by the benchmark
// argument. The outlines come from eightBlobs, which feeds the two fill benchmarks directly and
// the rasteriser through twoMasks, so all three work on the same shapes. The two tracing
// benchmarks share photoMask and one range of grey values instead. Inputs are made before the
// timing loop, and counters and labels are worked out after it, so neither is part of the measured
// time.
struct CanvasSize
{
    int width, height;
};

// The benchmark argument indexes this table, so an Arg beyond 1 would read past its end. Entry 0
// has 908,325 pixels and entry 1 has 24,000,000.
constexpr CanvasSize canvasSizes[] = { { 1101, 825 }, { 6000, 4000 } };

/** Eight closed blobs of 40 nodes in a 4 x 2 grid, each with handles along its tangent,
    so the outline is smooth and wavy. Together they cover about half the canvas. */
std::vector<SxBezierCurve> eightBlobs (const CanvasSize& size)
{
    std::vector<SxBezierCurve> curves;
    const float cellW = (float) size.width / 4.0f, cellH = (float) size.height / 2.0f;

    for (int b = 0; b < 8; ++b)
    {
        SxBezierCurve curve;
        curve.closed = true;
        // The remainder gives the column and the quotient the row. At 1101 x 825 a cell is 275.25
        // x 412.5, so blob 5 (column 1, row 1) is centred on (412.875, 618.75).
        const float cx = cellW * ((float) (b % 4) + 0.5f), cy = cellH * ((float) (b / 4) + 0.5f);
        // The radius below never exceeds this value, and 0.45 is less than half a cell, so
        // neighbouring blobs stay apart.
        const float radius = 0.45f * std::min (cellW, cellH);
        constexpr int nodes = 40;

        for (int i = 0; i < nodes; ++i)
        {
            const float a = (float) i / (float) nodes * juce::MathConstants<float>::twoPi;
            // The radius swings between 0.6 and 1.0 of the full one, five times per turn. The 5
            // must stay a whole number for the outline to meet itself after the last node; b only
            // shifts the phase, so the blobs differ.
            const float r = radius * (0.8f + 0.2f * std::sin (5.0f * a + (float) b));
            const float x = cx + r * std::cos (a), y = cy + r * std::sin (a);
            // Unit vector in the direction of growing angle. It is the tangent of a circle and
            // leaves the change of r out of account.
            const float tx = -std::sin (a), ty = std::cos (a);
            // A third of the arc between two nodes, the handle length that makes a cubic follow a
            // short arc closely. With r = 100 the arc is about 15.7 and h about 5.2.
            const float h = r * juce::MathConstants<float>::twoPi / (float) nodes / 3.0f;
            SxBezierNode node = SxBezierNode::at (x, y);
            // Handle 1 points back to the previous node and handle 2 on to the next.
            // BM_CurveFillCairo relies on this order when it picks its control points.
            node.mHandle1.x = x - tx * h;
            node.mHandle1.y = y - ty * h;
            node.mHandle2.x = x + tx * h;
            node.mHandle2.y = y + ty * h;
            curve.pushBackBezierNode (node);
        }

        curves.push_back (std::move (curve));
    }

    return curves;
}

void BM_CurveFill (benchmark::State& state)
{
    const auto size = canvasSizes[state.range (0)];
    const auto curves = eightBlobs (size);
    // The mask is not cleared between iterations: each one fills the same outlines again over the
    // earlier result.
    SxImageAlphaByte mask (size.width, size.height);
    SxPointList points;

    for (auto _ : state)
    {
        for (const auto& curve : curves)
        {
            // One list serves all the curves, so it is emptied before the next outline is
            // flattened into it.
            points.clear();
            curve.flattenToPoints (points, 100.0f);
            fillPolygon (points, mask, 255);
        }

        benchmark::DoNotOptimize (mask.pixels);
    }

    // Counts the mask as one run of width x height bytes, which needs rows without padding. The
    // cairo benchmark reports the same counter, so the two fills can be checked for covering a
    // similar area.
    state.counters["filled"] = (double) std::count (mask.pixels, mask.pixels + (size_t) size.width * (size_t) size.height, 255);
    state.SetLabel (std::to_string (size.width) + " x " + std::to_string (size.height));
}
BENCHMARK (BM_CurveFill)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

#if VANTROKE_HAVE_CAIRO
void BM_CurveFillCairo (benchmark::State& state)
{
    const auto size = canvasSizes[state.range (0)];
    const auto curves = eightBlobs (size);
    auto* surface = cairo_image_surface_create (CAIRO_FORMAT_A8, size.width, size.height);
    auto* cr = cairo_create (surface);
    // Without antialiasing a pixel is either untouched or fully covered, which makes counting the
    // 255s below a fair measure of the filled area.
    cairo_set_antialias (cr, CAIRO_ANTIALIAS_NONE);
    // An A8 surface stores alpha alone, so the alpha of 1 is what writes 255; the colour has no
    // effect.
    cairo_set_source_rgba (cr, 0, 0, 0, 1);

    for (auto _ : state)
    {
        for (const auto& curve : curves)
        {
            const auto& n = curve.nodes;
            cairo_move_to (cr, n[0].mAnchor.x, n[0].mAnchor.y);

            for (size_t i = 0; i < n.size(); ++i)
            {
                const auto& from = n[i];
                // The index wraps round, so at the last node, i = 39, the segment runs back to
                // node 0 and closes the outline with a curve, not a straight line.
                const auto& to = n[(i + 1) % n.size()];
                cairo_curve_to (cr, from.mHandle2.x, from.mHandle2.y, to.mHandle1.x, to.mHandle1.y, to.mAnchor.x, to.mAnchor.y);
            }

            cairo_close_path (cr);
            // Filling also clears the current path, so the next curve starts afresh and is filled
            // on its own.
            cairo_fill (cr);
        }

        // cairo may hold drawing back; the flush makes it finish before the pixels are read, and
        // keeps that work inside the timing.
        cairo_surface_flush (surface);
        benchmark::DoNotOptimize (cairo_image_surface_get_data (surface));
    }

    const auto* data = cairo_image_surface_get_data (surface);
    // Rows may be padded at the end, so the count goes row by row and looks at the first width
    // bytes of each. It has to come before the surface is destroyed, as the surface owns the data.
    const auto stride = (size_t) cairo_image_surface_get_stride (surface);
    size_t filled = 0;

    for (int y = 0; y < size.height; ++y)
        filled += (size_t) std::count (data + (size_t) y * stride, data + (size_t) y * stride + size.width, 255);

    state.counters["filled"] = (double) filled;
    cairo_destroy (cr);
    cairo_surface_destroy (surface);
    state.SetLabel ("cairo " + std::to_string (size.width) + " x " + std::to_string (size.height));
}
BENCHMARK (BM_CurveFillCairo)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
#endif

/** Two masks: four blobs each, the first with a negative blob cut out of one of them. */
std::vector<SelectMaskData> twoMasks (const CanvasSize& size)
{
    const auto blobs = eightBlobs (size);
    std::vector<SelectMaskData> list (2);

    // Blobs 0, 2, 4 and 6 go to the first mask and 1, 3, 5 and 7 to the second.
    for (size_t i = 0; i < blobs.size(); ++i)
        list[i % 2].curves.push_back (blobs[i]);

    // A copy of blob 0 at half size about its own centre. It joins the list that holds blob 0,
    // which therefore ends with five curves.
    auto hole = blobs[0];
    hole.positivePath = false;
    hole.rotateAndScale (0.0f, hole.getCentre(), 0.5f);
    list[0].curves.push_back (hole);
    return list;
}

void BM_RasteriseMaskDataList (benchmark::State& state)
{
    const auto size = canvasSizes[state.range (0)];
    const auto list = twoMasks (size);
    SxImageAlphaByte out (size.width, size.height);

    for (auto _ : state)
    {
        rasteriseMaskDataList (list, out);
        benchmark::DoNotOptimize (out.pixels);
    }

    state.SetLabel (std::to_string (size.width) + " x " + std::to_string (size.height));
}
// Wall time decides here, because the default CPU time covers the calling thread alone and would
// miss work done on others.
BENCHMARK (BM_RasteriseMaskDataList)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

//==============================================================================
/** The photo's grey plane at preview size (area average) or whole (4000 x 3000). */
const SxImageAlphaByte& photoMask (int which)
{
    // Made once, on the first call for either size, and kept until the program ends, so the
    // returned reference stays valid. The clone is what gets resized; the shared photo keeps its
    // full size.
    static const auto small = []
    {
        auto plane = filterbench::greyPhoto().clone();
        plane->resize (1101, 825, 3);
        return plane;
    }();

    return which == 0 ? *small : filterbench::greyPhoto();
}

// Pixels from 128 to 255 are traced: the light half of the photo.
constexpr int traceLow = 128, traceHigh = 255;

void BM_TraceMaskToCurves (benchmark::State& state)
{
    const auto& mask = photoMask ((int) state.range (0));
    std::vector<SxBezierCurve> curves;

    for (auto _ : state)
    {
        // Emptying the vector keeps its storage, so later iterations need not grow it again. The
        // path count reported below is that of the last iteration.
        curves.clear();
        traceMaskToCurves (curves, mask, 0, 2, traceLow, traceHigh, 1.0f);
        benchmark::DoNotOptimize (curves.data());
    }

    state.counters["paths"] = (double) curves.size();
    state.SetLabel (std::to_string (mask.width) + " x " + std::to_string (mask.height));
}
BENCHMARK (BM_TraceMaskToCurves)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

/** potrace's command line on the same bitmap, written once as a PBM file (a set bit is
    black), to an SVG thrown away: a whole process per iteration. */
void BM_TraceMaskPotraceCommandLine (benchmark::State& state)
{
    const juce::File program ("/usr/bin/potrace");

    if (! program.existsAsFile())
    {
        state.SkipWithError ("potrace's command line is not installed");
        return;
    }

    const auto& mask = photoMask ((int) state.range (0));
    const auto pbm = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("vantroke-bench-mask-" + juce::String (mask.width) + ".pbm");
    {
        juce::MemoryOutputStream bytes;
        bytes << "P4\n" << mask.width << " " << mask.height << "\n";
        // PBM rows are packed eight pixels to a byte and end on a whole byte: 1101 pixels take 138
        // bytes, with three unused bits at the end.
        std::vector<uint8_t> row ((size_t) (mask.width + 7) / 8);

        for (int y = 0; y < mask.height; ++y)
        {
            // The loop below only sets bits, so those of the previous row must be wiped first.
            std::fill (row.begin(), row.end(), 0);
            const auto* source = mask.getLinePointer (y);

            // The leftmost pixel is the highest bit of its byte. Pixel 10 goes to byte 1 as 0x80
            // >> 2, which is 0x20.
            for (int x = 0; x < mask.width; ++x)
                if (source[x] >= traceLow && source[x] <= traceHigh)
                    row[(size_t) x / 8] |= (uint8_t) (0x80 >> (x % 8));

            bytes.write (row.data(), row.size());
        }

        pbm.replaceWithData (bytes.getData(), bytes.getDataSize());
    }

    for (auto _ : state)
    {
        juce::ChildProcess process;
        // -t and -a are potrace's speckle size and corner threshold. The final 0 asks JUCE to
        // capture no output, so no pipe has to be drained while waiting.
        process.start (juce::StringArray { program.getFullPathName(), "-b", "svg", "-t", "2", "-a", "1",
                                           "-o", "/dev/null", pbm.getFullPathName() }, 0);
        // -1 waits without a time limit, so the iteration lasts until the process has ended.
        process.waitForProcessToFinish (-1);
    }

    // Every iteration reads this file, so it can go only after the loop.
    pbm.deleteFile();
    state.SetLabel ("potrace " + std::to_string (mask.width) + " x " + std::to_string (mask.height));
}
// The work happens in a child process, which this thread's CPU time does not include, so wall time
// is needed.
BENCHMARK (BM_TraceMaskPotraceCommandLine)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

//==============================================================================
void BM_FillOctaveNoise (benchmark::State& state)
{
    const auto size = canvasSizes[state.range (0)];
    SxImageAlphaByte image (size.width, size.height);

    for (auto _ : state)
    {
        // The arguments and the image stay the same, so each iteration repeats one call and the
        // allocation is left out.
        image.fillOctaveNoise (60.0f, 1.0f, 7);
        benchmark::DoNotOptimize (image.pixels);
    }

    state.SetLabel (std::to_string (size.width) + " x " + std::to_string (size.height));
}
BENCHMARK (BM_FillOctaveNoise)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
