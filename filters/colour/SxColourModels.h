#pragma once

//==============================================================================
/*
    Integer colour-model helpers of the filters (channel values 0..255).
*/

/** The HSL lightness of three channel values: round ((max + min) / 2), halves rounded
    up. Any thread. */
constexpr int rgbLightness (int red, int green, int blue) noexcept
{
    const int hi = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    const int lo = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    return (hi + lo + 1) / 2;
}
