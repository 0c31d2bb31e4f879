/*
 * Computes eighteen easing curves in closed form, keeping no state between calls. easeValue checks
 * the curve number and the duration, then calls the curve through a table; the separate curves
 * check neither. The in-out curves other than sine handle each half of the duration on its own and
 * join the halves at b + c / 2. The three bounce curves share one helper that yields the out
 * shape, which the in and in-out forms mirror or halve.
 */
#include "widgets/animation/SxEasing.h"

#include <cmath>

namespace
{
constexpr float halfPi = 1.5707964f;
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;

float powerOfTwo (float exponent) noexcept
{
    return (float) std::pow (2.0, (double) exponent);
}

float bounce (float t, float b, float c, float d) noexcept
{
    const float r = t / d;
    float v;

    if (r < 0.36363637f)
        v = 7.5625f * r * r;
    else if (r < 0.72727275f)
        v = 7.5625f * (r - 0.54545456f) * (r - 0.54545456f) + 0.75f;
    else if ((double) r < 0.9090909090909091)
        v = 7.5625f * (r - 0.8181818f) * (r - 0.8181818f) + 0.9375f;
    else
        v = 7.5625f * (r - 0.95454544f) * (r - 0.95454544f) + 0.984375f;

    return v * c + b;
}
} // namespace

float easeSineIn (float t, float b, float c, float d) noexcept { return c - c * std::cos (t / d * halfPi) + b; }
float easeSineOut (float t, float b, float c, float d) noexcept { return c * std::sin (t / d * halfPi) + b; }
float easeSineInOut (float t, float b, float c, float d) noexcept { return b - c / 2 * (std::cos (t * pi / d) - 1.0f); }

float easeQuadraticIn (float t, float b, float c, float d) noexcept
{
    const float r = t / d;
    return c * r * r + b;
}

float easeQuadraticOut (float t, float b, float c, float d) noexcept
{
    const float r = t / d;
    return b - c * r * (r - 2.0f);
}

float easeQuadraticInOut (float t, float b, float c, float d) noexcept
{
    const float u = t / (d / 2), h = c / 2;
    // Both halves give b + h at u = 1; at u = 2 the second bracket is 1 * -1 - 1 = -2, which gives
    // b + c.
    return u < 1.0f ? h * u * u + b : b - h * ((u - 1.0f) * (u - 3.0f) - 1.0f);
}

float easeCircularIn (float t, float b, float c, float d) noexcept
{
    const float r = t / d;
    // A t beyond d makes the root's argument negative and the result NaN.
    return b - c * (std::sqrt (1.0f - r * r) - 1.0f);
}

float easeCircularOut (float t, float b, float c, float d) noexcept
{
    const float q = t / d - 1.0f;
    return c * std::sqrt (1.0f - q * q) + b;
}

float easeCircularInOut (float t, float b, float c, float d) noexcept
{
    const float u = t / (d / 2), h = c / 2;

    if (u < 1.0f)
        return b - h * (std::sqrt (1.0f - u * u) - 1.0f);

    const float v = u - 2.0f;
    return h * (std::sqrt (1.0f - v * v) + 1.0f) + b;
}

float easeBackIn (float t, float b, float c, float d) noexcept
{
    const float r = t / d;
    // The cubic is negative for small r, so the value first backs away from the target: at r =
    // 0.42 it is about b - 0.1 * c.
    return c * r * r * (2.70158f * r - 1.70158f) + b;
}

float easeBackOut (float t, float b, float c, float d) noexcept
{
    const float q = t / d - 1.0f;
    return c * (q * q * (2.70158f * q + 1.70158f) + 1.0f) + b;
}

float easeBackInOut (float t, float b, float c, float d) noexcept
{
    // The two constants used below differ by exactly 1, which makes both halves equal b + h at u =
    // 1.
    const float u = t / (d / 2), h = c / 2;

    if (u < 1.0f)
        return h * u * u * (3.5949094f * u - 2.5949094f) + b;

    const float v = u - 2.0f;
    return h * (v * v * (3.5949094f * v + 2.5949094f) + 2.0f) + b;
}

float easeElasticIn (float t, float b, float c, float d) noexcept
{
    // The end points are returned directly because the decaying wave is not zero there: at t = 0
    // the formula would leave about b - 0.0005 * c.
    if (t == 0.0f)
        return b;

    const float r = t / d;

    if (r == 1.0f)
        return b + c;

    // s is a quarter of the period p, so at q = 0 the sine is -1 and the formula arrives at b + c.
    const float p = 0.3f * d, s = p / 4, q = r - 1.0f;
    return b - std::sin ((q * d - s) * twoPi / p) * (powerOfTwo (10.0f * q) * c);
}

float easeElasticOut (float t, float b, float c, float d) noexcept
{
    if (t == 0.0f)
        return b;

    const float r = t / d;

    if (r == 1.0f)
        return b + c;

    const float p = 0.3f * d, s = p / 4;
    return std::sin ((r * d - s) * twoPi / p) * powerOfTwo (-10.0f * r) * c + c + b;
}

float easeElasticInOut (float t, float b, float c, float d) noexcept
{
    if (t == 0.0f)
        return b;

    const float u = t / (d / 2);

    if (u == 2.0f)
        return b + c;

    // e runs from -1 to 1 and changes sign at half time, where wave is -1 and both branches give b
    // + c / 2.
    const float p = 0.45f * d, s = p / 4, e = u - 1.0f;
    const float wave = std::sin ((e * d - s) * twoPi / p);

    if (u < 1.0f)
        return b - 0.5f * wave * (powerOfTwo (10.0f * e) * c);

    return 0.5f * wave * (powerOfTwo (-10.0f * e) * c) + c + b;
}

float easeBounceIn (float t, float b, float c, float d) noexcept { return c - bounce (d - t, 0.0f, c, d) + b; }
float easeBounceOut (float t, float b, float c, float d) noexcept { return bounce (t, b, c, d); }

float easeBounceInOut (float t, float b, float c, float d) noexcept
{
    if (t < d / 2)
        return 0.5f * (c - bounce (d - 2.0f * t, 0.0f, c, d)) + b;

    // At t = d / 2 the helper gets time 0 and returns 0, leaving b + c / 2, where the first half
    // ends.
    return 0.5f * bounce (2.0f * t - d, 0.0f, c, d) + 0.5f * c + b;
}

float easeValue (int curve, float t, float b, float c, float d) noexcept
{
    using Curve = float (*) (float, float, float, float) noexcept;
    // The position in this table is the curve number, so its order must stay that of
    // SxEasingCurve.
    static constexpr Curve curves[] = { easeSineIn, easeSineOut, easeSineInOut, easeQuadraticIn, easeQuadraticOut, easeQuadraticInOut, easeCircularIn, easeCircularOut, easeCircularInOut, easeBackIn, easeBackOut, easeBackInOut, easeElasticIn, easeElasticOut, easeElasticInOut, easeBounceIn, easeBounceOut, easeBounceInOut };

    if (curve < 0 || curve >= (int) (sizeof (curves) / sizeof (curves[0])))
        return 0.0f;

    // A finished or empty animation sits at its target: the curves divide by d.
    if (! (d > 0.0f))
        return b + c;

    return curves[curve](t, b, c, d);
}
