/*
 * Lays a palette out as a near-square grid over the image by pure arithmetic, with no state kept
 * between calls.
 */
#include "artistic/SxColourSwatchGrid.h"

#include <cmath>

void drawColourSwatchGrid (SxImageRgbaBytes& image, const std::vector<uint32_t>& colours)
{
    image.fill (0xFFu); // opaque black

    const auto n = (int64_t) colours.size();

    // The empty list must return here, since rows would be 0 and divide n.
    if (n == 0 || image.isEmpty())
        return;

    int64_t rows = (int64_t) std::sqrt ((double) n);
    const int64_t columns = n / rows;

    // One extra row suffices: 7 colours give 2 rows of 3, then 3 rows.
    if (rows * columns < n)
        ++rows;

    const int64_t cellWidth = image.width / columns;
    const int64_t cellHeight = image.height / rows;

    if (cellWidth == 0 || cellHeight == 0)
        return;

    for (int64_t j = 0; j < rows; ++j)
    {
        for (int64_t i = 0; i < columns; ++i)
        {
            const auto index = columns * j + i;

            if (index >= n)
                return;

            SxBounds box { (float) (i * cellWidth), (float) (j * cellHeight), (float) ((i + 1) * cellWidth - 1), (float) ((j + 1) * cellHeight - 1) };
            image.fillRect (box, colours[(size_t) index]);
        }
    }
}
