#pragma once

#include "core/geometry/SxGeometry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

//==============================================================================
/**
    The scanline fill of the labelling and selection fills, over a width x height
    grid: a stack starts with the seed; each popped point (at most maxPops of them) has
    the qualifying run to its right marked (from the point itself) and then the one to
    its left (from the column before it), each scan stopping at the first pixel that
    does not qualify; while scanning, the first pixel of every run of qualifying pixels
    above and below is pushed. qualifies (x, y) and mark (x, y) give the fill its rule;
    mark must make the pixel stop qualifying for the fill to settle.

    Returns the box of the popped rows and marked columns (inclusive edges), or the
    empty box for a seed outside the grid (nothing is marked then).
*/
template <typename Qualifies, typename Mark>
SxBounds scanlineFill (int width, int height, int seedX, int seedY, int64_t maxPops, Qualifies&& qualifies, Mark&& mark)
{
    if (seedX < 0 || seedY < 0 || seedX >= width || seedY >= height)
        return SxBounds::empty();

    struct Point
    {
        int x, y;
    };

    int left = seedX, right = seedX, top = seedY, bottom = seedY;
    std::vector<Point> stack { { seedX, seedY } };

    auto scan = [&] (int x0, int y0, int step)
    {
        bool previousAbove = false, previousBelow = false;

        for (int x = x0; x >= 0 && x < width && qualifies (x, y0); x += step)
        {
            mark (x, y0);

            if (y0 > 0)
            {
                const bool q = qualifies (x, y0 - 1);

                if (q && ! previousAbove)
                    stack.push_back ({ x, y0 - 1 });

                previousAbove = q;
            }

            if (y0 < height - 1)
            {
                const bool q = qualifies (x, y0 + 1);

                if (q && ! previousBelow)
                    stack.push_back ({ x, y0 + 1 });

                previousBelow = q;
            }

            if (step > 0)
                right = std::max (right, x);
            else
                left = std::min (left, x);
        }
    };

    for (int64_t pops = 0; ! stack.empty() && pops < maxPops; ++pops)
    {
        const Point p = stack.back();
        stack.pop_back();
        top = std::min (top, p.y);
        bottom = std::max (bottom, p.y);
        scan (p.x, p.y, 1);

        if (p.x > 0)
            scan (p.x - 1, p.y, -1);
    }

    return { (float) left, (float) top, (float) right, (float) bottom };
}
