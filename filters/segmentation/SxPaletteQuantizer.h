#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    Palette quantisation through libimagequant.

    Palettes are vectors of packed colours in the image's own layout (A, R, G, B in
    memory), alpha always 255, in the library's palette order.

    Common rules:
    - Colour counts are clamped to 2..256 and speeds to 1..10.
    - The palette is searched on the whole image when it is below 500 x 500, and on a
      250 x 250 copy of it (aspect not kept) otherwise; the remap always covers the
      whole image.
    - Quantised pixels keep their own alpha and take R, G, B of their palette colour.
    - When the library reports a failure, the image (and index map) are left as they
      were and the palette comes back empty. An empty image gives an empty palette.
    - The library runs on the calling thread plus its own worker threads; nothing is
      kept between calls. One call at a time per image.
*/

/** Searches a palette of at most colours entries, remaps the image onto it in place
    (dithered when asked) and fills palette. When indexMap is given, each of its bytes
    that overlaps the image receives the pixel's palette index; the rest stays.
    Returns palette. */
std::vector<uint32_t>& quantizeImageToPalette (std::vector<uint32_t>& palette, SxImageRgbaBytes& image, int colours, bool dither, SxImageAlphaByte* indexMap = nullptr);

/** As quantizeImageToPalette, but the palette is searched on paletteSource (copied whole
    when the image to remap is below 500 x 500, reduced to 250 x 250 otherwise).
    Returns whether the image was remapped. */
bool quantizeImageWithPaletteFrom (std::vector<uint32_t>& palette, SxImageRgbaBytes& image, int colours, bool dither, const SxImageRgbaBytes& paletteSource);

/** Quantises a grey image: its bytes become the grey values ((R + G + B) / 3) of the
    quantised grey picture. Returns whether the bytes were replaced. */
bool quantizeAlphaImage (SxImageAlphaByte& image, int colours, bool dither);

/** Palette only; the image is not changed. The reduced copy of a large image is drawn
    with nearest-pixel sampling. With sortByBrightness the darkest colours (smallest
    R + G + B) come first. Returns whether a palette was found. */
bool computePalette (std::vector<uint32_t>& palette, const SxImageRgbaBytes& image, int colours, bool sortByBrightness, int speed);

/** Maps the image in place onto the caller's palette (its first 256 entries, alpha
    ignored), dithered when asked: each pixel keeps its alpha and takes R, G, B of the
    palette colour it is given. An empty palette, or a failure, leaves the image as it
    was. Returns whether the image was remapped. */
bool remapImageToPalette (SxImageRgbaBytes& image, const std::vector<uint32_t>& palette, bool dither);
