#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    Global tone and colour operations: five-colour gradient maps, a seeded mid-tone
    colour shift, brightness with an S-curve contrast (per pixel, or through tables
    with hue shift and luminance tint), a soft glow with tint, hue / saturation /
    lightness shifts on the byte HSL form (rgbToHslPixel of
    filters/colour/SxColourModels.h), posterising, fading a grey plane and mapping raw
    rows to grey through a table.

    Colours are packed like pixels (alpha in the lowest byte, then red, green, blue);
    "clamp" is truncation toward zero, then limiting to 0..255. Hue shifts move the
    hue byte by trunc (hue + shift x 100) modulo 256. Operations on two images work
    over the overlap of their sizes and never read outside either. Whole-image work is
    split into row bands on the shared pool with identical bytes for any thread count.
    Any thread, one writer per image.
*/

/** Every pixel becomes the entry of a colour table picked by its weighted grey
    (0.32 R + 0.39 G + 0.29 B) x m / 255: the table runs through the first five
    colours in four segments of n = 255 / 5 entries each (byte by byte, alpha
    included), then the fifth colour (m = 4 n + 1 entries). Fewer than five colours
    leave the image. */
void gradientMap (const std::vector<uint32_t>& colours, SxImageRgbaBytes& image);

/** The same with segments of 255 / 4 entries, indexed by the grey (R + G + B) / 3
    sharpened with unsharpMaskAlpha (radius max (w, h) / 1024 x 80, amount 1):
    index = min (m - 1, trunc (g / (m / 255))). */
void gradientMapSharpened (SxImageRgbaBytes& image, const std::vector<uint32_t>& colours);

/** The three 256-entry tables of the mid-tone shift: channel shift s = (random x 0.7
    - 0.35) x amount x 128 with the repeatable randomAt (channel, seed) (channels 0, 1,
    2 for R, G, B), weight w (v) = (1 - cos (v / 128 pi)) / 2 up to 127 and
    1 - (1 - cos ((v - 127) / 128 pi)) / 2 above, new value clamp (trunc (v + s w)).
    0 and 255 never change. The draws use a generator of the call, so concurrent
    calls never disturb each other or the shared generator. */
void buildMidtoneShiftTables (int seed, float amountRed, float amountGreen, float amountBlue,
                              uint8_t tableRed[256], uint8_t tableGreen[256], uint8_t tableBlue[256]);

/** The mid-tone shift of one pixel (alpha kept). */
void midtoneShiftPixel (uint32_t& pixel, int seed, float amountRed, float amountGreen, float amountBlue);

/** dst = src with the mid-tone shift (alpha copied). dst may be src. */
void midtoneShiftImage (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, int seed, float amountRed, float amountGreen, float amountBlue);

/** In place: brightness b on R, G, B (b < 0: trunc (v (b + 1)); b > 0:
    trunc ((1 - v / 255) b 255 + v)), then the S-curve of contrast k (limited to
    -0.99..0.99; exponent 1 + k below 0, 1 / (1 - k) above): (2x)^e / 2 up to 127 and
    1 - (2 (1 - x))^e / 2 above, x = v / 255, clamp (trunc (y 255)). 0 (and NaN) skip
    their step. Alpha unchanged. */
void brightnessContrastCurve (SxImageRgbaBytes& image, float brightness, float contrast);

/** dst = src through brightness and contrast tables (the curves in double precision),
    then, when hueShift is not 0, the hue byte shifted by hueShift x 100, then, when
    w = trunc (tint alpha x tintStrength) (limited to 0..255) is not 0,
    tintPixelByLuminanceTable with the tint's alpha replaced by w (which makes the
    pixel opaque). All zero copies src. */
void curvesAdjust (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, float brightness, float contrast,
                   uint32_t tintColour, float tintStrength, float hueShift);

/** Soft glow: adjustBrightnessContrast by toneAmount x 0.25 and x 0.45, a box blur of
    blurRadius, then softGlowBlend of the blurred layer with the sharp one (keep
    1 - glowStrength) and the tint. */
void softGlowTint (SxImageRgbaBytes& image, uint32_t tintColour, float tintStrength, float blurRadius,
                   float glowStrength, float toneAmount);

/** The blend step of softGlowTint: blurred is the blurred layer B and receives the
    result; base is the sharp layer A and takes the half-way mix of step 2 (a double
    soft-light of each channel, mixed by B's alpha / 2); the result is
    h keep + mixed (1 - keep) per channel and alpha, tinted with tintPixelByLuminance.
    The third image is not read. */
void softGlowBlend (SxImageRgbaBytes& blurred, SxImageRgbaBytes& base, SxImageRgbaBytes& unused, float keep,
                    uint32_t tintColour, float tintStrength);

/** Hue byte + trunc (shift x 100), wrapped (alpha kept). */
void shiftHuePixel (uint32_t& pixel, float shift) noexcept;

/** The hue shift, then saturation byte = trunc (clamp (s + saturationShift x 255, 0, 255)). */
void shiftHueSaturationPixel (uint32_t& pixel, float hueShift, float saturationShift) noexcept;

/** The hue shift, then the same on the lightness byte. */
void shiftHueLightnessPixel (uint32_t& pixel, float hueShift, float lightnessShift) noexcept;

/** Shifts the hue of every pixel of image in place and writes each result into dst at
    the same place too (over the overlap). */
void shiftHue (SxImageRgbaBytes& image, SxImageRgbaBytes& dst, float shift);

/** R, G, B quantised to L levels: bucket = trunc (256 / L), step = trunc (255 / (L - 1))
    taken as a signed byte, v becomes the byte step x min (v / bucket, L - 1). L = 2 gives
    0 and 255, L = 4 gives 0, 85, 170, 255; L < 2 leaves the image, L > 256 acts as 256.
    Alpha kept. */
void posterise (SxImageRgbaBytes& image, int levels);

/** The same for every byte of a grey plane. */
void posterise (SxImageAlphaByte& plane, int levels);

/** Every byte becomes clamp (trunc (byte x (1 - amount))). */
void fade (SxImageAlphaByte& plane, float amount) noexcept;

/** Converts count raw pixels of a row in place to grey bytes through the table (the
    output bytes replace the row from its start): channels below 3 without alpha map
    each byte; with alpha, (grey, alpha) pairs give table[grey x alpha / 255]; 3 or more
    channels give table[trunc (0.2126 R + 0.7152 G + 0.0722 B + 0.5)] from 3 bytes
    without alpha, or that grey x A / 255 from 4 bytes with it. A count of 0 or less
    does nothing. */
void rowToGreyThroughTable (uint8_t* row, int count, int channels, bool hasAlpha, const uint8_t table[256]) noexcept;
