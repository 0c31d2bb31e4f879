#pragma once

#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    Poster-like recolouring with a user palette: every pixel takes the nearest palette
    colour, the nearest point of the palette read as a colour ramp, or the listed hue
    nearest to its own; and small palette helpers.

    A palette is a list of packed colours (alpha in the lowest byte, then red, green,
    blue); a hue list holds whole degrees. Distances:
    - colour: trunc ((0.59 dG)^2 + (0.3 dR)^2 + (0.11 dB)^2) in double precision; the
      search keeps an entry only when strictly nearer, so the first of equal entries wins;
    - hue: with c = hue - listed hue, min (|c|, |360 - c|, |c + 360|), first of equal wins.

    The image operations work in row bands on the shared pool (identical bytes for any
    thread count; the palette is read only while they run). Any thread, one writer per
    image and palette.
*/

/** out becomes the distinct pixel values of the image (all four bytes) in first-seen
    order, rows top to bottom, columns left to right. */
void collectUniqueColours (std::vector<uint32_t>& out, const SxImageRgbaBytes& image);

/** The index of the first entry equal to the pixel in all four bytes, or -1. */
int findColourIndex (const std::vector<uint32_t>& palette, uint32_t pixel) noexcept;

/** The index of the nearest entry by the weighted colour distance (alpha not compared);
    0 for an empty palette. */
int nearestPaletteIndex (const std::vector<uint32_t>& palette, uint32_t pixel) noexcept;

/** Sorts the palette in place from dark to light by 0.3 R + 0.59 G + 0.11 B: for
    i < j in order, entries i and j swap when j is strictly darker (equal luminances
    never swap). */
void sortPaletteByLuminance (std::vector<uint32_t>& palette) noexcept;

/** Every pixel becomes its nearest palette entry, all four bytes, after sorting the
    palette first when asked. An empty palette leaves the image. */
void replaceColoursWithPalette (SxImageRgbaBytes& image, std::vector<uint32_t>& palette, bool sortByLuminance);

/** The same (rows in bands on the shared pool; kept under its own name for callers
    that ask for the threaded form). */
void replaceColoursWithPaletteThreaded (SxImageRgbaBytes& image, std::vector<uint32_t>& palette, bool sortByLuminance);

/** Moves the colour to the nearest point of the palette read as a polyline through RGB
    (list order): per segment A - B the point A + t (B - A) with t the clamped projection
    (A itself when A and B have equal R, G, B); the truncated squared distance decides,
    strictly smaller winning. The colour takes the point's truncated R, G, B and alpha
    255; returns the index of the winning segment's end entry. Fewer than two entries
    leave the colour and return 0. */
int nearestPaletteRampColour (const std::vector<uint32_t>& palette, uint32_t& colour) noexcept;

/** R, G, B of every pixel become the nearest ramp point; alpha unchanged. */
void replaceColoursOnPaletteRamp (SxImageRgbaBytes& image, const std::vector<uint32_t>& palette);

/** The list entry nearest to the hue on the colour circle; the hue itself for an
    empty list. */
int nearestHue (const std::vector<int>& hues, int hue) noexcept;

/** Every pixel's hue (rgbToHsv) becomes the nearest listed hue and the colour goes back
    through hsvToRgb with its own saturation and value; alpha unchanged. An empty list
    leaves the image. */
void replaceHuesWithPalette (SxImageRgbaBytes& image, const std::vector<int>& hues);

/** replaceHuesWithPalette with the hues of the palette colours, in palette order. */
void replaceHuesWithPaletteColours (const std::vector<uint32_t>& palette, SxImageRgbaBytes& image);

/** Columns of squares of side c = trunc (image width / 20): colour k fills the
    inclusive box (c column, c row) to (c (column + 1), c (row + 1)), 11 squares per
    column top to bottom, columns left to right; neighbours share their border pixel.
    Squares are limited to the image; an image narrower than 20 pixels gets none. */
void drawColourStrips (SxImageRgbaBytes& image, const std::vector<int>& colours);
