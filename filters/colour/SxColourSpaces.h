#pragma once

#include <array>
#include <cmath>
#include <cstdint>

struct SxRgbaFloatPixel;

//==============================================================================
/*
    Conversions of one colour between non-linear (gamma-encoded) RGB, nominally 0..1
    per channel, and other colour spaces. Each function takes its three outputs first
    and its three inputs after them, each triple in the order of the space's name.

    Conventions:
    - Linear combinations multiply float inputs by double constants, add in double and
      round the result to float; "float" steps are single precision throughout.
    - Hue is in degrees, 0 <= H < 360 on output; any input hue is wrapped.
      Saturation, value, lightness and intensity are 0..1; L* is 0..100.
    - XYZ, Lab, Luv and LCh use the D65 white (0.950456, 1, 1.088754); Y of white is 1.
    - Outputs are not clamped. Inputs far outside the nominal ranges give results
      outside them (possibly infinite or NaN, e.g. Luv with v' = 0); the image
      operations of filters/colour/SxLabImage.h store 0 for NaN and clamp.

    Pure functions: any thread.
*/

// Luma / chroma spaces -----------------------------------------------------------

/** BT.601 Y'UV. */
void rgbToYuv (float& Y, float& U, float& V, float R, float G, float B) noexcept;
void yuvToRgb (float& R, float& G, float& B, float Y, float U, float V) noexcept;

/** BT.601 studio-range Y'CbCr (Y 16..235, Cb and Cr 16..240). */
void rgbToYcbcr (float& Y, float& Cb, float& Cr, float R, float G, float B) noexcept;
void ycbcrToRgb (float& R, float& G, float& B, float Y, float Cb, float Cr) noexcept;

/** JFIF full-range Y'CbCr, chroma centred on 0.5. */
void rgbToJpegYcbcr (float& Y, float& Cb, float& Cr, float R, float G, float B) noexcept;
void jpegYcbcrToRgb (float& R, float& G, float& B, float Y, float Cb, float Cr) noexcept;

/** Y'PbPr: the JFIF form centred on 0. */
void rgbToYpbpr (float& Y, float& Pb, float& Pr, float R, float G, float B) noexcept;
void ypbprToRgb (float& R, float& G, float& B, float Y, float Pb, float Pr) noexcept;

/** SECAM Y'DbDr. */
void rgbToYdbdr (float& Y, float& Db, float& Dr, float R, float G, float B) noexcept;
void ydbdrToRgb (float& R, float& G, float& B, float Y, float Db, float Dr) noexcept;

/** NTSC Y'IQ. */
void rgbToYiq (float& Y, float& I, float& Q, float R, float G, float B) noexcept;
void yiqToRgb (float& R, float& G, float& B, float Y, float I, float Q) noexcept;

// Hue spaces (single precision) ------------------------------------------------------

/** Hue, saturation and value; greys give H = S = 0. */
void rgbToHsv (float& H, float& S, float& V, float R, float G, float B) noexcept;
void hsvToRgb (float& R, float& G, float& B, float H, float S, float V) noexcept;

/** Hue, saturation and lightness; greys give H = S = 0. */
void rgbToHsl (float& H, float& S, float& L, float R, float G, float B) noexcept;
void hslToRgb (float& R, float& G, float& B, float H, float S, float L) noexcept;

/** Hue, saturation and intensity (the mean of R, G and B). */
void rgbToHsi (float& H, float& S, float& I, float R, float G, float B) noexcept;
void hsiToRgb (float& R, float& G, float& B, float H, float S, float I) noexcept;

// CIE spaces ----------------------------------------------------------------------------

/** sRGB transfer and primaries to CIE XYZ. */
void rgbToXyz (float& X, float& Y, float& Z, float R, float G, float B) noexcept;

/** CIE XYZ to sRGB; a negative linear channel shifts all three up by that amount
    before encoding; values above 1 stay above 1.
*/
void xyzToRgb (float& R, float& G, float& B, float X, float Y, float Z) noexcept;

/** The first step of xyzToRgb: the linear channels after the shift, before encoding. */
void xyzToLinearRgb (float& r, float& g, float& b, float X, float Y, float Z) noexcept;

void xyzToLab (float& L, float& a, float& b, float X, float Y, float Z) noexcept;
void labToXyz (float& X, float& Y, float& Z, float L, float a, float b) noexcept;
void xyzToLuv (float& L, float& u, float& v, float X, float Y, float Z) noexcept;
void luvToXyz (float& X, float& Y, float& Z, float L, float u, float v) noexcept;

/** Lab in polar form: chroma and hue in degrees. */
void xyzToLch (float& L, float& C, float& H, float X, float Y, float Z) noexcept;
void lchToXyz (float& X, float& Y, float& Z, float L, float C, float H) noexcept;

/** The cone space of the CIECAM02 chromatic adaptation (CAT02). */
void xyzToCat02Lms (float& L, float& M, float& S, float X, float Y, float Z) noexcept;
void cat02LmsToXyz (float& X, float& Y, float& Z, float L, float M, float S) noexcept;

/** RGB to the space through XYZ, and back. */
void rgbToLab (float& L, float& a, float& b, float R, float G, float B) noexcept;
void labToRgb (float& R, float& G, float& B, float L, float a, float b) noexcept;
void rgbToLuv (float& L, float& u, float& v, float R, float G, float B) noexcept;
void luvToRgb (float& R, float& G, float& B, float L, float u, float v) noexcept;
void rgbToLch (float& L, float& C, float& H, float R, float G, float B) noexcept;
void lchToRgb (float& R, float& G, float& B, float L, float C, float H) noexcept;
void rgbToCat02Lms (float& L, float& M, float& S, float R, float G, float B) noexcept;
void cat02LmsToRgb (float& R, float& G, float& B, float L, float M, float S) noexcept;

/** The linear value of a non-linear sRGB channel (the first step of rgbToXyz). */
float srgbToLinear (float t) noexcept;

/** srgbToLinear of the 256 channel levels k / 255 (the values byte images convert). */
const std::array<float, 256>& linearOfLevels() noexcept;

/** The non-linear sRGB channel of a linear value (the last step of xyzToRgb). */
float linearToSrgb (float t) noexcept;

/** The Lab of a packed pixel (alpha in the lowest byte, then R, G, B): rgbToXyz of
    its bytes / 255, then xyzToLab, written to the record's floats 1, 2 and 3; its
    float 0 is left unchanged.
*/
void pixelToLab (uint32_t pixel, SxRgbaFloatPixel& colour) noexcept;
