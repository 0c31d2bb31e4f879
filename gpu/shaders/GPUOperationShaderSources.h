#pragma once

#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The plain programs of the GPU image operations (run with defaultVertexShaderSource),
    kept as the shared texts are (see GPUShaderSources.h).

    The accumulation programs keep, per pixel of "accumulateTexture", a perceived colour
    in red and blue and a colour identifier in green. Each reads the accumulation at
    (x x "adjustedFBOWidth", y x "adjustedFBOHeight") of its texture coordinate and the
    mark ("inputImageTexture") at the coordinate, changes the accumulation where the mark's
    tested channel is above 0.5 (exactly 0.5 does not mark) and writes it opaque.
*/

#define VT_ACCUMULATE_DECLARATIONS \
    "precision highp float; varying highp vec2 textureCoordinate; " \
    "uniform sampler2D inputImageTexture; uniform sampler2D accumulateTexture; " \
    "uniform float texelWidth; uniform float texelHeight; uniform float adjustedFBOWidth; uniform float adjustedFBOHeight; " \
    "uniform float perceivedColor; uniform float colorID; "

#define VT_ACCUMULATE_READ \
    "void main() { vec4 mark = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); " \
    "vec4 acc = swizzleIn(texture2D(accumulateTexture, vec2(textureCoordinate.x * adjustedFBOWidth, textureCoordinate.y * adjustedFBOHeight))); "

#define VT_ACCUMULATE_WRITE "gl_FragColor = swizzleOut(vec4(acc.r, acc.g, acc.b, 1.0)); }"

/** Where mark.r > 0.5: red and blue take "perceivedColor", green "colorID". */
inline constexpr char accumulateMainShaderText[] =
    VT_ACCUMULATE_DECLARATIONS VT_ACCUMULATE_READ
    "if (mark.r > 0.5) { acc.r = perceivedColor; acc.g = colorID; acc.b = perceivedColor; } " VT_ACCUMULATE_WRITE;

/** Where mark.r > 0.5: blue takes "perceivedColor"; red and green stay. */
inline constexpr char accumulateBlueMainShaderText[] =
    VT_ACCUMULATE_DECLARATIONS VT_ACCUMULATE_READ
    "if (mark.r > 0.5) { acc.b = perceivedColor; } " VT_ACCUMULATE_WRITE;

/** Where mark.r > 0.5: red takes "perceivedColor" and green "colorID"; independently,
    where mark.b > 0.5: blue takes "perceivedColor". */
inline constexpr char accumulateSplitMainShaderText[] =
    VT_ACCUMULATE_DECLARATIONS VT_ACCUMULATE_READ
    "if (mark.r > 0.5) { acc.r = perceivedColor; acc.g = colorID; } "
    "if (mark.b > 0.5) { acc.b = perceivedColor; } " VT_ACCUMULATE_WRITE;

/** White (opaque) where the input's alpha is within 0.0025 of "colorID" (less than one
    8-bit step: only that exact identifier), black elsewhere. */
inline constexpr char colorIdMaskMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform float colorID; uniform float texelWidth; uniform float texelHeight; "
    "void main() { float id = swizzleIn(texture2D(inputImageTexture, textureCoordinate)).a; "
    "float d = abs(id - colorID) < 0.0025 ? 1.0 : 0.0; gl_FragColor = swizzleOut(vec4(d, d, d, 1.0)); }";

#undef VT_ACCUMULATE_DECLARATIONS
#undef VT_ACCUMULATE_READ
#undef VT_ACCUMULATE_WRITE

inline constexpr const char* accumulateFragmentShaderSource = joinedShaderText<swizzleSnippet, accumulateMainShaderText>;
inline constexpr const char* accumulateBlueFragmentShaderSource = joinedShaderText<swizzleSnippet, accumulateBlueMainShaderText>;
inline constexpr const char* accumulateSplitFragmentShaderSource = joinedShaderText<swizzleSnippet, accumulateSplitMainShaderText>;
inline constexpr const char* colorIdMaskFragmentShaderSource = joinedShaderText<swizzleSnippet, colorIdMaskMainShaderText>;
