#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    Brightness, contrast and levels: the two shared tone curves and the forms that
    apply them. Brightness and contrast run -1..1 (negative darkens / flattens,
    positive lightens / steepens into an S-curve). Only R, G and B of colour pixels
    are changed. Areas are inclusive boxes; null means the whole image; an area is
    always limited to the images involved, so nothing outside them is touched.
*/

/** Brightness and contrast of the source's pixels inside the area, stored at the same
    positions of the destination (which may be the source). Contrast at or beyond +-1
    acts as +-0.99; a zero brightness or contrast skips its step. Any thread.
*/
void adjustBrightnessContrast (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source,
                               float brightness, float contrast, const SxBounds* area = nullptr);

/** The same for every byte of a grey plane (over the overlap of the two sizes). */
void adjustBrightnessContrastAlpha (SxImageAlphaByte& destination, const SxImageAlphaByte& source,
                                    float brightness, float contrast);

/** The continuous curve for one value 0..1 (contrast exactly 1 uses exponent 127). */
float adjustBrightnessContrastValue (float value, float brightness, float contrast) noexcept;

/** One pixel's R, G, B through tables cached per thread (rebuilt when the parameters
    change); contrast 0 and above uses the steepening pair. Any thread.
*/
void adjustBrightnessContrastPixel (uint32_t& pixel, float brightness, float contrast) noexcept;

/** One byte through tables cached per thread, as the pixel form. */
void adjustBrightnessContrastByte (uint8_t& value, float brightness, float contrast) noexcept;

/** Remaps R, G, B of the visible pixels inside the area through the levels curve of
    black point, white point, gamma (0.5 neutral) and amount (0 identity). Any thread.
*/
void applyLevels (SxImageRgbaBytes& image, int black, int white, float gamma, float amount, const SxBounds* area = nullptr);

/** The same for the non-zero bytes of a grey plane; zero bytes stay 0. */
void applyLevelsAlpha (SxImageAlphaByte& image, int black, int white, float gamma, float amount, const SxBounds* area = nullptr);

/** 256 grey-level counts of a 100 x 100 nearest-neighbour sample of the image's
    opaque pixels (out of 10,000 samples; transparent samples are not counted).
*/
std::vector<int> greyHistogram (const SxImageRgbaBytes& source);

/** Levels with black and white points picked from greyHistogram (bins holding more
    than 10 / at least 10 samples) and gamma (white - black) x 0.5 / 255.
*/
void autoLevels (SxImageRgbaBytes& image, float amount, const SxBounds* area = nullptr);

/** The 256-entry tables the forms use (exposed for tests and callers that map many values). */
void makeBrightnessTable (uint8_t table[256], float brightness) noexcept;
void makeContrastTables (uint8_t upper[256], uint8_t lower[256], double exponent) noexcept;
void makeLevelsTable (uint8_t table[256], int black, int white, float gamma, float amount) noexcept;
