#pragma once

#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The bump-lighting programs (run with defaultVertexShaderSource through a texture-
    sampling filter). The height h (red of "bumpMapTexture", 0..1) is read at the pixel
    and one map texel left, right, up and down; the normal is
    normalise (h(left) - h(right), h(up) - h(down), 0.02 "normalizedHeight"), so a deeper
    light (smaller normalizedHeight) gives stronger relief. relative = dot (normal,
    "lightNormal") - lightNormal.z is 0 on flat ground; the colour gains relative x
    "lightAdjuster" x "lightColor" where lit (relative > 0), relative x "shadowAdjuster"
    x lightColor in shade, clamped; alpha kept.

    bumpLighting reads a map covering the tile (the image's own heights) at the tile's
    coordinate. bumpLightingOffset reads a map of another size repeated over the image:
    the image pixel ("bumpMapOffset", the tile's corner, plus the tile pixel) times
    "bumpMapTextureScale" over "bumpMapTextureResolution", wrapped. Its texture may be the
    part of the map a tile reads: a place c on the whole map is read at
    c x "bumpMapCropScale" - "bumpMapCropShift" ((1, 1) and (0, 0) for the whole map).
*/

#define VT_BUMP_LIGHTING_FUNCTIONS(MAP_PLACE) \
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; " \
    "uniform sampler2D bumpMapTexture; uniform vec2 bumpMapTextureResolution; uniform float bumpMapTextureScale; " \
    "uniform float normalizedHeight; uniform vec3 lightNormal; uniform vec4 lightColor; uniform vec2 bumpMapOffset; " \
    "uniform float lightAdjuster; uniform float shadowAdjuster; uniform float texelWidth; uniform float texelHeight; " \
    "uniform vec2 bumpMapCropScale; uniform vec2 bumpMapCropShift; " \
    "float heightAt(vec2 c) { return swizzleIn(texture2D(bumpMapTexture, " MAP_PLACE ")).r; } " \
    "vec4 lit(vec2 c) { vec2 s = 1.0 / bumpMapTextureResolution; " \
    "float dx = heightAt(c - vec2(s.x, 0.0)) - heightAt(c + vec2(s.x, 0.0)); " \
    "float dy = heightAt(c - vec2(0.0, s.y)) - heightAt(c + vec2(0.0, s.y)); " \
    "vec3 n = normalize(vec3(dx, dy, normalizedHeight * 0.02)); float relative = dot(n, lightNormal) - lightNormal.z; " \
    "float k = relative > 0.0 ? lightAdjuster : shadowAdjuster; " \
    "vec4 colour = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); " \
    "return swizzleOut(vec4(clamp(colour.rgb + relative * k * lightColor.rgb, 0.0, 1.0), colour.a)); } "

/** The map covers the tile: read at the tile's own coordinate. */
inline constexpr char bumpLightingMainShaderText[] =
    VT_BUMP_LIGHTING_FUNCTIONS ("c") "void main() { gl_FragColor = lit(textureCoordinate); }";

/** The map repeats over the image from the tile's corner. */
inline constexpr char bumpLightingOffsetMainShaderText[] =
    VT_BUMP_LIGHTING_FUNCTIONS ("c * bumpMapCropScale - bumpMapCropShift")
    "void main() { vec2 pixel = bumpMapOffset + textureCoordinate / vec2(texelWidth, texelHeight); "
    "gl_FragColor = lit(fract(pixel * bumpMapTextureScale / bumpMapTextureResolution)); }";

#undef VT_BUMP_LIGHTING_FUNCTIONS

inline constexpr const char* bumpLightingFragmentShaderSource = joinedShaderText<swizzleSnippet, bumpLightingMainShaderText>;
inline constexpr const char* bumpLightingOffsetFragmentShaderSource = joinedShaderText<swizzleSnippet, bumpLightingOffsetMainShaderText>;
