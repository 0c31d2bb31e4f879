#pragma once

#include <cstdint>

//==============================================================================
/*
    Integer colour-model conversions (channel values 0..255), beside the float forms
    of filters/colour/SxColourSpaces.h. Each conversion overwrites the integers it is
    given in place. Rounding is half away from zero, truncation toward zero.

    Models as stored in the integers:
    - RGB: red, green, blue, 0..255.
    - HSV: hue in whole degrees 0..359, saturation 0..255, value 0..255.
    - HSL in degrees: hue 0..360, saturation 0..255, lightness 0..255.
    - HSL on the byte scale: hue 0..255 (255 is a full turn, 42.5 a sixth).
    - CMYK: cyan, magenta, yellow, black 0..255.

    Integers outside the nominal ranges give defined (unclamped) results; nothing
    overflows. Pure functions: any thread.
*/

/** The HSL lightness of three channel values: round ((max + min) / 2), halves rounded
    up. */
constexpr int rgbLightness (int red, int green, int blue) noexcept
{
    const int hi = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    const int lo = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    return (hi + lo + 1) / 2;
}

/** R, G, B become hue (degrees, 0..359), saturation and value. Ties of the largest
    channel count as red, then green; greys give hue and saturation 0. */
void rgbToHsv (int& red, int& green, int& blue) noexcept;

/** Hue (degrees), saturation, value become R, G, B. Saturation 0 gives grey = value;
    360 counts as 0; a hue below 0 or above 360 leaves all three integers unchanged. */
void hsvToRgb (int& hue, int& saturation, int& value) noexcept;

/** R, G, B become hue (degrees), saturation and lightness (each + 0.5, truncated).
    The saturation divisor is max + min below lightness 128, else 511 - max - min. */
void rgbToHslDegrees (int& red, int& green, int& blue) noexcept;

/** Hue (degrees), saturation, lightness become R, G, B through hueToChannelDegrees. */
void hslDegreesToRgb (int& hue, int& saturation, int& lightness) noexcept;

/** As rgbToHslDegrees with the hue on the byte scale (0..255, 42.5 a sixth). */
void rgbToHsl255 (int& red, int& green, int& blue) noexcept;

/** One RGB channel of an HSL colour from the terms m1, m2 and a hue in degrees
    (wrapped once into 0..360): trunc (float (v) x 255 + 0.5), limited to 0..255. */
int hueToChannelDegrees (double m1, double m2, double hue) noexcept;

/** The same on the byte hue scale (wrapped by 255; breakpoints 42.5, 127.5, 170).
    Callers shift the hue by +85 for red and -85 for blue. */
int hueToChannel255 (double m1, double m2, double hue) noexcept;

/** C, M, Y (and black K, unchanged) become R, G, B: with K = 0, 255 - each; else each
    first becomes ((256 - K) x value >> 8) + K. Returns the new green. */
int cmykToRgb (int& cyan, int& magenta, int& yellow, int black) noexcept;

/** R, G, B become C, M, Y; the fourth integer goes in as a black-generation
    percentage (limited to 0..100) and comes out as the black k = min (C, M, Y) x p / 100,
    each of C, M, Y becoming ((value - k) x 256) / (256 - k). Percentage 0 keeps the
    fourth integer and stores the plain complements. */
void rgbToCmyk (int& red, int& green, int& blue, int& blackPercentage) noexcept;

//==============================================================================
/*
    The byte HSL form of a packed pixel (alpha in the lowest byte, then R, G, B), as the
    layer blend modes, tone adjustments and artistic effects use it: the red byte holds
    the hue (255 per turn, 42.5 per sixth), green the lightness, blue the saturation;
    alpha is untouched. Bytes are truncated, not rounded.
*/

/** Converts the pixel's R, G, B to the byte HSL form in place (alpha kept). */
void rgbToHslPixel (uint32_t& pixel) noexcept;

/** Converts a byte HSL pixel back to R, G, B in place (alpha kept); saturation 0 gives
    grey = lightness. */
void hslToRgbPixel (uint32_t& pixel) noexcept;

/** One channel of the byte HSL to RGB conversion, trunc (v x 255) limited to 0..255. */
int hueToChannel (double m1, double m2, double hue) noexcept;

/** (max (R, G, B) + min (R, G, B)) / 2, truncated. */
int pixelLightness (uint32_t pixel) noexcept;

/** The hue byte moved by shift hue steps: trunc (hue + shift) wrapped modulo 256
    (also for negative and huge shifts); a shift that is not finite keeps the hue. */
uint32_t shiftHueByte (uint32_t hue, float shift) noexcept;
