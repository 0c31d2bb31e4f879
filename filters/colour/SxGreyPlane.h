#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>

//==============================================================================
/*
    Grey-plane operations: edge magnitudes, outline masks, thresholds and the
    divide-by-blur normaliser. (The RGBA-to-grey average is
    SxImageAlphaByte::setFromRgbaAverage; the Lab lightness copies are members of
    SxImageRgbaFloat; the Sobel magnitude of a grey plane is
    SxImageAlphaByte::sobelEdgeMagnitude.)

    Common rules: the source comes first and the destination second; where both may
    be the same image the source is read from a private copy. Only the overlap of the
    two sizes is written. Non-finite or absurd parameters never reach an integer
    conversion or size an allocation (sizes are capped, NaN gains act as 0). The
    operations run on the caller's thread, allocate their temporaries per call
    (std::bad_alloc when memory runs out) and keep no state.
*/

/** R, G and B of dst each receive the Sobel magnitude of that channel of src
    (|gx| + |gy| capped at 255, 0 on the border); dst's alpha is not written. src and
    dst may be the same image. */
void sobelEdgeMagnitudeRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst);

/** A soft edge mask: the Sobel magnitude of a copy fitted into size x size (area
    average), amplified by gain x 5, box-blurred and drawn back over the whole of dst
    (bilinear). src and dst may be the same. A size whose working plane would be
    empty, or hold more than the image-size limit (getMaximumImagePixels), leaves dst
    unchanged. */
void softEdgeMaskAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float gain, float size);

/** An outline sketch: median of radius trunc ((detail x 9 + 3) x scale), inverted
    unless keepPolarity, Sobel magnitude amplified by gain x 5, contrast, a box blur of
    radius scale x 1.75 and, when darkThreshold > 0, dark areas (bytes below
    trunc (darkThreshold x 27), softened by a Gaussian) filled white. src is left
    unchanged. */
void sketchOutlineMask (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float gain, float detail, float darkThreshold, bool keepPolarity, float scale);

/** sketchOutlineMask on a copy fitted into size x size (area average), drawn back
    over the whole image; detail 0..1 keeps more detail as it grows. A size whose
    working plane would be empty or too large leaves the image unchanged. */
void sketchOutlineAtSize (SxImageAlphaByte& image, float gain, float detail, float size);

/** dst = min (src / box blur (src, radius), 1) x 255 (0 / 0 gives 0, v / 0 gives 255),
    then levels with black 120, white 255 and gamma contrast x 0.5 - 0.1. src and dst
    may be the same. */
void divideByBlurAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, float contrast);

/** Local-mean threshold: dst = 0 where blur (src, radius) - (1 - sensitivity) x 12.75
    exceeds the pixel, else 255. Sensitivity is limited to 0..1 (NaN acts as 0). src and
    dst may be the same. */
void adaptiveThresholdAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, float sensitivity);

/** The same on the luminance 0.718 G + 0.218 R + 0.064 B of each pixel and of the
    blurred pixel; dst's R, G, B take the result, its alpha the source alpha. */
void adaptiveThresholdRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius, float sensitivity);

/** Otsu's threshold of the plane's histogram (the first maximum of the between-class
    variance wins); bytes at or below it become 255, the others 0. */
void otsuBinarizeAlpha (SxImageAlphaByte& image);

/** The threshold otsuBinarizeAlpha uses for the image (exposed for tests and
    benchmarks). */
int otsuThreshold (const SxImageAlphaByte& image) noexcept;

//==============================================================================
/**
    The two 256 x 256 mix tables of the pixel-blend code, indexed by
    value + 256 x weight: alphaMixTable = trunc (value x (weight / 255)),
    alphaMixComplementTable = trunc ((1 - weight / 255) x value), in single
    precision. Null until initMixTables has run; never freed.
*/
extern const int32_t* alphaMixTable;
extern const int32_t* alphaMixComplementTable;

/** Creates both mix tables once; later calls (from any thread, also at the same
    time) do nothing. A caller may read the tables once its own call has returned. */
void initMixTables();
