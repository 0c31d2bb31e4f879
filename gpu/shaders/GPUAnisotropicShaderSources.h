#pragma once

#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The GLSL ES texts that smooth an image along a direction image made on the CPU from
    a tensor field (GPUImageAnisotropic.h), kept as the shared texts are (see
    GPUShaderSources.h for the conventions).

    A direction texel, after swizzleIn, holds the direction's x in a and its y in r:
    u = (a - 0.5) * 4, v = (r - 0.5) * 4 (the filters store 128 + 64 * component of a
    direction 1.1 long). A walk starts at the fragment, reads the direction where it
    stands and steps by it in pixels; steps outside the picture repeat its edge. The
    sweep and the single walk run in the whole picture's pixels and read the direction
    image and the colours through pictureSamplingSnippet (GPUShaderSources.h): a tile
    computes exactly what the whole picture computes for the same pixel.

    "HARD_CODED_LENGTH" is replaced by the filter with a floating-point literal (at
    least 1.0 and at most the filter's cap): the walk's bound, known when compiling.
    Loops end early with break once the walk is as long as it should be.
*/

/** The walk of the tensor programs: u, v decoded from a swizzled direction texel. */
inline constexpr char anisotropicDecodeSnippet[] =
    "highp vec2 decodeDirection(highp vec4 t) { return vec2((t.a - 0.5) * 4.0, (t.r - 0.5) * 4.0); } ";

/** One angle of the sweep: the mean of "srcImageTexture" along the walk (length
    gauss_prec * |direction| * source alpha, at least 1 step) divided by "totalPasses",
    added to the running result ("inputImageTexture"); alpha + 1. */
inline constexpr char anisotropicMainText[] =
    "precision highp float; precision highp int; varying highp vec2 textureCoordinate; "
    "uniform highp sampler2D inputImageTexture; "
    "uniform highp sampler2D srcImageTexture; uniform highp sampler2D maskImageTexture; "
    "uniform highp float texelWidth; uniform highp float texelHeight; uniform highp float gauss_prec; uniform highp int totalPasses; "
    "void main() { highp vec2 centre = pictureCentre(); "
    "highp vec4 inputPixel = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec2 d = decodeDirection(tensorAt(centre)); "
    "highp float maskStrength = pictureAt(srcImageTexture, centre).a; "
    "highp float n = sqrt(0.000001 + d.x * d.x + d.y * d.y); "
    "highp float len = gauss_prec * n * maskStrength; if (!(len > 1.0)) len = 1.0; "
    "highp vec3 sum = vec3(0.0); highp float S = 0.0; highp vec2 p = centre; "
    "for (highp float l = 0.0; l < HARD_CODED_LENGTH; l += 1.0) { if (!(l < len)) break; "
    "d = decodeDirection(tensorAt(p)); "
    "sum += pictureAt(srcImageTexture, p).rgb; S += 1.0; "
    "p += d; } "
    "gl_FragColor = swizzleOut(inputPixel) + swizzleOut(vec4(sum / S / float(totalPasses), 1.0)); }";

inline constexpr const char* anisotropicFragmentShaderSource =
    joinedShaderText<swizzleSnippet, anisotropicDecodeSnippet, pictureSamplingSnippet, anisotropicMainText>;

/** One render: the directions rotated by "startAngle" (the row vector (u, v) times the
    matrix of columns (cos, sin) and (-sin, cos)), the walk's length gauss_prec *
    |direction| * input alpha (at least 1 step), the mean of the input along it, opaque. */
inline constexpr char anisotropicSinglePassMainText[] =
    "precision highp float; varying highp vec2 textureCoordinate; "
    "uniform highp sampler2D inputImageTexture; "
    "uniform highp float texelWidth; uniform highp float texelHeight; uniform highp float gauss_prec; uniform highp float startAngle; "
    "void main() { highp vec2 centre = pictureCentre(); "
    "highp vec4 inputPixel = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec2 d = decodeDirection(tensorAt(centre)); "
    "highp float maskStrength = inputPixel.a; "
    "highp float n = sqrt(0.000001 + d.x * d.x + d.y * d.y); "
    "highp mat2 mm = mat2(cos(startAngle), sin(startAngle), -sin(startAngle), cos(startAngle)); "
    "highp float len = gauss_prec * n * maskStrength; if (!(len > 1.0)) len = 1.0; "
    "highp vec3 sum = vec3(0.0); highp float S = 0.0; highp vec2 p = centre; "
    "for (highp float l = 0.0; l < HARD_CODED_LENGTH; l += 1.0) { if (!(l < len)) break; "
    "d = decodeDirection(tensorAt(p)) * mm; "
    "sum += pictureAt(inputImageTexture, p).rgb; S += 1.0; "
    "p += d; } "
    "gl_FragColor = swizzleOut(vec4(sum / S, 1.0)); }";

inline constexpr const char* anisotropicSinglePassFragmentShaderSource =
    joinedShaderText<swizzleSnippet, anisotropicDecodeSnippet, pictureSamplingSnippet, anisotropicSinglePassMainText>;

/** The sweep's angle with a free step: the walk gauss_prec * |direction| long (no mask,
    no floor) in steps of "dl", at most 1024 of them; a walk of no step adds nothing. */
inline constexpr char anisotropicStepMainText[] =
    "precision highp float; precision highp int; varying highp vec2 textureCoordinate; "
    "uniform highp sampler2D inputImageTexture; uniform highp sampler2D tensorImageTexture; uniform highp sampler2D srcImageTexture; "
    "uniform highp float texelWidth; uniform highp float texelHeight; uniform highp float dl; uniform highp float gauss_prec; uniform highp int totalPasses; "
    "void main() { highp vec2 tc = textureCoordinate; "
    "highp vec4 inputPixel = swizzleIn(texture2D(inputImageTexture, tc)); "
    "highp vec2 d = decodeDirection(swizzleIn(texture2D(tensorImageTexture, tc))); "
    "highp float n = sqrt(0.000001 + d.x * d.x + d.y * d.y); highp float len = gauss_prec * n; "
    "highp vec3 sum = vec3(0.0); highp float S = 0.0; highp vec2 p = tc; highp float l = 0.0; "
    "for (int k = 0; k < 1024; ++k) { if (!(l < len)) break; "
    "d = decodeDirection(swizzleIn(texture2D(tensorImageTexture, p))); "
    "sum += swizzleIn(texture2D(srcImageTexture, p)).rgb; S += 1.0; "
    "p += vec2(d.x * texelWidth, d.y * texelHeight); l += dl; } "
    "gl_FragColor = swizzleOut(inputPixel) + swizzleOut(vec4(sum / max(S, 1.0) / float(totalPasses), 1.0)); }";

inline constexpr const char* anisotropicStepFragmentShaderSource = joinedShaderText<swizzleSnippet, anisotropicDecodeSnippet, anisotropicStepMainText>;
