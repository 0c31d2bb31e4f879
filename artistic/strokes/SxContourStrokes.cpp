/*
 * Turns pictures and masks into brush strokes by tracing them to Bezier curves, filtering those
 * curves and sampling them into point lists. The builders share one path: prepare a grey image or
 * take a mask, trace it, clean the curves where asked, then flatten or cut them and append strokes
 * to the caller's list, which is never cleared here. A stroke takes one colour, read from the
 * colour image under its middle point. Shuffling and recolouring work afterwards on a finished
 * list.
 */
#include "artistic/strokes/SxContourStrokes.h"

#include "artistic/SxBlendModes.h"
#include "core/base/SxRandom.h"
#include "core/base/SxShuffle.h"
#include "core/geometry/SxBezierCurve.h"
#include "core/geometry/SxGeometry.h"
#include "core/geometry/SxRaster.h"
#include "filters/SxBoxBlur.h"
#include "filters/colour/SxRatioSketch.h"
#include "filters/colour/SxToneAdjust.h"
#include "filters/trace/SxMaskTracing.h"

#include <algorithm>
#include <cmath>

namespace
{
using CurveList = std::vector<SxBezierCurve>;

constexpr int defaultThreshold = -1; // the tracer's own threshold: bytes of 76 and more

void traceInto (CurveList& curves, const SxImageAlphaByte& mask, int turdSize, int low = defaultThreshold, int high = 255)
{
    traceMaskToCurves (curves, mask, 0, turdSize, low, high, 1.0f);
}

// The comparison is strict: a curve exactly minLength long is dropped. Zero switches the filter
// off, so even single-anchor curves of length 0 stay.
void keepLongerThan (CurveList& curves, float minLength)
{
    if (minLength == 0.0f)
        return;

    curves.erase (std::remove_if (curves.begin(), curves.end(),
                                  [minLength] (const SxBezierCurve& c) { return ! (curveAnchorLength (c) > minLength); }),
                  curves.end());
}

void smoothAll (CurveList& curves, float smoothing)
{
    if (smoothing != 0.0f)
        for (auto& c : curves)
            c.smoothHandles (smoothing);
}

// The order matters: length is measured on the anchors that thinning leaves, so thinning can push
// a curve under minLength. Anchors (0,0), (3,4), (6,0) measure 10, but only 6 once the middle one
// is gone, and a minLength of 8 then drops the curve.
void cleanUp (CurveList& curves, float thinning, float smoothing, float minLength)
{
    if (thinning != 0.0f)
        for (auto& c : curves)
            c.thinNodes (thinning);

    keepLongerThan (curves, minLength);
    smoothAll (curves, smoothing);
}

/** Stroke of the point-list constructor: opacity 1, the default diameter and softness. */
void appendStroke (std::vector<SxStroke>& out, SxPointList&& points, uint32_t colour)
{
    if (! points.empty())
        out.emplace_back (std::move (points), colour, 1.0f);
}

// The list must not be empty. The index is half the size truncated: 5 points give index 2, 4
// points also 2, a single point 0.
const SxStrokePoint& middleOf (const SxPointList& points) noexcept
{
    return points[(size_t) ((float) points.size() * 0.5f)];
}

uint32_t pixelClampedInto (const SxImageRgbaBytes& image, const SxStrokePoint& p) noexcept
{
    // Besides giving transparent black, this keeps the clamps below valid: with a width of 0 the
    // upper bound would be -1, below the lower one.
    if (image.isEmpty())
        return 0;

    return image.getPixel (std::clamp (truncCoordinate (p.x), 0, image.width - 1),
                           std::clamp (truncCoordinate (p.y), 0, image.height - 1));
}

/** Flattens every curve and appends its stroke, coloured under the middle point
    (transparent black outside the picture). */
void appendFlattened (const SxImageRgbaBytes& image, const CurveList& curves, float density, std::vector<SxStroke>& out)
{
    for (const auto& curve : curves)
    {
        SxPointList points;
        curve.flattenToPoints (points, density);

        if (points.empty())
            continue;

        // mid refers into points, so the colour has to be read before the list is moved into the
        // stroke.
        const auto& mid = middleOf (points);
        const uint32_t colour = image.getPixel (truncCoordinate (mid.x), truncCoordinate (mid.y));
        appendStroke (out, std::move (points), colour);
    }
}

/** Cuts every curve into runs of 20 pixels, each a stroke coloured under its middle
    point clamped into the colour image. */
void appendRuns (const SxImageRgbaBytes& colourImage, const CurveList& curves, std::vector<SxStroke>& out)
{
    for (const auto& curve : curves)
    {
        std::vector<SxPointList> runs;
        curve.splitByLength (runs, 20.0f, 5.0f);

        for (auto& run : runs)
            if (! run.empty())
            {
                const uint32_t colour = pixelClampedInto (colourImage, middleOf (run));
                appendStroke (out, std::move (run), colour);
            }
    }
}

/** Grey of the sketch, inverted and brightened: the line image the sketch builders trace. */
SxImageAlphaByte lineImageOf (const SxImageRgbaBytes& sketch)
{
    SxImageAlphaByte grey (sketch);
    grey.invertRegion (nullptr);
    adjustBrightnessContrastAlpha (grey, grey, 0.4f, 0.95f);
    return grey;
}

/** The curve, then n = 1 .. 10 copies with every anchor moved by the jitter, drawn
    from randomAt (k, 0) with one counter running across the whole list. */
CurveList withJitteredCopies (const CurveList& curves)
{
    SxSeededRandom generator;
    int k = 0;
    CurveList result;

    for (const auto& curve : curves)
    {
        result.push_back (curve);
        // The count uses one draw and each copied node two. A first curve of 3 nodes with 2 copies
        // uses k = 0 for the count and 1 to 12 for the offsets, so the next curve starts at 13.
        // Adding or removing a draw shifts the jitter of everything after it.
        const int copies = (int) (randomAt (generator, k, 0) * 10.0f + 1.0f);
        ++k;

        for (int c = 0; c < copies; ++c)
        {
            SxBezierCurve copy (curve);

            for (size_t l = 0; l < copy.nodes.size(); ++l)
            {
                // Measured on the untouched curve, so an anchor already moved in the copy does not
                // influence its neighbour's factor.
                const float f = contourJitterFactor (curve, l);
                copy.nodes[l].mAnchor.x += (randomAt (generator, k, 0) * 5.0f - 2.5f) * f;
                copy.nodes[l].mAnchor.y += (randomAt (generator, k + 1, 0) * 5.0f - 2.5f) * f;
                k += 2;
            }

            result.push_back (std::move (copy));
        }
    }

    return result;
}
} // namespace

//==============================================================================
float curveAnchorLength (const SxBezierCurve& curve) noexcept
{
    // Sums the straight distances between neighbouring anchors, ignoring the bend of the handles;
    // fewer than two nodes give 0.
    float length = 0.0f;

    for (size_t i = 1; i < curve.nodes.size(); ++i)
        length += distanceBetween (curve.nodes[i - 1].mAnchor, curve.nodes[i].mAnchor);

    return length;
}

// Scales the jitter by the distance to the previous anchor, or to the next for the first node, so
// closely spaced anchors move less. 15 pixels give 0.5, 30 or more give 1, and 3 pixels give 0.1,
// raised to 0.125. A lone node or an index past the end also gets 0.125.
float contourJitterFactor (const SxBezierCurve& curve, size_t index) noexcept
{
    const auto& nodes = curve.nodes;
    float dist = 0.0f;

    if (index > 0 && index < nodes.size())
        dist = distanceBetween (nodes[index - 1].mAnchor, nodes[index].mAnchor);
    else if (index == 0 && nodes.size() > 1)
        dist = distanceBetween (nodes[0].mAnchor, nodes[1].mAnchor);

    return std::max (std::min (dist / 30.0f, 1.0f), 0.125f);
}

//==============================================================================
void strokesFromImageContours (const SxImageRgbaBytes& image, std::vector<SxStroke>& out, float thinning,
                               float smoothing, float minLength)
{
    if (image.isEmpty())
        return;

    CurveList curves;
    {
        SxImageAlphaByte grey (image);
        // The radius follows the picture width: 24 at 1024 pixels, 48 at 2048.
        ratioSketchRgbaToAlpha (image, grey, (float) image.width / 1024.0f * 24.0f, 0.95f, 0.05f);
        adjustBrightnessContrastAlpha (grey, grey, -0.25f, 0.95f);
        traceInto (curves, grey, 10);
    }

    cleanUp (curves, thinning, smoothing, minLength);

    CurveList pieces;

    for (const auto& curve : curves)
    {
        CurveList cut;
        curve.splitByAnchorDistance (cut, 200.0f);
        std::move (cut.begin(), cut.end(), std::back_inserter (pieces));
    }

    curves = withJitteredCopies (pieces);
    // Filtered again because cutting can leave pieces shorter than minLength and the jitter
    // changes lengths; smoothing is repeated because the anchors have moved.
    keepLongerThan (curves, minLength);
    smoothAll (curves, smoothing);
    appendFlattened (image, curves, 20.0f, out);
}

// Traces two line images into one curve list: the first from a sketch of the picture itself, the
// second from a sketch of its inverted, blurred copy overlaid with the picture. Both share the
// radius but use different last sketch parameters, and the clean-up runs once, after both.
void strokesFromSketchContours (const SxImageRgbaBytes& image, std::vector<SxStroke>& out, float radius,
                                float thinning, float smoothing, float minLength)
{
    if (image.isEmpty())
        return;

    CurveList curves;
    {
        SxImageRgbaBytes sketch (image);
        ratioSketchRgba (image, sketch, radius, 1.0f, 0.3625f);
        traceInto (curves, lineImageOf (sketch), 10);

        SxImageRgbaBytes soft (image);
        soft.invertColours();
        boxBlurRgba (soft, soft, 3.0f);
        blendOverlay (soft, soft, image);
        ratioSketchRgba (soft, sketch, radius, 1.0f, 0.23625f);
        traceInto (curves, lineImageOf (sketch), 10);
    }

    cleanUp (curves, thinning, smoothing, minLength);
    appendFlattened (image, curves, 5.0f, out);
}

// Curve positions are in mask pixels and are used unscaled in the colour image; points beyond it
// take its nearest edge pixel. An empty colour image still yields strokes, with colour 0.
void strokesFromMaskContours (const SxImageRgbaBytes& colourImage, const SxImageAlphaByte& mask,
                              std::vector<SxStroke>& out, float thinning, float smoothing, float minLength)
{
    CurveList curves;
    traceInto (curves, mask, 5);
    cleanUp (curves, thinning, smoothing, minLength);
    appendRuns (colourImage, curves, out);
}

void strokesFromMaskBand (const SxImageRgbaBytes& colourImage, const SxImageAlphaByte& mask, int low, int high,
                          std::vector<SxStroke>& out)
{
    CurveList curves;
    // A low of -1 would select the tracer's own threshold, so negative values are raised to 0. The
    // curves go on without thinning, smoothing or a length filter.
    traceInto (curves, mask, 5, std::max (low, 0), high);
    appendRuns (colourImage, curves, out);
}

// Reorders the list in place from a generator built anew with the seed on each call, and hands
// back the result of shuffleInPlace.
int shuffleStrokes (std::vector<SxStroke>& strokes, int seed)
{
    SxSeededRandom generator (seed);
    return shuffleInPlace (strokes, generator);
}

// Replaces only the colour; points and the other stroke settings stay. Strokes without points keep
// their colour, and an empty image changes nothing.
void colourStrokesFromImage (const SxImageRgbaBytes& image, std::vector<SxStroke>& strokes)
{
    if (image.isEmpty())
        return;

    for (auto& stroke : strokes)
        if (! stroke.mLine.empty())
            stroke.mColor = pixelClampedInto (image, middleOf (stroke.mLine));
}
