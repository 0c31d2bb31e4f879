// Photo decoding and encoding through our road (JUCE's patched codecs, the EXIF read
// and the conversion to SxImageRgbaBytes) beside libjpeg-turbo's own API on the same
// 24-megapixel file, and TIFF reading beside a plain TIFFReadRGBAImage.

#include "bench/PhotoJpegBench.h"
#include "core/files/SxImageFileLoading.h"
#include "core/files/SxJpegEncoder.h"
#include "core/image/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>
#include <tiffio.h>

#if VANTROKE_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

using namespace photobench;

namespace
{
/** An uncompressed RGB TIFF of the test picture, written once to a temporary file. */
const juce::File& testTiff()
{
    // Deletes the file when the program ends. It is declared before the path below because the
    // lambda that writes the file uses it.
    static const juce::TemporaryFile temp (".tif");
    // The lambda runs on the first call alone; later calls return the same path without writing
    // again.
    static const juce::File file = []
    {
        const auto& im = testPicture();
        const auto f = temp.getFile();
        TIFF* tif = TIFFOpen (f.getFullPathName().toRawUTF8(), "w");
        // TIFFSetField takes variable arguments and cannot convert them, so the casts and the 64u
        // must match the type each tag expects. The layout tags have to be set before the first
        // scanline is written.
        TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, (uint32_t) photoWidth);
        TIFFSetField (tif, TIFFTAG_IMAGELENGTH, (uint32_t) photoHeight);
        TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField (tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, 64u);

        const juce::Image::BitmapData b (im, juce::Image::BitmapData::readOnly);
        // One row of interleaved pixels, three bytes each, as the sample and planar settings above
        // promise.
        std::vector<uint8_t> row ((size_t) photoWidth * 3);

        for (int y = 0; y < photoHeight; ++y)
        {
            const auto* p = b.getLinePointer (y);

            // Stepping by the bitmap's own pixel stride works for pixels of three or four bytes.
            for (int x = 0; x < photoWidth; ++x, p += b.pixelStride)
            {
                // JUCE's bytes lie here as blue, green, red and the TIFF wants red first, so the
                // outer two are swapped. Pixel 2 fills row[6] to row[8].
                row[(size_t) x * 3] = p[2];
                row[(size_t) x * 3 + 1] = p[1];
                row[(size_t) x * 3 + 2] = p[0];
            }

            TIFFWriteScanline (tif, row.data(), (uint32_t) y, 0);
        }

        // Closing writes out the remaining data and the directory, so the file is complete before
        // its path is handed out.
        TIFFClose (tif);
        return f;
    }();

    return file;
}

/** Our JPEG codec at the save road's quality. */
void encodeWithOurCodec (const juce::Image& image)
{
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.85f);
    // Reserves 8,388,608 bytes at the start, so the stream seldom has to grow and copy while the
    // encoder writes.
    juce::MemoryOutputStream out ((size_t) 8 << 20);
    jpeg.writeImageToStream (image, out);
    benchmark::DoNotOptimize (out.getData());
}

void setPixelCounters (benchmark::State& state)
{
    // An item is one pixel, so the rates of the decoders and encoders compare directly. The cast
    // makes the product 64 bits wide.
    state.SetItemsProcessed (state.iterations() * (int64_t) photoWidth * photoHeight);
}
} // namespace

//==============================================================================
static void BM_JpegDecode24MP_Ours (benchmark::State& state)
{
    const auto& data = testJpeg();

    for (auto _ : state)
    {
        // The bytes are already in memory, so no file access is timed. The image lives for one
        // iteration, so making and releasing it both count.
        auto image = loadImageFileFromMemory ("photo.jpg", data.getData(), data.getSize());
        benchmark::DoNotOptimize (image.get());
    }

    setPixelCounters (state);
}
BENCHMARK (BM_JpegDecode24MP_Ours)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_JpegEncode24MP_Ours (benchmark::State& state)
{
    // The conversion from the JUCE picture is done here once and stays out of the timing.
    const SxImageRgbaBytes picture (testPicture());

    // Left empty, so the encoder is given no metadata to write.
    const juce::NamedValueSet properties;

    for (auto _ : state)
    {
        // The save road: our image encoded straight from its rows at quality 0.85.
        juce::MemoryOutputStream out ((size_t) 8 << 20);
        encodeJpegImage (picture, 0.85f, properties, out);
        benchmark::DoNotOptimize (out.getData());
    }

    setPixelCounters (state);
}
BENCHMARK (BM_JpegEncode24MP_Ours)->Unit (benchmark::kMillisecond)->UseRealTime();

// The GUI library's codec alone, from a JUCE image made once (its conversion left out).
static void BM_JpegEncode24MP_CodecOnly (benchmark::State& state)
{
    const SxImageRgbaBytes picture (testPicture());
    juce::Image juceImage;
    // The same pixels as in the benchmark above, brought back to a JUCE image before the loop so
    // that encodeWithOurCodec is timed alone.
    picture.toJuceImage (juceImage);

    for (auto _ : state)
        encodeWithOurCodec (juceImage);

    setPixelCounters (state);
}
BENCHMARK (BM_JpegEncode24MP_CodecOnly)->Unit (benchmark::kMillisecond)->UseRealTime();

#if VANTROKE_HAVE_TURBOJPEG
static void BM_JpegDecode24MP_TurboJpeg (benchmark::State& state)
{
    const auto& data = testJpeg();
    // The vector zeroes its bytes, so its memory is already mapped when timing starts. The decoder
    // then pays for no new pages, unlike in the next benchmark.
    std::vector<unsigned char> pixels ((size_t) photoWidth * photoHeight * 4);
    tjhandle handle = tjInitDecompress();

    for (auto _ : state)
    {
        // The pitch of 0 means rows without padding, photoWidth * 4 bytes each, which is what the
        // buffer was sized for.
        const int rc = tjDecompress2 (handle, static_cast<const unsigned char*> (data.getData()), (unsigned long) data.getSize(), pixels.data(), photoWidth, 0, photoHeight, TJPF_BGRA, 0);
        benchmark::DoNotOptimize (rc);
        benchmark::DoNotOptimize (pixels.data());
    }

    tjDestroy (handle);
    setPixelCounters (state);
}
BENCHMARK (BM_JpegDecode24MP_TurboJpeg)->Unit (benchmark::kMillisecond)->UseRealTime();

// The same, but into a new buffer per decode, as opening a photo needs.
static void BM_JpegDecode24MP_TurboJpegNewBuffer (benchmark::State& state)
{
    const auto& data = testJpeg();
    tjhandle handle = tjInitDecompress();

    for (auto _ : state)
    {
        // Plain new[] leaves the bytes unset, so the decoder is the first to touch them and the
        // cost of mapping the pages falls within its time. std::make_unique would add a pass of
        // zeroing.
        std::unique_ptr<unsigned char[]> pixels (new unsigned char[(size_t) photoWidth * photoHeight * 4]);
        const int rc = tjDecompress2 (handle, static_cast<const unsigned char*> (data.getData()), (unsigned long) data.getSize(), pixels.get(), photoWidth, 0, photoHeight, TJPF_ARGB, 0);
        benchmark::DoNotOptimize (rc);
        benchmark::DoNotOptimize (pixels.get());
    }

    tjDestroy (handle);
    setPixelCounters (state);
}
BENCHMARK (BM_JpegDecode24MP_TurboJpegNewBuffer)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_JpegEncode24MP_TurboJpeg (benchmark::State& state)
{
    const auto& im = testPicture();
    const juce::Image::BitmapData b (im, juce::Image::BitmapData::readOnly);
    tjhandle handle = tjInitCompress();
    // tjBufSize gives the largest size a JPEG of these dimensions and this subsampling can need,
    // so one buffer serves every iteration.
    unsigned char* jpegBuffer = tjAlloc ((int) tjBufSize (photoWidth, photoHeight, TJSAMP_420));

    for (auto _ : state)
    {
        // The call below replaces this with the size of the finished JPEG, so it is set back to
        // the buffer's capacity each time.
        unsigned long size = tjBufSize (photoWidth, photoHeight, TJSAMP_420);
        // TJPF_BGR reads three bytes a pixel, so the picture must be in JUCE's 24-bit layout; the
        // line stride covers any row padding. Quality 85 matches the 0.85 used above.
        // TJFLAG_NOREALLOC keeps the library from replacing the buffer, which the subsampling
        // given to tjBufSize must match.
        const int rc = tjCompress2 (handle, b.data, photoWidth, b.lineStride, photoHeight, TJPF_BGR, &jpegBuffer, &size, TJSAMP_420, 85, TJFLAG_NOREALLOC);
        benchmark::DoNotOptimize (rc);
    }

    // Memory from tjAlloc has to go back through tjFree.
    tjFree (jpegBuffer);
    tjDestroy (handle);
    setPixelCounters (state);
}
BENCHMARK (BM_JpegEncode24MP_TurboJpeg)->Unit (benchmark::kMillisecond)->UseRealTime();
#endif

//==============================================================================
static void BM_TiffRead24MP_Ours (benchmark::State& state)
{
    // Asking for the path here writes the file if need be, before timing starts.
    const auto path = testTiff().getFullPathName();

    for (auto _ : state)
    {
        auto image = loadImageFile (path);
        benchmark::DoNotOptimize (image.get());
    }

    setPixelCounters (state);
}
BENCHMARK (BM_TiffRead24MP_Ours)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_TiffRead24MP_PlainReadRGBA (benchmark::State& state)
{
    const auto path = testTiff().getFullPathName();

    for (auto _ : state)
    {
        // Opening, allocating and closing are all repeated per iteration, to match loadImageFile,
        // which starts from a path as well.
        TIFF* tif = TIFFOpen (path.toRawUTF8(), "r");
        uint32_t w = 0, h = 0;
        TIFFGetField (tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField (tif, TIFFTAG_IMAGELENGTH, &h);
        // One 32-bit value per pixel. The cast comes first so that the whole product is worked out
        // in libtiff's size type.
        auto* raster = static_cast<uint32_t*> (_TIFFmalloc ((tmsize_t) w * h * 4));
        // The final 0 tells libtiff to carry on after a read error. The raster comes out with the
        // bottom row first, and no time is spent on turning it over.
        benchmark::DoNotOptimize (TIFFReadRGBAImage (tif, w, h, raster, 0));
        _TIFFfree (raster);
        TIFFClose (tif);
    }

    setPixelCounters (state);
}
BENCHMARK (BM_TiffRead24MP_PlainReadRGBA)->Unit (benchmark::kMillisecond)->UseRealTime();
