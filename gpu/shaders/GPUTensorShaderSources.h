#pragma once

#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The GLSL ES texts of the structure-tensor pipeline and of the smoothing along it
    (GPUImageTensorFilters.h), kept plain as the shared texts are (see
    GPUShaderSources.h for the conventions). Bytes below are the stored A, R, G, B.

    Tensor image (getTensors, blurTensors). With the luminance Y = 0.299 R + 0.587 G +
    0.114 B (0..1) and central differences gx = (Y right - Y left) / 2, gy = (Y below -
    Y above) / 2, m = |(gx, gy)|: the structure tensor [[gx^2, gx gy], [gx gy, gy^2]] in
    doubled-angle form, (gx^2 - gy^2, 2 gx gy) = m^2 (cos 2t, sin 2t), t the gradient's
    angle. Eight bits cannot hold squared gradients linearly, so the magnitude is
    compressed: w = min (1, sqrt (2 m)) (a one-level step, m = 1/510, still gives w =
    0.063, 8 levels), and the texel holds R = 128 + 127 w cos 2t, G = 128 + 127 w sin 2t,
    B = 255 w (the compressed trace), A = 255. Averaging texels (the blur) averages
    these as stored, so |mean (R, G)| <= mean (B) with equality where every orientation
    agrees.

    Direction map ("tensor map", getTensorsAngle): the edge tangent f = t + 90 degrees
    as a doubled angle weighted by the coherence c = |mean (w cos 2t, w sin 2t)| /
    mean (w) (0 where mean (w) < 0.002): A = 128 + 127 c cos 2f, R = 128 + 127 c sin 2f,
    G = 255 c, B = 0. A direction vector's two signs would cancel under filtering; the
    doubled angle does not. A flat image gives 128, 128, 0, 0.

    Walk (the three smoothing programs): from the fragment, both ways, HARD_CODED_LENGTH
    steps each; a step reads the map where it stands, halves its angle, flips the
    direction to agree with the previous step's, and moves c x DOC_SCALE pixels (so no
    farther than length x DOC_SCALE pixels each way, and not at all where there is no
    orientation). Step k weighs exp (-k^2 / (2 s^2)), s = length / 2, times the program's
    flowWeight; the centre weighs 1.

    The walk runs in the whole picture's pixels and reads the input and the map through
    pictureSamplingSnippet (GPUShaderSources.h): a tile computes exactly what the whole
    picture computes for the same pixel, wherever the tile lies and however the map's
    size divides.
*/

//==============================================================================
/** The tensor image from the four neighbours (crossNeighbourVertexShaderSource). */
inline constexpr char getTensorsMainText[] =
    "precision highp float; uniform sampler2D inputImageTexture; "
    "varying highp vec2 textureCoordinate0; varying highp vec2 textureCoordinate1; "
    "varying highp vec2 textureCoordinate2; varying highp vec2 textureCoordinate3; "
    "uniform highp float texelWidth; uniform highp float texelHeight; "
    "highp float tensorLuma(highp vec2 tc) { return dot(swizzleIn(texture2D(inputImageTexture, tc)).rgb, vec3(0.299, 0.587, 0.114)); } "
    "void main() { highp float gx = 0.5 * (tensorLuma(textureCoordinate1) - tensorLuma(textureCoordinate0)); "
    "highp float gy = 0.5 * (tensorLuma(textureCoordinate2) - tensorLuma(textureCoordinate3)); "
    "highp float m2 = gx * gx + gy * gy; highp float w = min(1.0, sqrt(2.0 * sqrt(m2))); "
    "highp vec2 d = m2 > 1.0e-12 ? vec2(gx * gx - gy * gy, 2.0 * gx * gy) / m2 : vec2(0.0); "
    "gl_FragColor = swizzleOut(vec4((128.0 + 127.0 * w * d) / 255.0, w, 1.0)); }";

inline constexpr const char* getTensorsFragmentShaderSource = joinedShaderText<swizzleSnippet, getTensorsMainText>;

/** One pass of the tensor blur: the binomial kernel 1, 6, 15, 20, 15, 6, 1 (/ 64) over
    the seven taps of blurTensorsVertexShaderSource ("blurSpread" texels apart), every
    channel as stored. */
inline constexpr char blurTensorsMainText[] =
    "precision highp float; uniform sampler2D inputImageTexture; "
    "varying highp vec2 TextCoordOut0; varying highp vec2 TextCoordOut1; varying highp vec2 TextCoordOut2; varying highp vec2 TextCoordOut3; "
    "varying highp vec2 TextCoordOut4; varying highp vec2 TextCoordOut5; varying highp vec2 TextCoordOut6; "
    "void main() { gl_FragColor = (texture2D(inputImageTexture, TextCoordOut0) + texture2D(inputImageTexture, TextCoordOut6)) * (1.0 / 64.0) "
    "+ (texture2D(inputImageTexture, TextCoordOut1) + texture2D(inputImageTexture, TextCoordOut5)) * (6.0 / 64.0) "
    "+ (texture2D(inputImageTexture, TextCoordOut2) + texture2D(inputImageTexture, TextCoordOut4)) * (15.0 / 64.0) "
    "+ texture2D(inputImageTexture, TextCoordOut3) * (20.0 / 64.0); }";

inline constexpr const char* blurTensorsFragmentShaderSource = joinedShaderText<swizzleSnippet, blurTensorsMainText>;

/** The direction map of a (blurred) tensor image. */
inline constexpr char getTensorsAngleMainText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform highp float texelWidth; uniform highp float texelHeight; "
    "void main() { highp vec4 t = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec2 d = (t.rg * 255.0 - 128.0) / 127.0; highp float len = length(d); "
    "highp float c = t.b >= 0.002 ? clamp(len / t.b, 0.0, 1.0) : 0.0; "
    "highp vec2 f = len > 1.0e-6 ? -d / len : vec2(0.0); "
    "gl_FragColor = swizzleOut(vec4((128.0 + 127.0 * c * f.y) / 255.0, c, 0.0, (128.0 + 127.0 * c * f.x) / 255.0)); }";

inline constexpr const char* getTensorsAngleFragmentShaderSource = joinedShaderText<swizzleSnippet, getTensorsAngleMainText>;

//==============================================================================
/** The declarations of the three smoothing programs (pictureSamplingSnippet before). */
inline constexpr char flowHeadText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform highp sampler2D inputImageTexture; "
    "uniform highp float texelWidth; uniform highp float texelHeight; uniform int filterPass; "
    "const highp vec3 flowLuma = vec3(0.299, 0.587, 0.114); "
    "highp vec4 inputAt(highp vec2 p) { return pictureAt(inputImageTexture, p); } ";

/** flowAt (p): the unit direction (half the map's angle) and the coherence at picture
    position p. flowMean (centre, step): the weighted mean colour along the walk from the
    picture position centre (see above); flowWeight must be declared before. */
inline constexpr char flowWalkText[] =
    "highp vec3 flowAt(highp vec2 p) { highp vec4 t = tensorAt(p); "
    "highp vec2 d = vec2(t.a * 255.0 - 128.0, t.r * 255.0 - 128.0) / 127.0; highp float c = min(length(d), 1.0); "
    "if (c < 1.0e-4) return vec3(1.0, 0.0, 0.0); highp float phi = 0.5 * atan(d.y, d.x); return vec3(cos(phi), sin(phi), c); } "
    "highp vec3 flowMean(highp vec2 centre, highp vec2 stepSize) { highp vec3 f0 = flowAt(centre); "
    "highp float sigma = 0.5 * float(HARD_CODED_LENGTH); highp vec3 sum = inputAt(centre).rgb; highp float total = 1.0; "
    "for (int side = 0; side < 2; ++side) { highp vec2 p = centre; highp vec2 prev = side == 0 ? f0.xy : -f0.xy; "
    "for (int k = 1; k <= HARD_CODED_LENGTH; ++k) { highp vec3 f = flowAt(p); highp vec2 dir = dot(f.xy, prev) < 0.0 ? -f.xy : f.xy; prev = dir; "
    "p += dir * f.z * stepSize; highp float w = exp(-float(k * k) / (2.0 * sigma * sigma)) * flowWeight(centre, p); "
    "sum += w * inputAt(p).rgb; total += w; } } "
    "return sum / total; } ";

inline constexpr char flowPlainWeightText[] = "highp float flowWeight(highp vec2 centre, highp vec2 p) { return 1.0; } ";

/** Every channel averaged along the walk; the centre's alpha kept. */
inline constexpr char anisotropicSmoothMainText[] =
    "void main() { highp vec4 centre = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "gl_FragColor = swizzleOut(vec4(flowMean(pictureCentre(), vec2(DOC_SCALE)), centre.a)); }";

inline constexpr const char* anisotropicSmoothFragmentShaderSource =
    joinedShaderText<swizzleSnippet, colorSpaceSnippet, pictureSamplingSnippet, flowHeadText, flowPlainWeightText, flowWalkText, anisotropicSmoothMainText>;

/** The luminance averaged along the walk, the centre's colour moved by the change (its
    chroma kept, clamped to 0..1); the centre's alpha kept. */
inline constexpr char edgeFlowMainText[] =
    "void main() { highp vec4 centre = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec3 m = flowMean(pictureCentre(), vec2(DOC_SCALE)); "
    "gl_FragColor = swizzleOut(vec4(clamp(centre.rgb + dot(m - centre.rgb, flowLuma), 0.0, 1.0), centre.a)); }";

inline constexpr const char* edgeFlowFragmentShaderSource =
    joinedShaderText<swizzleSnippet, colorSpaceSnippet, pictureSamplingSnippet, flowHeadText, flowPlainWeightText, flowWalkText, edgeFlowMainText>;

/** As edge flow, with steps of the map's texels (DOC_SCALE x picture size / map size
    pixels) and each step weighted by exp (-(e (p) - e (centre))^2 / (2 SIGMA^2)), e the
    edge map's grey (the edge map has the input's size): the walk gives way where it
    would cross an edge of the map. */
inline constexpr char edgeFlowEdgeAwareWeightText[] =
    "uniform highp sampler2D edgeMap; uniform highp float SIGMA; "
    "highp float flowWeight(highp vec2 centre, highp vec2 p) { "
    "highp float e = pictureAt(edgeMap, p).r - pictureAt(edgeMap, centre).r; "
    "return exp(-(e * e) / (2.0 * SIGMA * SIGMA)); } ";

inline constexpr char edgeFlowEdgeAwareMainText[] =
    "void main() { highp vec4 centre = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec3 m = flowMean(pictureCentre(), DOC_SCALE * pictureSize / tensorMapSize); "
    "gl_FragColor = swizzleOut(vec4(clamp(centre.rgb + dot(m - centre.rgb, flowLuma), 0.0, 1.0), centre.a)); }";

inline constexpr const char* edgeFlowEdgeAwareFragmentShaderSource =
    joinedShaderText<swizzleSnippet, colorSpaceSnippet, pictureSamplingSnippet, flowHeadText, edgeFlowEdgeAwareWeightText, flowWalkText, edgeFlowEdgeAwareMainText>;
