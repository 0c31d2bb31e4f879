#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxImageRgbaFloat.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    Selection masks from an image: by distance to one colour in RGB, by hue, by CIE Lab
    distance to a list of colours, and a soft flood fill from a seed point; and three
    weights of a colour by its grey level. (The threshold band is
    SxImageAlphaByte::thresholdRange.)

    Colours are packed like pixels (alpha in the lowest byte, then R, G, B). The grey
    level of a colour is ((R + G + B) / 3 in integers) / 255. Hues and saturations come
    from rgbToHsv (filters/colour/SxColourModels.h): hue 0..359, saturation 0..255; the
    hue distance of d = hue1 - hue2 is min (|d|, |d - 360|, |d + 360|).

    The mask should have the image's size; with unequal sizes only the overlap is
    read and written (and "the whole mask" below still means all of the mask). Row
    bands run on the shared pool with identical bytes for any thread count.
    Any thread, one writer per mask.
*/

/** The whole mask becomes 255 - value, then every pixel whose largest absolute R, G
    or B difference to the colour is below the tolerance sets its byte to value. */
void colourRangeMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, uint32_t colour, int tolerance, uint8_t value);

/** Pixels whose hue lies within the tolerance of the hue (distance below it) and whose
    saturation is above 50 set their byte to value; other bytes are untouched. The
    fourth argument is not read. */
void hueRangeMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, int hue, int tolerance, int unused, uint8_t value);

/** Pixels whose CIE Lab colour (rgbToXyz of the bytes / 255, then xyzToLab) lies
    nearer than the tolerance to the Lab colour of any listed colour set their byte to
    255; other bytes are untouched. */
void labDistanceMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, std::vector<uint32_t> colours, float tolerance);

/** The same for an image already in Lab (L, a, b in floats 1, 2, 3 of each pixel). */
void labDistanceMaskFloat (const SxImageRgbaFloat& labImage, SxImageAlphaByte& mask, std::vector<uint32_t> colours, float tolerance);

/** The whole mask becomes 255 - value, then a pixel sets its byte to value when its
    hue lies within the tolerance of a listed colour's hue and float (maxGrey) is above
    its grey level (so 1 admits every pixel but white and 0 none). */
void hueListMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, std::vector<uint32_t> colours,
                  int tolerance, int maxGrey, uint8_t value);

/**
    A soft selection grown from the seed point (x, y truncated). A pixel's strength is
    trunc (255 - sqrt (D) x 255) with D the sum over R, G, B, A of ((v - seed v) / t)^2
    (a tolerance t of 0, or one that is not finite, counts as 0.0001). A scanline fill
    from the seed raises the mask to the strength wherever the mask is below it, and
    spreads only through such pixels; pixels at or beyond the tolerance (strength 0 or
    less) are never selected. The fill stops after 99999 popped points, keeping what it
    filled. A seed outside the image, or not finite, leaves the mask.
*/
void floodSelect (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, const SxStrokePoint& seed,
                  float toleranceRed, float toleranceGreen, float toleranceBlue, float toleranceAlpha);

/** The grey level g of the colour, 0..1. */
float greyLevel (uint32_t colour) noexcept;

/** A smooth bump over the band low..high peaking at 1 in its middle (smoothstep up to
    the middle, down after it); 0 at and outside the band's ends. */
float midBandWeight (uint32_t colour, float low, float high) noexcept;

/** 1 from the threshold up, 0 at or below threshold - width, smoothstep between. */
float highlightWeight (uint32_t colour, float threshold, float width) noexcept;
