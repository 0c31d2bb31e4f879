#include "filters/colour/SxLabImage.h"

#include "core/base/SxParallel.h"
#include "core/image/SxPixelOps.h"
#include "filters/colour/SxColourSpaces.h"

#include <algorithm>
#include <array>

namespace
{
/** The linear value of every channel byte: srgbToLinear (byte / 255), the same
        floats rgbToXyz computes.
    */
const std::array<float, 256>& linearTable()
{
    static const std::array<float, 256> table = []
    {
        std::array<float, 256> t {};

        for (int v = 0; v < 256; ++v)
            t[(size_t) v] = srgbToLinear ((float) v / 255.0f);

        return t;
    }();

    return table;
}

/** rgbToLab of a pixel's bytes, the transfer taken from the table. */
inline void pixelLab (uint32_t p, const std::array<float, 256>& linear, float& L, float& a, float& b) noexcept
{
    const float r = linear[pixelRed (p)], g = linear[pixelGreen (p)], bl = linear[pixelBlue (p)];
    const auto X = (float) (0.41239558896741424 * r + 0.3575834307637148 * g + 0.18049264738170157 * bl);
    const auto Y = (float) (0.21258623078559555 * r + 0.7151703037034108 * g + 0.07220049864333623 * bl);
    const auto Z = (float) (0.019297215491746945 * r + 0.11918386458084854 * g + 0.9504971251315798 * bl);
    xyzToLab (L, a, b, X, Y, Z);
}

/** Lab back to a packed pixel with the given alpha byte. */
inline uint32_t labPixel (float L, float a, float b, uint32_t alpha) noexcept
{
    float X, Y, Z, R, G, B;
    labToXyz (X, Y, Z, L, a, b);
    xyzToRgb (R, G, B, X, Y, Z);
    return makePixel (alpha, (uint32_t) truncToByte (R * 255.0f), (uint32_t) truncToByte (G * 255.0f), (uint32_t) truncToByte (B * 255.0f));
}

/** Runs body (row, width) over the rows both images hold, split over threads;
    nothing when either has no pixels.
*/
template <typename Source, typename Destination, typename Body>
void forOverlapRows (const Source& src, Destination& dst, Body&& body)
{
    const int w = std::min (src.width, dst.width), h = std::min (src.height, dst.height);

    if (w <= 0 || h <= 0 || src.pixels == nullptr || dst.pixels == nullptr)
        return;

    const auto band = [&] (int begin, int end)
    {
        for (int y = begin; y < end; ++y)
            body (y, w);
    };

    parallelForRows (h, w, band);
}
} // namespace

void SxImageRgbaBytes::convertToLabFloat (SxImageRgbaFloat& destination) const
{
    const auto& linear = linearTable();

    forOverlapRows (*this, destination, [&] (int y, int w)
                    {
        const uint32_t* in = getLinePointer (y);
        SxRgbaFloatPixel* out = destination.getLinePointer (y);

        for (int x = 0; x < w; ++x)
        {
            out[x].c[0] = (float) pixelAlpha (in[x]);
            pixelLab (in[x], linear, out[x].c[1], out[x].c[2], out[x].c[3]);
        } });
}

void SxImageRgbaBytes::convertToLabBytes (SxImageRgbaBytes& destination) const
{
    const auto& linear = linearTable();

    forOverlapRows (*this, destination, [&] (int y, int w)
                    {
        const uint32_t* in = getLinePointer (y);
        uint32_t* out = destination.getLinePointer (y);

        for (int x = 0; x < w; ++x)
        {
            const uint32_t p = in[x];
            float L, a, b;
            pixelLab (p, linear, L, a, b);
            out[x] = makePixel (pixelAlpha (p), (uint32_t) truncToByte (L * 2.55f), (uint32_t) truncToByte (a + 128.0f),
                                (uint32_t) truncToByte (b + 128.0f));
        } });
}

void labFloatToRgbaBytes (SxImageRgbaBytes& dst, const SxImageRgbaFloat& src)
{
    forOverlapRows (src, dst, [&] (int y, int w)
                    {
        const SxRgbaFloatPixel* in = src.getLinePointer (y);
        uint32_t* out = dst.getLinePointer (y);

        for (int x = 0; x < w; ++x)
            out[x] = labPixel (in[x].c[1], in[x].c[2], in[x].c[3], (uint32_t) truncToByte (in[x].c[0])); });
}

void labBytesToRgbaBytes (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src)
{
    forOverlapRows (src, dst, [&] (int y, int w)
                    {
        const uint32_t* in = src.getLinePointer (y);
        uint32_t* out = dst.getLinePointer (y);

        for (int x = 0; x < w; ++x)
        {
            const uint32_t p = in[x];
            const float L = (float) pixelRed (p) / 2.55f;
            const float a = (float) pixelGreen (p) - 128.0f;
            const float b = (float) pixelBlue (p) - 128.0f;
            out[x] = labPixel (L, a, b, pixelAlpha (p));
        } });
}
