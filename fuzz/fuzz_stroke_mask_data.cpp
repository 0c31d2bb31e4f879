// Strokes, Bezier curves and selective masks as they arrive in projects and presets: the
// byte form of a property set whose keys every reader of the stored vector records reads
// ("mLine", "stroke", "curve", "mask", "sm." settings and the "masks" list). Counts, blocks,
// coordinates and diameters are outside input: loading must stay bounded in time and
// memory, and whatever loads must flatten, split, smooth, rasterise into 64 x 64, trace
// and save again without undefined behaviour.

#include "core/geometry/SxBezierCurve.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/properties/SxPropertySet.h"
#include "filters/trace/SxMaskTracing.h"
#include "masks/selective/SelectMaskData.h"
#include "masks/selective/SelectiveMaskSettings.h"

#include <cstddef>
#include <cstdint>

namespace
{
/** The geometry operations the stroke renderers run on a loaded curve. */
void exerciseCurve (SxBezierCurve curve)
{
    SxPointList points;
    curve.flattenToPoints (points, 100.0f);
    curve.smoothThroughAnchors (points, 5.0f);

    std::vector<SxPointList> runs;
    curve.splitByLength (runs, 20.0f, 5.0f);

    std::vector<SxBezierCurve> pieces;
    curve.splitByAnchorDistance (pieces, 200.0f);

    const auto centre = curve.getCentre();
    curve.translate ({ -centre.x, -centre.y });
    curve.rotateAndScale (0.5f, centre, 0.75f);
    curve.smoothHandles (0.5f);
    curve.thinNodes (2.0f);
    curve.getSegment ((int) curve.nodes.size() / 2);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SxPropertySet set;
    juce::MemoryInputStream input (data, size, false);
    set.readFromStream (input);

    SxPointList line;
    loadPointVector (set, "mLine", line);

    SxStroke stroke;
    stroke.loadFromPropertySet (set, "stroke");
    stroke.rescale ({ 64.0f, 64.0f }, { 100.0f, 100.0f });

    SxBezierCurve curve;
    curve.loadFromPropertySet (set, "curve");
    exerciseCurve (curve);

    SelectiveMaskSettings settings;
    settings.loadFromPropertySet (set, "sm.");

    SelectMaskData mask;
    mask.loadFromPropertySet (set, "mask");
    mask.curves.push_back (curve);

    for (const auto& c : mask.curves)
        exerciseCurve (c);

    std::vector<SelectMaskData> list;
    loadMaskDataList (list, set, "masks");
    list.push_back (mask);
    rescaleMaskDataList (list, { 64.0f, 64.0f }, { 100.0f, 100.0f });
    list.back().invert (64.0f, 64.0f);

    SxImageAlphaByte rasterised (64, 64);
    rasteriseMaskDataList (list, rasterised);

    std::vector<SxBezierCurve> traced;
    traceMaskToCurves (traced, rasterised, 0, 2, -1, 0, 1.0f);
    traceMaskToClosedCurves (traced, rasterised, 2, 100, 255);
    SxImageAlphaByte smoothed (64, 64);
    smoothMaskByTracing (rasterised, smoothed, 2, 100, 255, 0.5f);

    // Whatever loaded saves again.
    SxPropertySet saved;
    savePointVector (saved, "mLine", line);
    stroke.saveToPropertySet (saved, "stroke");
    settings.saveToPropertySet (saved, "sm.");
    saveMaskDataList (list, saved, "masks");
    return 0;
}
