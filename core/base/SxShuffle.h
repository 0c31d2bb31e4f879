#pragma once

#include "core/base/SxRandom.h"

#include <cstddef>
#include <utility>
#include <vector>

//==============================================================================
/** Reorders the list in place with a Fisher-Yates shuffle: for i = 0 .. n - 2 one draw
    u of the generator picks j = i + trunc (u (n - i)), limited to n - 1, and items i
    and j swap. Every order is equally likely and the last item moves like any other;
    one generator state gives one order. Returns the number of steps taken
    (max (n - 1, 0)), one draw each. The caller owns the generator and the list.
*/
template <typename Item>
int shuffleInPlace (std::vector<Item>& items, SxSeededRandom& generator)
{
    const size_t n = items.size();

    if (n < 2)
        return 0;

    for (size_t i = 0; i + 1 < n; ++i)
    {
        const auto remaining = (double) (n - i);
        auto j = i + (size_t) ((double) generator.nextFloat() * remaining);

        if (j > n - 1)
            j = n - 1;

        if (j != i)
            std::swap (items[i], items[j]);
    }

    return (int) (n - 1);
}
