// The palette swatch grid: rows, columns and cells worked out from the rule by hand.

#include "artistic/SxColourSwatchGrid.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint32_t black = 0xFFu;

uint32_t colourNumber (int i)
{
    return 0xFFu | ((uint32_t) (i + 1) << 8); // opaque, red = i + 1
}

std::vector<uint32_t> palette (int n)
{
    std::vector<uint32_t> colours;
    for (int i = 0; i < n; ++i)
        colours.push_back (colourNumber (i));
    return colours;
}
} // namespace

TEST (ColourSwatchGrid, CellsFollowTheRowAndColumnRule)
{
    struct Case
    {
        int colours, width, height, rows, columns;
    };

    // 5: 2 rows of 2, one more row; 27: 5 x 5 short by 2, so 6 rows; 9: 3 x 3; 2: 1 x 2.
    for (const auto& c : { Case { 5, 200, 200, 3, 2 }, Case { 27, 200, 200, 6, 5 }, Case { 9, 90, 90, 3, 3 }, Case { 2, 10, 7, 1, 2 } })
    {
        SxImageRgbaBytes image (c.width, c.height);
        drawColourSwatchGrid (image, palette (c.colours));
        const int cw = c.width / c.columns, ch = c.height / c.rows;

        for (int y = 0; y < c.height; ++y)
        {
            for (int x = 0; x < c.width; ++x)
            {
                const int column = x / cw, row = y / ch;
                const int index = row * c.columns + column;
                const bool inCell = column < c.columns && row < c.rows && index < c.colours;
                ASSERT_EQ (image.getPixel (x, y), inCell ? colourNumber (index) : black) << c.colours << " at " << x << "," << y;
            }
        }
    }
}

TEST (ColourSwatchGrid, EmptyOrTooManyColoursLeaveBlack)
{
    SxImageRgbaBytes image (4, 4);
    image.fill (0x12345678u);
    drawColourSwatchGrid (image, {});
    EXPECT_EQ (image.getPixel (2, 2), black);

    drawColourSwatchGrid (image, palette (100)); // cells of 0 pixels
    EXPECT_EQ (image.getPixel (0, 0), black);
    EXPECT_EQ (image.getPixel (3, 3), black);
}
