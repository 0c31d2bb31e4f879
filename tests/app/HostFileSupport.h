#pragma once

// Host image files written field by field as a host writes them, and pixel reads, for the
// hand-off tests.

#include "core/image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace hostfiles
{
/** The fields of a host image file, written as the host writes them. */
struct HostFileBuilder
{
    juce::String effectName { "Crease" };
    std::vector<uint8_t> repeat;
    std::array<juce::int32, 14> record { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    std::vector<uint8_t> profile, pixels, mask;

    /** extra planes, mode, width x height, row length. */
    HostFileBuilder (int extra, int mode, int width, int height, int rowBytes)
    {
        record = { extra, 0, 10, 20, 10 + width, 20 + height, mode, rowBytes, 0, 0, 0, 0, 0, 0 };
    }

    juce::MemoryBlock build() const
    {
        juce::MemoryOutputStream out;
        out.writeInt (effectName.getNumBytesAsUTF8() + 1);
        out.write (effectName.toRawUTF8(), effectName.getNumBytesAsUTF8() + 1);
        out.writeInt ((int) repeat.size());
        out.write (repeat.data(), repeat.size());

        for (auto v : record)
            out.writeInt (v);

        for (const auto* block : { &profile, &pixels, &mask })
        {
            out.writeInt ((int) block->size());
            out.write (block->data(), block->size());
        }

        return out.getMemoryBlock();
    }
};

inline void le16 (std::vector<uint8_t>& b, int v)
{
    b.push_back ((uint8_t) (v & 0xff));
    b.push_back ((uint8_t) ((v >> 8) & 0xff));
}

struct Argb
{
    int a, r, g, b;
    bool operator== (const Argb& o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
};

inline Argb pixel (const SxImageRgbaBytes& image, int x, int y)
{
    const auto* p = reinterpret_cast<const uint8_t*> (image.getLinePointer (y) + x);
    return { p[0], p[1], p[2], p[3] };
}

/** Fuzz seeds are files our writers made: $VANTROKE_CORPUS_DIR, when set, receives this one. */
inline void writeSeedIfAsked (const char* name, const void* data, size_t size)
{
    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("VANTROKE_CORPUS_DIR", {}); dir.isNotEmpty())
        juce::File (dir).getChildFile (name).replaceWithData (data, size);
}
} // namespace hostfiles
