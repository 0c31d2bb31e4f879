// A property set holding a 24-megapixel photo, written to its plist text and read
// back, beside plain zlib compress2 / uncompress of the same pixel block at the same
// level (9) in the same binary: the difference is the cost of our framing (base-64
// text, XML, the byte-exact stream reader) over the codec itself.

#include "core/properties/SxBase64.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Measures the stages a large image passes on its way into and out of property-set text. A
// synthetic photo and its pixel block are static, built on first use, and feed the zlib and
// property-set benchmarks; the base-64 ones start from the compressed block. The decoding
// benchmarks prepare their input before the loop, so only the way back is timed. Zlib and
// property-set rates count uncompressed bytes, base-64 rates compressed ones, so figures from the
// two groups are not directly comparable.
constexpr int photoW = 6000, photoH = 4000;
constexpr int level = 9;

/** Smooth shading with sensor-like noise in the low bits: it compresses about as
    well as a photo does, neither as well as flat colour nor as badly as noise. */
const SxImageRgbaBytes& getPhoto()
{
    static const auto photo = []
    {
        auto image = std::make_unique<SxImageRgbaBytes> (photoW, photoH);
        std::mt19937 generator (5);

        for (int y = 0; y < photoH; ++y)
        {
            auto* row = image->getLinePointer (y);

            for (int x = 0; x < photoW; ++x)
            {
                const auto noise = generator();
                // One draw supplies separate noise bits: two each for red and green, three for
                // blue. The mask keeps each sum within its byte, so no carry reaches the next
                // channel: at x = 5999 the ramp gives 254, and noise of 3 makes 257, stored as 1.
                const auto r = (uint32_t) ((x * 255) / photoW + (noise & 3)) & 0xff;
                const auto g = (uint32_t) ((y * 255) / photoH + ((noise >> 2) & 3)) & 0xff;
                const auto b = (uint32_t) (((x + y) * 127) / (photoW + photoH) + ((noise >> 4) & 7)) & 0xff;
                // Alpha sits in the lowest byte and is 255 throughout, with red, green and blue
                // above it in that order.
                row[x] = 0xffu | (r << 8) | (g << 16) | (b << 24);
            }
        }

        return image;
    }();

    return *photo;
}

/** The uncompressed pixel block the property set stores: flag, 16-bit size, pixels. */
const std::vector<uint8_t>& getPixelBlock()
{
    static const auto block = []
    {
        const auto& photo = getPhoto();
        const auto pixelBytes = (size_t) photoW * photoH * 4;
        std::vector<uint8_t> bytes (5 + pixelBytes);
        bytes[0] = 0;
        // Sizes go low byte first: 6000 is 0x1770, stored as 0x70 then 0x17. Two bytes hold at
        // most 65535.
        bytes[1] = (uint8_t) (photoW & 0xff);
        bytes[2] = (uint8_t) (photoW >> 8);
        bytes[3] = (uint8_t) (photoH & 0xff);
        bytes[4] = (uint8_t) (photoH >> 8);
        std::memcpy (bytes.data() + 5, photo.pixels, pixelBytes);
        return bytes;
    }();

    return block;
}

std::vector<uint8_t> compressBlock()
{
    const auto& block = getPixelBlock();
    // compressBound gives the worst-case length, so the output has room whatever the data.
    // compress2 then replaces size with the length it wrote, and the resize drops the rest.
    auto size = compressBound ((uLong) block.size());
    std::vector<uint8_t> out (size);
    compress2 (out.data(), &size, block.data(), (uLong) block.size(), level);
    out.resize (size);
    return out;
}

juce::String writeSetText()
{
    SxPropertySet set;
    setPropertyString (set, "effect", "Fold");
    set.addImage (const_cast<SxImageRgbaBytes*> (&getPhoto()), "ORIG_IMAGE");
    const auto text = set.createPlistXml()->toString();
    // The photo is the shared static, so it is taken out before the set is destroyed, but only
    // after the text is made, which needs the image still in the set.
    set.removeImage (const_cast<SxImageRgbaBytes*> (&getPhoto()));
    return text;
}

void setBytesCounters (benchmark::State& state)
{
    // Both directions count the uncompressed block of 96,000,005 bytes, whichever side of the
    // codec it is on, so zlib and property-set rates can be compared.
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) getPixelBlock().size());
}
} // namespace

static void BM_Zlib_Compress2_24MP (benchmark::State& state)
{
    const auto& block = getPixelBlock();
    std::vector<uint8_t> out (compressBound ((uLong) block.size()));

    for (auto _ : state)
    {
        // zlib reads size as the room available and overwrites it with the length written, so it
        // is set again on each pass; otherwise the next pass would be offered only the last
        // compressed length.
        auto size = (uLong) out.size();
        compress2 (out.data(), &size, block.data(), (uLong) block.size(), level);
        benchmark::DoNotOptimize (size);
    }

    setBytesCounters (state);
}

static void BM_Zlib_Uncompress_24MP (benchmark::State& state)
{
    const auto compressed = compressBlock();
    std::vector<uint8_t> out (getPixelBlock().size());
    state.counters["compressedMB"] = (double) compressed.size() / 1.0e6;

    for (auto _ : state)
    {
        auto size = (uLong) out.size();
        uncompress (out.data(), &size, compressed.data(), (uLong) compressed.size());
        benchmark::DoNotOptimize (out.data());
    }

    setBytesCounters (state);
}

static void BM_PropertySet_WriteImage_24MP (benchmark::State& state)
{
    // Declared outside the loop so that the last pass's text is still there for the textMB
    // counter.
    juce::String text;

    for (auto _ : state)
    {
        text = writeSetText();
        benchmark::DoNotOptimize (text.getCharPointer().getAddress());
    }

    state.counters["textMB"] = (double) text.getNumBytesAsUTF8() / 1.0e6;
    setBytesCounters (state);
}

static void BM_PropertySet_ReadImage_24MP (benchmark::State& state)
{
    const auto text = writeSetText();

    for (auto _ : state)
    {
        SxPropertySet set;
        set.restoreFromPlistXml (*parsePropertySetXml (text));

        // This shows only that an image is stored under the name writeSetText used; its pixels are
        // not compared.
        if (set.getImage ("ORIG_IMAGE") == nullptr)
            state.SkipWithError ("the image did not come back");
    }

    setBytesCounters (state);
}

// The base-64 step on its own, ours beside JUCE's MemoryBlock form (same text).
static void BM_Base64_Encode (benchmark::State& state)
{
    const auto compressed = compressBlock();
    const auto useJuce = state.range (0) != 0;
    const juce::MemoryBlock block (compressed.data(), compressed.size());

    for (auto _ : state)
    {
        auto text = useJuce ? block.toBase64Encoding() : encodeJuceBase64 (compressed.data(), compressed.size());
        benchmark::DoNotOptimize (text.getCharPointer().getAddress());
    }

    state.SetLabel (useJuce ? "juce::MemoryBlock" : "encodeJuceBase64");
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) compressed.size());
}

static void BM_Base64_Decode (benchmark::State& state)
{
    const auto compressed = compressBlock();
    // Both decoders get the text of our encoder, so they are timed on identical input.
    const auto text = encodeJuceBase64 (compressed.data(), compressed.size());
    const auto useJuce = state.range (0) != 0;

    for (auto _ : state)
    {
        juce::MemoryBlock block;

        if (useJuce)
            block.fromBase64Encoding (text);
        else
            decodeJuceBase64 (text, block);

        benchmark::DoNotOptimize (block.getData());
    }

    state.SetLabel (useJuce ? "juce::MemoryBlock" : "decodeJuceBase64");
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) compressed.size());
}

// Fixed pass counts replace the library's own search for a count, which keeps these slow
// benchmarks to a known number of runs.
BENCHMARK (BM_Zlib_Compress2_24MP)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_Zlib_Uncompress_24MP)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_PropertySet_WriteImage_24MP)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_PropertySet_ReadImage_24MP)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_Base64_Encode)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_Base64_Decode)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (5);
