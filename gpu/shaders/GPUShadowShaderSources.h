#pragma once

#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The shadow programs: each marches from its pixel through the depth image
    ("depthImageTexture", GL_NEAREST; depth level / 255 in r, the second map's level in g
    for the dual-depth program) towards the light and writes grey coverage: (c, c, c, 1)
    with c = 1 where the pixel lies in shadow and 0 elsewhere. The input image is
    declared and not read; the render that uses the coverage shades its own picture.

    Uniforms: "texelWidth", "texelHeight" (one framebuffer texel; the depth image has the
    framebuffer's size), "minDepth", "maxDepth" (the floor and the top of the depth range,
    0 and 1), "depthScaler" (the rise of the ray per step, in depth units),
    "shadowDisplaceX", "shadowDisplaceY" (the shadow offset in pixels, see below).
    "HARD_CODED_LENGTH" stands for an integer the filter puts in before compiling: it
    extends the loop bound (every loop has a compile-time bound and ends early).

    Paper shadow (one map): the ray starts at the pixel's own depth and rises
    "depthScaler" per step while moving "depthScaler" x the displacement, so the
    displacement is the shadow length of the full depth range; the pixel is in shadow
    when a sample along the ray lies above the ray by more than half a level. At most
    100 + HARD_CODED_LENGTH steps ("depthScaler" 0.01 needs 100 to climb the range).

    Drop shadow (one map): as the paper shadow with the ray starting on the floor
    ("minDepth") wherever the pixel lies, so the relief drops its whole shadow on a flat
    ground, under itself too.

    Paper shadow from two depth maps: the march of the CPU renderer in depth levels. The
    ray moves the displacement per step (scaled up to one pixel when shorter, the rise
    scaled with it) and rises "depthScaler"; it touches relief within
    ("depthClosenessCheck" / 2) steps of a sampled level of either map, and ignores
    heights within "closenessAccuracy" x that of the pixel's own two levels. It stops at
    the first touch that is not its own, at the top ("maxDepth") or outside the image;
    the pixel is in shadow when it stopped touching relief that is neither the floor nor
    its own. At most HARD_CODED_LENGTH + 1 steps (255 with one level per step).
*/

#define VT_SHADOW_DECLARATIONS \
    "precision highp float; precision highp int; varying highp vec2 textureCoordinate; " \
    "uniform sampler2D inputImageTexture; uniform highp sampler2D depthImageTexture; " \
    "uniform highp float texelWidth; uniform highp float texelHeight; uniform highp float strength; " \
    "uniform highp float minDepth; uniform highp float maxDepth; uniform highp float depthScaler; " \
    "uniform highp float shadowDisplaceX; uniform highp float shadowDisplaceY; "

/** The single-map march; startDepth is the ray's first height. */
#define VT_SINGLE_SHADOW_MAIN(startDepth) \
    "highp float depthAt(highp vec2 tc) { return swizzleIn(texture2D(depthImageTexture, tc)).r; } " \
    "void main() { highp vec2 texel = vec2(texelWidth, texelHeight); " \
    "highp float own = depthAt(textureCoordinate); highp float start = " startDepth "; " \
    "highp vec2 stepOffset = vec2(shadowDisplaceX, shadowDisplaceY) * depthScaler * texel; " \
    "highp float covered = 0.0; " \
    "if (depthScaler > 0.0 && (shadowDisplaceX != 0.0 || shadowDisplaceY != 0.0)) { " \
    "for (int i = 1; i <= 100 + HARD_CODED_LENGTH; ++i) { highp float h = start + float(i) * depthScaler; " \
    "if (h >= maxDepth) { break; } highp vec2 tc = textureCoordinate + float(i) * stepOffset; " \
    "if (tc.x < 0.0 || tc.y < 0.0 || tc.x > 1.0 || tc.y > 1.0) { break; } " \
    "if (depthAt(tc) > h + 0.5 / 255.0) { covered = 1.0; break; } } } " \
    "gl_FragColor = swizzleOut(vec4(covered, covered, covered, 1.0)); }"

inline constexpr char renderShadowPaperMainShaderText[] =
    VT_SHADOW_DECLARATIONS VT_SINGLE_SHADOW_MAIN ("own");

inline constexpr char dropShadowMainShaderText[] =
    VT_SHADOW_DECLARATIONS VT_SINGLE_SHADOW_MAIN ("minDepth");

inline constexpr char renderShadowPaperDualDepthMainShaderText[] =
    VT_SHADOW_DECLARATIONS
    "uniform highp float depthClosenessCheck; uniform highp float closenessAccuracy; "
    "highp vec2 imageSize; "
    "highp vec2 levelsAt(highp vec2 pixel) { return floor(swizzleIn(texture2D(depthImageTexture, (pixel + 0.5) / imageSize)).rg * 255.0 + 0.5); } "
    "bool inside(highp vec2 p) { return p.x >= 0.0 && p.y >= 0.0 && p.x < imageSize.x && p.y < imageSize.y; } "
    "void main() { imageSize = floor(1.0 / vec2(texelWidth, texelHeight) + 0.5); "
    "highp vec2 position = floor(textureCoordinate * imageSize); highp vec2 own = levelsAt(position); "
    "highp vec2 displace = vec2(shadowDisplaceX, shadowDisplaceY); highp float len = length(displace); "
    "highp float rise = depthScaler * 255.0; highp float covered = 0.0; "
    "if (len > 0.0 && rise > 0.0) { "
    "if (len < 1.0) { displace /= len; rise /= len; } "
    "highp float near = 0.5 * depthClosenessCheck / depthScaler * rise; highp float ownBand = closenessAccuracy * near; "
    "highp float top = maxDepth * 255.0; highp float floorLevel = minDepth * 255.0; "
    "highp vec2 sampled = vec2(-65535.0); highp float h = own.x; bool touches = false; "
    "for (int i = 0; i <= HARD_CODED_LENGTH; ++i) { h = own.x + float(i) * rise; "
    "touches = abs(h - sampled.x) <= near || abs(h - sampled.y) <= near; "
    "bool isOwn = abs(h - own.x) <= ownBand || abs(h - own.y) <= ownBand; "
    "if (touches && ! isOwn) { break; } "
    "if (! (h < top) || ! inside(position)) { break; } "
    "position += displace; if (inside(position)) { sampled = levelsAt(floor(position)); } } "
    "bool ownEnd = abs(h - own.x) <= ownBand || abs(h - own.y) <= ownBand; "
    "if (touches && ! (abs(h - floorLevel) <= near) && ! ownEnd) { covered = 1.0; } } "
    "gl_FragColor = swizzleOut(vec4(covered, covered, covered, 1.0)); }";

#undef VT_SINGLE_SHADOW_MAIN
#undef VT_SHADOW_DECLARATIONS

inline constexpr const char* renderShadowPaperFragmentShaderSource = joinedShaderText<swizzleSnippet, renderShadowPaperMainShaderText>;
inline constexpr const char* dropShadowFragmentShaderSource = joinedShaderText<swizzleSnippet, dropShadowMainShaderText>;
inline constexpr const char* renderShadowPaperDualDepthFragmentShaderSource = joinedShaderText<swizzleSnippet, renderShadowPaperDualDepthMainShaderText>;
