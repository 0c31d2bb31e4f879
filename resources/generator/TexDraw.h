#pragma once

// Soft marks for the texture generator: segments, fibres and dots drawn into
// float planes, optionally wrapping around the edges so that tiles stay seamless.

#include "TexPlane.h"

/** How a mark's value meets the pixels under it. */
enum class TexStamp
{
    add, ///< pixel += value x weight
    lighten, ///< pixel = max (pixel, value x weight)
    cover ///< pixel moves towards value by the weight
};

/** A line segment with a soft round profile of the given half width. */
void texDrawSegment (TexPlane& plane, float x0, float y0, float x1, float y1, float halfWidth, float value, TexStamp mode, bool wrap);

/** A soft round dot. */
void texDrawDot (TexPlane& plane, float cx, float cy, float radius, float value, TexStamp mode, bool wrap);

/** Shape of a fibre: a smoothly wandering line that thins towards its ends. */
struct TexFibre
{
    float length = 40.0f;
    float halfWidth = 0.8f;
    float curl = 0.08f; ///< random turn per step, radians
    float value = 1.0f;
};

/** Draws one fibre starting at (x, y) in a random direction. */
void texDrawFibre (TexPlane& plane, TexRandom& random, float x, float y, const TexFibre& fibre, TexStamp mode, bool wrap);

/** Draws count fibres at random places, their sizes varied around the template. */
void texScatterFibres (TexPlane& plane, TexRandom& random, int count, const TexFibre& fibre, TexStamp mode, bool wrap);
