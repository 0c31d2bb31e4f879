/*
 * Smooths pixels along the direction of local structure in two ways. The line integral turns the
 * tensor field into a byte map of directions for each angle, walks a short line from every pixel
 * through an untouched copy, and adds up the line means. The diffusion instead repeats small
 * tensor-weighted steps on a 16-bit buffer and keeps the high bytes at the end. Both take a field
 * from the caller or compute their own, and the image members wrap them in
 * runCatchingCImgFailures.
 */
#include "filters/cimg/SxLineIntegral.h"

#include "core/image/SxImageRgbaBytes.h"
#include "filters/cimg/SxCImgBridge.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

using cimg_library::CImg;

namespace
{
/** trunc (v) limited to lo..hi; NaN gives fallback. */
int truncClamped (double v, int lo, int hi, int fallback) noexcept
{
    // NaN is the one value that differs from itself; it must be caught here because clamp would
    // pass it on to the cast.
    if (! (v == v))
        return fallback;

    // Clamping while still in double keeps huge and infinite values away from the int conversion,
    // which is undefined out of range.
    return (int) std::clamp (v, (double) lo, (double) hi);
}

/** The per-pixel directions of one angle, two bytes per tensor pixel. */
void makeDirectionMap (const SxCImgFloat& field, double theta, std::vector<uint8_t>& map)
{
    const auto radians = (float) (theta * M_PI / 180.0);
    const float cosine = std::cos (radians), sine = std::sin (radians);
    const size_t n = (size_t) field.width() * (size_t) field.height();
    const float* a = field.data (0, 0, 0, 0);
    const float* b = field.data (0, 0, 0, 1);
    const float* c = field.data (0, 0, 0, 2);
    map.resize (2 * n);

    for (size_t i = 0; i < n; ++i)
    {
        // The tensor times the unit vector of the angle, so directions the tensor favours dominate
        // and the others fade.
        const float u = a[i] * cosine + b[i] * sine, v = b[i] * cosine + c[i] * sine;
        // The small constant avoids dividing by zero: an all-zero tensor gives u = v = 0 and
        // stores 128, which reads back as no movement.
        const float norm = std::sqrt (u * u + v * v + 0.00001f);
        // Directions are scaled to about 1.1 pixels and stored as 64 steps per pixel around 128.
        // Pointing straight right gives 70.4 + 128, stored as 198 and read back as 70 / 64 = 1.09.
        map[2 * i] = (uint8_t) truncClamped (1.1f / norm * u * 64.0f + 128.0f, 0, 255, 128);
        map[2 * i + 1] = (uint8_t) truncClamped (1.1f / norm * v * 64.0f + 128.0f, 0, 255, 128);
    }
}

/** The working size of the diffusion's own field: the image box fitted into
        (0, 0, 700, 700), plus 1 each way. */
void fittedTo700 (int w, int h, int& workW, int& workH) noexcept
{
    SxBounds rect { 0.0f, 0.0f, (float) w, (float) h };
    fitRectCentredInside (rect, { 0.0f, 0.0f, 700.0f, 700.0f });
    // A 2800 x 1400 image gives 701 x 351; the + 1 keeps a very thin side from becoming 0.
    workW = (int) (rect.right - rect.left) + 1;
    workH = (int) (rect.bottom - rect.top) + 1;
}
} // namespace

//==============================================================================
std::vector<double> integralLineAngles (float angleStep)
{
    std::vector<double> angles;

    // Written as a negated comparison so that NaN is refused too.
    if (! (angleStep >= 1.0f) || ! std::isfinite (angleStep))
        return angles;

    // The limit of 360 keeps the cast and the remainder valid for huge steps. The start is always
    // below 180, so an accepted step yields at least one angle; 400 gives just 0.
    const auto wholeStep = (int) std::min (angleStep, 360.0f);

    for (double theta = (double) (360 % wholeStep) * 0.5; theta < 360.0; theta += (double) angleStep)
        angles.push_back (theta);

    return angles;
}

int maxIntegralLineSteps (int width, int height) noexcept
{
    return 2 * (std::max (width, 0) + std::max (height, 0)) + 2;
}

SxCImgFloat computeStructureTensors (const SxImageAlphaByte& grey)
{
    if (grey.isEmpty())
        return {};

    SxCImgFloat field (alphaToCImgBytes (grey));
    const float s = (float) std::max (grey.width, grey.height) / 1024.0f;
    // Both blurs grow with the image: a 2048-pixel side gives s = 2 and a tensor blur of 2.2. The
    // call replaces the grey plane with the three tensor planes.
    field.diffusion_tensors (0.0f, 1.0f, s, 1.1f * s, false);
    return field;
}

bool smoothAlongIntegralLines (SxCImgBytes& planes, const SxCImgFloat& field, float amplitude, float dl, float angleStep, float lengthFactor, const SxImageAlphaByte* mask)
{
    // acc below has three slots, hence at most three planes.
    const int w = planes.width(), h = planes.height(), channels = std::min (planes.spectrum(), 3);

    if (planes.is_empty() || field.is_empty() || field.spectrum() < 3 || ! std::isfinite (amplitude)
        || ! std::isfinite (dl) || ! std::isfinite (angleStep) || ! std::isfinite (lengthFactor) || angleStep < 1.0f
        || dl <= 0.0f || (mask != nullptr && (mask->width < w || mask->height < h || mask->isEmpty())))
        return false;

    // The count of the angles walked divides every line mean, so a step that does not
    // divide 360 keeps the image's brightness.
    const auto angles = integralLineAngles (angleStep);

    // The walks read this copy, because planes becomes the running sum and must start at zero.
    const SxCImgBytes source (planes);
    planes.fill (0);

    const double e = std::sqrt (2.0 * std::max (0.0f, amplitude));
    // Ratios from image to field coordinates: a field 1001 wide under a 4004-wide image gives
    // 0.25, so x = 400 reads column 100.
    const float mx = (float) field.width() / (float) w, my = (float) field.height() / (float) h;
    const int fw = field.width(), fh = field.height();
    const int64_t stepCap = maxIntegralLineSteps (w, h);
    const double count = (double) angles.size();
    std::vector<uint8_t> directions;

    // Reads the map of the current angle, so makeDirectionMap has to run first. The min calls keep
    // a rounded-up product inside the field.
    auto directionAt = [&] (int x, int y, float& dx, float& dy)
    {
        const size_t i = 2 * ((size_t) std::min ((int) ((float) y * my), fh - 1) * (size_t) fw + (size_t) std::min ((int) ((float) x * mx), fw - 1));
        dx = (float) (directions[i] - 128) / 64.0f;
        dy = (float) (directions[i + 1] - 128) / 64.0f;
    };

    for (const double theta : angles)
    {
        makeDirectionMap (field, theta, directions);

        for (int y = 0; y < h; ++y)
        {
            const uint8_t* maskRow = mask != nullptr ? mask->getLinePointer (y) : nullptr;

            for (int x = 0; x < w; ++x)
            {
                float dx = 0.0f, dy = 0.0f;
                directionAt (x, y, dx, dy);
                // The stored direction is about 1.1 long for a clear tensor, so amplitude 50 (e =
                // 10) and factor 1 give a length near 11. Very weak tensors give shorter lines.
                double length = std::sqrt ((double) dx * dx + (double) dy * dy + 0.00001) * e * lengthFactor;

                if (maskRow != nullptr)
                    length *= maskRow[x] / 255.0;

                if (! (length > 0.0))
                    continue;

                double acc[3] = { 0.0, 0.0, 0.0 };
                int64_t steps = 0;
                double walked = 0.0;
                float X = (float) x, Y = (float) y;

                // Testing at the end makes the starting pixel count even when the length is
                // shorter than dl.
                do
                {
                    if (X < 0.0f || X > (float) (w - 1) || Y < 0.0f || Y > (float) (h - 1))
                        break;

                    // The bounds test above keeps X at most w - 1, so rounding to the nearest
                    // pixel stays inside the image.
                    const int xr = (int) (X + 0.5f), yr = (int) (Y + 0.5f);
                    float ex = 0.0f, ey = 0.0f;
                    directionAt (xr, yr, ex, ey);

                    for (int c = 0; c < channels; ++c)
                        acc[c] += source (xr, yr, 0, c);

                    ++steps;
                    X += ex;
                    Y += ey;
                    // dl is only the amount charged per step, not the distance moved. A length of
                    // 10.9 takes 14 samples with dl 0.8 but 6 with dl 2, each about 1.1 pixels
                    // apart. The step cap ends walks that circle or stand still.
                    walked += dl;
                } while (length > walked && steps < stepCap);

                if (steps == 0)
                    continue;

                for (int c = 0; c < channels; ++c)
                {
                    unsigned char& out = planes (x, y, 0, c);
                    // The fraction is dropped at every angle: with 6 angles and line means of 100
                    // the byte goes 16, 32, 48, 64, 80, 96.
                    out = (unsigned char) truncClamped ((double) out + acc[c] / (double) steps / count, 0, 255, out);
                }
            }
        }
    }

    return true;
}

//==============================================================================
void SxImageRgbaBytes::smoothAnisotropic (float amplitude, float step, float angleStep, float lengthFactor, const SxCImgFloat* field, const SxImageAlphaByte* mask)
{
    if (isEmpty())
        return;

    runCatchingCImgFailures ([&]
                             {
                 SxCImgFloat own;

                 if (field == nullptr)
                     own = computeStructureTensors (SxImageAlphaByte (*this));

                 auto planes = rgbaToCImgBytes (*this);

                 // The planes go back to the image only when the arguments were accepted.
                 if (smoothAlongIntegralLines (planes, field != nullptr ? *field : own, amplitude, step, angleStep,
                                               lengthFactor, mask))
                     cimgBytesToRgba (planes, *this); });
}

void SxImageAlphaByte::diffuseAlongTensors (float amount, const SxCImgFloat* field)
{
    // The loop reads a tensor at every image pixel without scaling, so a given field must match
    // the image size exactly.
    if (isEmpty() || ! std::isfinite (amount)
        || (field != nullptr && (field->width() != width || field->height() != height || field->spectrum() < 3)))
        return;

    runCatchingCImgFailures ([&]
                             {
                 const int w = width, h = height;
                 SxCImgFloat tensors;

                 if (field != nullptr)
                 {
                     tensors = *field;
                 }
                 else
                 {
                     int workW = 0, workH = 0;
                     fittedTo700 (w, h, workW, workH);
                     SxCImgFloat grey (alphaToCImgBytes (*this));
                     grey.resize (workW, workH, -100, -100, 1);
                     grey.diffusion_tensors (0.0f, 1.0f, 1.1f, 1.1f, false);
                     // Makes up for measuring at another size: 2804 pixels measured at 701 gives a
                     // factor of 4.
                     grey *= (float) w / (float) workW;
                     grey.resize (w, h, -100, -100, 1);
                     tensors.swap (grey);
                 }

                 const double s = (double) std::max (w, h) / 1024.0;
                 // Amount 0.5 on a 2048-pixel side gives 0.5 * 12 * 2 = 12, hence 13 passes;
                 // amount 0 still makes one.
                 const double wholePasses = std::trunc ((double) amount * 12.0 * s);

                 if (wholePasses < 0.0)
                     return;

                 // The limit is applied in double, before the cast, so a huge amount cannot
                 // overflow int.
                 const int passes = (int) std::min (wholePasses + 1.0, (double) maxDiffusionPasses);
                 SxGray16Buffer q;
                 makeGray16FromAlpha (q, *this);
                 auto at = [&] (int x, int y) -> int { return q.pixels[(size_t) y * (size_t) w + (size_t) x]; };

                 // Pixels are updated in place, so each one sees new values to its left and above
                 // and old ones to its right and below. Changing the scan order or splitting the
                 // rows among threads would change the result.
                 for (int pass = 0; pass < passes; ++pass)
                     for (int y = 0; y < h; ++y)
                     {
                         // Neighbours beyond the border repeat the border pixel.
                         const int ym = std::max (y - 1, 0), yp = std::min (y + 1, h - 1);

                         for (int x = 0; x < w; ++x)
                         {
                             const int xm = std::max (x - 1, 0), xp = std::min (x + 1, w - 1);
                             const int o = at (x, y);
                             const float ixx = (float) (at (xp, y) + at (xm, y) - 2 * o);
                             const float iyy = (float) (at (x, yp) + at (x, ym) - 2 * o);
                             const float ixy = (float) (at (xp, yp) + at (xm, ym) - at (xp, ym) - at (xm, yp)) * 0.25f;
                             // With tensor (1, 0, 0), centre 1000 and side neighbours 1000 and
                             // 3000, ixx is 2000 and the pixel moves to 1600. A flat area has zero
                             // differences and stays as it is.
                             const float next = (float) o
                                                + 0.3f * (tensors (x, y, 0, 0) * ixx + 2.0f * tensors (x, y, 0, 1) * ixy
                                                          + tensors (x, y, 0, 2) * iyy);
                             // A NaN from the tensors leaves the pixel at its old value.
                             q.pixels[(size_t) y * (size_t) w + (size_t) x] = (uint16_t) truncClamped (next, 0, 65535, o);
                         }
                     }

                 // The extra eight bits let changes smaller than one grey level add up over the
                 // passes; they are dropped only here.
                 for (size_t i = 0; i < q.pixels.size(); ++i)
                     pixels[i] = (uint8_t) (q.pixels[i] >> 8); });
}

void SxImageRgbaBytes::diffuseAlongTensors (float amount)
{
    if (isEmpty() || ! std::isfinite (amount))
        return;

    runCatchingCImgFailures ([&]
                             {
                 SxImageAlphaByte grey (*this);
                 // Has to come before the loop, which reuses grey as scratch. One shared field
                 // makes the three channels diffuse along the same edges.
                 const SxCImgFloat field = computeStructureTensors (grey);
                 auto result = clone();

                 for (int channel = 1; channel <= 3; ++channel)
                 {
                     result->copyChannelTo (grey, channel);
                     grey.diffuseAlongTensors (amount, &field);
                     result->copyChannelFrom (grey, channel);
                 }

                 copyPixelsFrom (*result); });
}
