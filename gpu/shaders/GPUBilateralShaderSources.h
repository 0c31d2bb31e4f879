#pragma once

#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The GLSL ES texts of the edge-preserving (bilateral) filters, kept as the shared texts
    are (see GPUShaderSources.h for the conventions). Every one reads the lowp varying
    "textureCoordinate" of bilateralVertexShaderSource and works on swizzled samples.

    Range weights can underflow to 0 for every tap (a small "range_sigma" and neighbours
    far from the centre colour; the 26 x 26 windows sample between texels and never the
    centre itself): a channel whose weight sum is 0 keeps the centre's value instead of
    dividing 0 by 0. Every loop has a bound known when compiling; the two-pass program's
    window ends early with break at "radius" (the filter keeps it at most 100).
*/

/** bilateralResult (centre, sum, weights): sum / weights per channel, the centre's
    channel where the weight sum is not above 0. */
inline constexpr char bilateralResultSnippet[] =
    "highp float bilateralChannel(highp float centre, highp float sum, highp float weight) { return weight > 0.0 ? sum / weight : centre; } "
    "highp vec3 bilateralResult(highp vec3 centre, highp vec3 sum, highp vec3 weight) { "
    "return vec3(bilateralChannel(centre.r, sum.r, weight.r), bilateralChannel(centre.g, sum.g, weight.g), bilateralChannel(centre.b, sum.b, weight.b)); } ";

/** One direction per pass: taps i = -radius .. radius (step 1) at i texel offsets times
    "blurMultiply"; weight exp (-i^2 / (2 * 18^2)) / (2 pi 18^2) times exp (-(cur - win)^2
    / range_sigma^2) per channel; opaque output. */
inline constexpr char bilateralMainText[] =
    "precision highp float; uniform highp sampler2D inputImageTexture; varying lowp vec2 textureCoordinate; "
    "uniform highp float radius; uniform highp float blurMultiply; uniform highp float texelWidthOffset; "
    "uniform highp float texelHeightOffset; uniform highp float range_sigma; "
    "const float domain_sigma = 18.0; const float pi = 3.14159; "
    "void main() { highp vec3 cur = swizzleIn(texture2D(inputImageTexture, textureCoordinate)).rgb; "
    "highp vec3 sumW = vec3(0.0); highp vec3 sumC = vec3(0.0); "
    "highp vec2 tapStep = vec2(texelWidthOffset * blurMultiply, texelHeightOffset * blurMultiply); "
    "highp float norm = 1.0 / (2.0 * pi * domain_sigma * domain_sigma); "
    "for (int k = 0; k <= 200; ++k) { highp float i = -radius + float(k); if (i > radius) break; "
    "highp vec3 win = swizzleIn(texture2D(inputImageTexture, textureCoordinate + i * tapStep)).rgb; "
    "highp vec3 d = cur - win; "
    "highp vec3 w = exp(-(i * i) / (2.0 * domain_sigma * domain_sigma)) * norm * exp(-(d * d) / (range_sigma * range_sigma)); "
    "sumW += w; sumC += w * win; } "
    "gl_FragColor = swizzleOut(vec4(bilateralResult(cur, sumC, sumW), 1.0)); }";

inline constexpr const char* bilateralFragmentShaderSource = joinedShaderText<swizzleSnippet, bilateralResultSnippet, bilateralMainText>;

/** A 26 x 26 window at half-texel offsets -12.5 .. 12.5 (times "blurMultiply"); spatial
    weight exp (-(i^2 + j^2) / (2 * 18^2)) / (2 pi 18^2), range weight as the two-pass
    program; opaque output. "radius" and "filterPass" are declared only. */
inline constexpr char singlePassBilateralMainText[] =
    "precision highp float; uniform highp sampler2D inputImageTexture; varying lowp vec2 textureCoordinate; "
    "uniform highp float radius; uniform highp float blurMultiply; uniform highp float texelWidth; "
    "uniform highp float texelHeight; uniform highp float range_sigma; uniform highp int filterPass; "
    "const float domain_sigma = 18.0; const float pi = 3.14159; "
    "void main() { highp vec3 cur = swizzleIn(texture2D(inputImageTexture, textureCoordinate)).rgb; "
    "highp vec3 sumW = vec3(0.0); highp vec3 sumC = vec3(0.0); "
    "highp float norm = 1.0 / (2.0 * pi * domain_sigma * domain_sigma); "
    "for (float i = -12.5; i <= 12.5; i += 1.0) { for (float j = -12.5; j <= 12.5; j += 1.0) { "
    "highp vec3 win = swizzleIn(texture2D(inputImageTexture, textureCoordinate + vec2(i * texelWidth * blurMultiply, j * texelHeight * blurMultiply))).rgb; "
    "highp vec3 d = cur - win; "
    "highp vec3 w = exp(-(i * i + j * j) / (2.0 * domain_sigma * domain_sigma)) * norm * exp(-(d * d) / (range_sigma * range_sigma)); "
    "sumW += w; sumC += w * win; } } "
    "gl_FragColor = swizzleOut(vec4(bilateralResult(cur, sumC, sumW), 1.0)); }";

inline constexpr const char* singlePassBilateralFragmentShaderSource = joinedShaderText<swizzleSnippet, bilateralResultSnippet, singlePassBilateralMainText>;

/** The alpha-guided window: the 26 x 26 taps weighted by normpdf (alpha difference,
    range_sigma) / normpdf (0, range_sigma) times normpdf (i, 10) normpdf (j, 10); each
    colour channel the smaller of the weighted mean and the centre's (never brighter);
    the centre's alpha kept. A zero weight sum keeps the centre. */
inline constexpr char bilateralEdgeMainText[] =
    "precision highp float; uniform sampler2D inputImageTexture; varying lowp vec2 textureCoordinate; "
    "uniform float radius; uniform float blurMultiply; uniform float texelWidth; uniform float texelHeight; "
    "uniform int filterPass; uniform highp float range_sigma; const float SIGMA = 10.0; "
    "float normpdf(in float x, in float sigma) { return 0.39894 * exp(-0.5 * x * x / (sigma * sigma)) / sigma; } "
    "float normpdf3(in float v, in float sigma) { return 0.39894 * exp(-0.5 * v * v / (sigma * sigma)) / sigma; } "
    "void main() { highp vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp float bZ = 1.0 / normpdf(0.0, range_sigma); highp float Z = 0.0; highp vec3 sum = vec3(0.0); "
    "for (float i = -12.5; i <= 12.5; i += 1.0) { for (float j = -12.5; j <= 12.5; j += 1.0) { "
    "highp vec4 cc = swizzleIn(texture2D(inputImageTexture, textureCoordinate + vec2(i * texelWidth * blurMultiply, j * texelHeight * blurMultiply))); "
    "highp float factor = normpdf(cc.a - c.a, range_sigma) * bZ * normpdf(j, SIGMA) * normpdf(i, SIGMA); "
    "Z += factor; sum += factor * cc.rgb; } } "
    "highp vec3 result = Z > 0.0 ? sum / Z : c.rgb; "
    "gl_FragColor = swizzleOut(vec4(min(result, c.rgb), c.a)); }";

inline constexpr const char* bilateralEdgeFragmentShaderSource = joinedShaderText<swizzleSnippet, bilateralEdgeMainText>;

/** A 19 x 19 window at whole texels with a precomputed gaussian kernel (sigma 18) and a
    colour-distance weight normpdf3 (cc - c, 0.10) / normpdf (0, 0.10); opaque output.
    The centre tap always weighs, so the sum is never 0. */
inline constexpr char gaussianBilateralMainText[] =
    "precision highp float; uniform highp float texelWidth; uniform highp float texelHeight; "
    "uniform sampler2D inputImageTexture; varying lowp vec2 textureCoordinate; "
    "const int MSIZE = 20; const float SIGMA = 18.0; const float BSIGMA = 0.10; "
    "float normpdf(in float x, in float sigma) { return 0.39894 * exp(-0.5 * x * x / (sigma * sigma)) / sigma; } "
    "float normpdf3(in vec3 v, in float sigma) { return 0.39894 * exp(-0.5 * dot(v, v) / (sigma * sigma)) / sigma; } "
    "void main() { highp vec3 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)).rgb; "
    "const int kSize = (MSIZE - 1) / 2; float kernel[MSIZE]; kernel[MSIZE - 1] = 0.0; "
    "for (int j = 0; j <= kSize; ++j) { kernel[kSize + j] = normpdf(float(j), SIGMA); kernel[kSize - j] = normpdf(float(j), SIGMA); } "
    "highp float bZ = 1.0 / normpdf(0.0, BSIGMA); highp float Z = 0.0; highp vec3 sum = vec3(0.0); "
    "for (int i = -kSize; i <= kSize; ++i) { for (int j = -kSize; j <= kSize; ++j) { "
    "highp vec3 cc = swizzleIn(texture2D(inputImageTexture, textureCoordinate + vec2(float(i) * texelWidth, float(j) * texelHeight))).rgb; "
    "highp float factor = normpdf3(cc - c, BSIGMA) * bZ * kernel[kSize + j] * kernel[kSize + i]; "
    "Z += factor; sum += factor * cc; } } "
    "gl_FragColor = swizzleOut(vec4(sum / Z, 1.0)); }";

inline constexpr const char* gaussianBilateralFragmentShaderSource = joinedShaderText<swizzleSnippet, gaussianBilateralMainText>;
