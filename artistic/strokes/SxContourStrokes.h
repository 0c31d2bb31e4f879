#pragma once

#include "core/geometry/SxStroke.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

class SxBezierCurve;

//==============================================================================
/*
    Contour stroke builders: they find the outlines of a picture (or of a mask), trace
    them into Bezier curves, clean the curves up and append one stroke per curve or
    curve piece, coloured from the picture. Every stroke has opacity 1, style 0 and the
    diameter and softness of a new SxStroke. The lists are appended to, never cleared.

    Clean-up, in this order, each step skipped when its parameter is 0: thinNodes
    (thinning), a length filter that keeps the curves whose anchor-to-anchor length is
    greater than minLength, and smoothHandles (smoothing).

    Random choices come from a generator of the call, so equal inputs give equal lists
    on any thread. Everything runs on the calling thread.
*/

/** The length the clean-up filters by: the sum of the distances between consecutive
    anchors (handles ignored); 0 for fewer than two nodes. */
float curveAnchorLength (const SxBezierCurve& curve) noexcept;

/** The jitter factor of node index: the distance from the previous anchor (node 0: to
    anchor 1; a one-node curve measures 0) / 30, kept to 0.125 .. 1. */
float contourJitterFactor (const SxBezierCurve& curve, size_t index) noexcept;

/** Strokes along the picture's ratio-sketch contours (radius width / 1024 x 24), cut
    at 200 pixels of anchor distance, each piece followed by 1 to 10 jittered copies
    (anchors moved by up to 2.5 F pixels per axis, F = contourJitterFactor), cleaned
    again and flattened at 20 samples per segment. Colour: the pixel under the middle
    point (transparent black outside). */
void strokesFromImageContours (const SxImageRgbaBytes& image, std::vector<SxStroke>& out, float thinning,
                               float smoothing, float minLength);

/** Strokes along the contours of two ratio sketches (the plain one and one of an
    overlaid, inverted blur), flattened at 5 samples per segment, coloured as above. */
void strokesFromSketchContours (const SxImageRgbaBytes& image, std::vector<SxStroke>& out, float radius,
                                float thinning, float smoothing, float minLength);

/** Strokes along the mask's contours (bytes of 76 and more), cut into runs of 20
    pixels. Colour: the pixel under a run's middle point clamped into the colour image
    (transparent black when that image is empty). */
void strokesFromMaskContours (const SxImageRgbaBytes& colourImage, const SxImageAlphaByte& mask,
                              std::vector<SxStroke>& out, float thinning, float smoothing, float minLength);

/** Strokes along the contours of the mask bytes in [low, high] (low below 0 acts as 0),
    cut into runs of 20 pixels and coloured as in strokesFromMaskContours; no clean-up. */
void strokesFromMaskBand (const SxImageRgbaBytes& colourImage, const SxImageAlphaByte& mask, int low, int high,
                          std::vector<SxStroke>& out);

/** Reorders the list with a Fisher-Yates shuffle from a generator seeded with seed:
    every order is reachable, and one seed gives one order. Returns the number of
    steps (max (n - 1, 0)). */
int shuffleStrokes (std::vector<SxStroke>& strokes, int seed);

/** Sets every stroke's colour to the pixel under the middle point of its line
    (index trunc (count / 2)), its coordinates truncated and clamped into the image.
    A stroke without points, or an empty image, keeps its colour. */
void colourStrokesFromImage (const SxImageRgbaBytes& image, std::vector<SxStroke>& strokes);
