#pragma once

//==============================================================================
/** The easing curves of every animation of the program (the Penner equations in single
    precision). Each maps the elapsed time t of an animation of duration d to a value
    that runs from the start value b (at t = 0) to b + c (at t = d).

    Curve numbers: 0 sine in, 1 sine out, 2 sine in-out, 3 quadratic in, 4 quadratic out,
    5 quadratic in-out, 6 circular in, 7 circular out, 8 circular in-out, 9 back in,
    10 back out, 11 back in-out, 12 elastic in, 13 elastic out, 14 elastic in-out,
    15 bounce in, 16 bounce out, 17 bounce in-out.
*/
enum class SxEasingCurve
{
    sineIn = 0,
    sineOut,
    sineInOut,
    quadraticIn,
    quadraticOut,
    quadraticInOut,
    circularIn,
    circularOut,
    circularInOut,
    backIn,
    backOut,
    backInOut,
    elasticIn,
    elasticOut,
    elasticInOut,
    bounceIn,
    bounceOut,
    bounceInOut
};

/** The value of the numbered curve at time t. A curve number outside 0..17 gives 0; a
    duration of 0 or less gives b + c (the animation is over). Any thread.
*/
float easeValue (int curve, float t, float b, float c, float d) noexcept;

/** Each curve on its own, computing exactly what easeValue computes for its number
    (they expect d > 0 and 0 <= t <= d).
*/
float easeSineIn (float t, float b, float c, float d) noexcept;
float easeSineOut (float t, float b, float c, float d) noexcept;
float easeSineInOut (float t, float b, float c, float d) noexcept;
float easeQuadraticIn (float t, float b, float c, float d) noexcept;
float easeQuadraticOut (float t, float b, float c, float d) noexcept;
float easeQuadraticInOut (float t, float b, float c, float d) noexcept;
float easeCircularIn (float t, float b, float c, float d) noexcept;
float easeCircularOut (float t, float b, float c, float d) noexcept;
float easeCircularInOut (float t, float b, float c, float d) noexcept;
float easeBackIn (float t, float b, float c, float d) noexcept;
float easeBackOut (float t, float b, float c, float d) noexcept;
float easeBackInOut (float t, float b, float c, float d) noexcept;
float easeElasticIn (float t, float b, float c, float d) noexcept;
float easeElasticOut (float t, float b, float c, float d) noexcept;
float easeElasticInOut (float t, float b, float c, float d) noexcept;
float easeBounceIn (float t, float b, float c, float d) noexcept;
float easeBounceOut (float t, float b, float c, float d) noexcept;
float easeBounceInOut (float t, float b, float c, float d) noexcept;
