#pragma once

#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

//==============================================================================
/** Paints a palette as a grid of swatches over the whole image: the image is filled
    with opaque black, then with n colours trunc (sqrt n) rows of trunc (n / rows)
    columns are used (one more row when they hold fewer than n cells), each cell
    (image width / columns) by (image height / rows) pixels, filled row by row in list
    order; the right and bottom remainders stay black. An empty list, or cells narrower
    or lower than a pixel, leave the image black. Colours are packed like pixels (alpha
    in the lowest byte, then red, green, blue). Any thread, one writer per image.
*/
void drawColourSwatchGrid (SxImageRgbaBytes& image, const std::vector<uint32_t>& colours);
