#pragma once

// Builders of small JPEG, EXIF and TIFF byte blocks for the image-file tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace jpegtest
{
using Bytes = std::vector<uint8_t>;

/** One IFD entry; data holds the value bytes already in the block's byte order. */
struct Entry
{
    int tag;
    int format;
    uint32_t count;
    Bytes data;
};

/** Builds the TIFF structure of an EXIF block, directory by directory. */
struct ExifBuilder
{
    explicit ExifBuilder (bool motorolaOrder = false) : mm (motorolaOrder)
    {
        tiff = mm ? Bytes { 'M', 'M', 0, 42 } : Bytes { 'I', 'I', 42, 0 };
        append32 (8);
    }

    void put (size_t at, uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            tiff[at + (size_t) i] = (uint8_t) (value >> (mm ? 8 * (bytes - 1 - i) : 8 * i));
    }

    void append32 (uint32_t v) { tiff.resize (tiff.size() + 4); put (tiff.size() - 4, v, 4); }

    Bytes value (uint32_t v, int bytes) const
    {
        Bytes b ((size_t) bytes);
        for (int i = 0; i < bytes; ++i)
            b[(size_t) i] = (uint8_t) (v >> (mm ? 8 * (bytes - 1 - i) : 8 * i));
        return b;
    }

    Entry shortEntry (int tag, int v) const    { return { tag, 3, 1, value ((uint32_t) v, 2) }; }
    Entry longEntry (int tag, uint32_t v) const { return { tag, 4, 1, value (v, 4) }; }

    Entry rationalEntry (int tag, uint32_t num, uint32_t den) const
    {
        auto b = value (num, 4);
        auto d = value (den, 4);
        b.insert (b.end(), d.begin(), d.end());
        return { tag, 5, 1, b };
    }

    Entry rationalsEntry (int tag, std::vector<std::pair<uint32_t, uint32_t>> values) const
    {
        Bytes b;
        for (auto& [n, d] : values)
        {
            auto nb = value (n, 4), db = value (d, 4);
            b.insert (b.end(), nb.begin(), nb.end());
            b.insert (b.end(), db.begin(), db.end());
        }
        return { tag, 5, (uint32_t) values.size(), b };
    }

    /** A format-12 entry: one IEEE double in the block's byte order. */
    Entry doubleEntry (int tag, double v) const
    {
        uint64_t bits = 0;
        std::memcpy (&bits, &v, sizeof (bits));
        auto first = value ((uint32_t) (mm ? bits >> 32 : bits), 4);
        const auto second = value ((uint32_t) (mm ? bits : bits >> 32), 4);
        first.insert (first.end(), second.begin(), second.end());
        return { tag, 12, 1, first };
    }

    static Entry asciiEntry (int tag, const std::string& text)
    {
        Bytes b (text.begin(), text.end());
        b.push_back (0);
        return { tag, 2, (uint32_t) b.size(), b };
    }

    /** Writes a directory at the end of the block (values longer than 4 bytes follow
        it) and returns its offset. */
    uint32_t addIfd (const std::vector<Entry>& entries, uint32_t next = 0)
    {
        const auto start = (uint32_t) tiff.size();
        const auto dirSize = 2 + 12 * entries.size() + 4;
        tiff.resize (tiff.size() + dirSize);
        put (start, (uint32_t) entries.size(), 2);

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto at = start + 2 + 12 * i;
            const auto& e = entries[i];
            put (at, (uint32_t) e.tag, 2);
            put (at + 2, (uint32_t) e.format, 2);
            put (at + 4, e.count, 4);

            if (e.data.size() <= 4)
            {
                std::memcpy (tiff.data() + at + 8, e.data.data(), e.data.size());
            }
            else
            {
                put (at + 8, (uint32_t) tiff.size(), 4);
                tiff.insert (tiff.end(), e.data.begin(), e.data.end());
            }
        }

        put (start + 2 + 12 * entries.size(), next, 4);
        return start;
    }

    /** Patches the link after the directory at dirOffset. */
    void setLink (uint32_t dirOffset, uint32_t link)
    {
        const uint32_t n = mm ? (uint32_t) ((tiff[dirOffset] << 8) | tiff[dirOffset + 1])
                              : (uint32_t) ((tiff[dirOffset + 1] << 8) | tiff[dirOffset]);
        put (dirOffset + 2 + 12 * n, link, 4);
    }

    /** "Exif", two NULs and the TIFF block: the APP1 payload. */
    Bytes payload() const
    {
        Bytes p { 'E', 'x', 'i', 'f', 0, 0 };
        p.insert (p.end(), tiff.begin(), tiff.end());
        return p;
    }

    bool mm;
    Bytes tiff;
};

/** A marker segment: FF, marker, big-endian length, payload. */
inline Bytes segment (int marker, const Bytes& payload)
{
    const auto length = payload.size() + 2;
    Bytes s { 0xff, (uint8_t) marker, (uint8_t) (length >> 8), (uint8_t) length };
    s.insert (s.end(), payload.begin(), payload.end());
    return s;
}

inline Bytes jfifPayload (int units, int xDensity, int yDensity)
{
    return { 'J', 'F', 'I', 'F', 0, 1, 1, (uint8_t) units, (uint8_t) (xDensity >> 8), (uint8_t) xDensity,
             (uint8_t) (yDensity >> 8), (uint8_t) yDensity, 0, 0 };
}

/** A section-level JPEG (not decodable): SOI, the given segments, a frame header,
    a scan header, a few scan bytes and EOI. */
inline Bytes fakeJpeg (const std::vector<Bytes>& segments, int width = 40, int height = 30)
{
    Bytes j { 0xff, 0xd8 };

    for (auto& s : segments)
        j.insert (j.end(), s.begin(), s.end());

    const Bytes sof { 8, (uint8_t) (height >> 8), (uint8_t) height, (uint8_t) (width >> 8), (uint8_t) width, 3,
                      1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1 };
    auto s1 = segment (0xc0, sof);
    j.insert (j.end(), s1.begin(), s1.end());
    auto s2 = segment (0xda, { 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0 });
    j.insert (j.end(), s2.begin(), s2.end());

    for (int i = 0; i < 16; ++i)
        j.push_back ((uint8_t) (i * 7));

    j.push_back (0xff);
    j.push_back (0xd9);
    return j;
}

/** Splices segments into a real JPEG right after its SOI. */
inline Bytes insertAfterSoi (const Bytes& jpeg, const std::vector<Bytes>& segments)
{
    Bytes j (jpeg.begin(), jpeg.begin() + 2);

    for (auto& s : segments)
        j.insert (j.end(), s.begin(), s.end());

    j.insert (j.end(), jpeg.begin() + 2, jpeg.end());
    return j;
}
} // namespace jpegtest
