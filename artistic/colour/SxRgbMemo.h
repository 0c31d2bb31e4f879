#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

//==============================================================================
/**
    A small direct-mapped memo from a packed pixel's R, G, B (alpha ignored) to a
    result that depends on them alone. Photos repeat colours, so most pixels of a row
    band skip the computation; the memo only ever returns what compute gave for the
    same R, G, B, so results are unchanged. One per thread (one per row band).
*/
template <typename Result>
class SxRgbMemo
{
public:
    template <typename Compute>
    Result get (uint32_t pixel, Compute&& compute)
    {
        const uint32_t key = (pixel >> 8) | 0x01000000u; // R, G, B and a "filled" bit
        auto& slot = slots[(size_t) ((key * 2654435761u) >> (32 - bits))];

        if (slot.key != key)
        {
            slot.key = key;
            slot.result = compute (pixel);
        }

        return slot.result;
    }

private:
    static constexpr int bits = 12;

    struct Slot
    {
        uint32_t key = 0;
        Result result {};
    };

    std::vector<Slot> slots = std::vector<Slot> ((size_t) 1 << bits);
};
