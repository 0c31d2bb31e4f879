#pragma once

#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The fractal-noise programs (run with defaultVertexShaderSource through a texture-
    sampling filter), kept as the shared texts are (see GPUShaderSources.h).

    Seven octaves of two-dimensional gradient noise. The lattice hash and gradient of a
    cell (X, Y) come from "permTexture" (unit 4, 256 x 256, nearest): the texel at column Y,
    row X holds the hash in alpha and the gradient's x, y, z as 64 g + 64 in red, green and
    blue; the noise reads x and y. A pixel's place in the whole image is gl_FragCoord plus
    "tileOrigin" (the tile's top left), so tiles continue one picture. One noise cell of the
    first octave spans "scale" x max ("imageWidth", "imageHeight") / 16 pixels; octave k
    runs at 2^(k - 1) times that frequency, weighted by "weight<k>" (the weights sum to 1).
    The seed shifts the lattice (modulo its 256-cell period). The value v = 0.5 + 0.5 n.
*/

#define VT_FRACTAL_NOISE_FUNCTIONS \
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; " \
    "uniform sampler2D permTexture; uniform float seed; uniform float scale; uniform float imageWidth; uniform float imageHeight; " \
    "uniform vec2 tileOrigin; uniform float weight1; uniform float weight2; uniform float weight3; uniform float weight4; " \
    "uniform float weight5; uniform float weight6; uniform float weight7; " \
    "float cornerNoise(vec2 cell, vec2 f) { vec4 t = texture2D(permTexture, (vec2(cell.y, cell.x) + 0.5) / 256.0); " \
    "vec2 g = floor(t.rg * 255.0 + 0.5) / 64.0 - 1.0; return g.x * f.x + g.y * f.y; } " \
    "float gradientNoise(vec2 p) { vec2 c = floor(p); vec2 f = p - c; c = mod(c, 256.0); vec2 d = mod(c + 1.0, 256.0); " \
    "vec2 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0); " \
    "float n00 = cornerNoise(c, f); float n10 = cornerNoise(vec2(d.x, c.y), vec2(f.x - 1.0, f.y)); " \
    "float n01 = cornerNoise(vec2(c.x, d.y), vec2(f.x, f.y - 1.0)); float n11 = cornerNoise(d, f - 1.0); " \
    "float a = n00 + (n10 - n00) * u.x; float b = n01 + (n11 - n01) * u.x; return a + (b - a) * u.y; } " \
    "float fractalValue() { vec2 pixel = gl_FragCoord.xy + tileOrigin; " \
    "float cell = scale * max(imageWidth, imageHeight) / 16.0; vec2 q = pixel / cell; " \
    "vec2 shift = mod(seed * vec2(37.0, 17.0), 256.0); " \
    "float n = weight1 * gradientNoise(q + shift); n += weight2 * gradientNoise(q * 2.0 + shift); " \
    "n += weight3 * gradientNoise(q * 4.0 + shift); n += weight4 * gradientNoise(q * 8.0 + shift); " \
    "n += weight5 * gradientNoise(q * 16.0 + shift); n += weight6 * gradientNoise(q * 32.0 + shift); " \
    "n += weight7 * gradientNoise(q * 64.0 + shift); return clamp(0.5 + 0.5 * n, 0.0, 1.0); } "

/** The noise value, opaque grey. */
inline constexpr char fractalNoiseMainShaderText[] =
    VT_FRACTAL_NOISE_FUNCTIONS
    "void main() { float v = fractalValue(); gl_FragColor = swizzleOut(vec4(v, v, v, 1.0)); }";

/** The input's colour plus (v - 0.5) x "strength", clamped; alpha kept. */
inline constexpr char noiseBlendAMainShaderText[] =
    VT_FRACTAL_NOISE_FUNCTIONS "uniform float strength; "
    "void main() { vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); float v = fractalValue(); "
    "gl_FragColor = swizzleOut(vec4(clamp(c.rgb + (v - 0.5) * strength, 0.0, 1.0), c.a)); }";

/** The input's colour times 1 + (2 v - 1) x "strength", clamped; alpha kept. */
inline constexpr char noiseBlendBMainShaderText[] =
    VT_FRACTAL_NOISE_FUNCTIONS "uniform float strength; "
    "void main() { vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); float v = fractalValue(); "
    "gl_FragColor = swizzleOut(vec4(clamp(c.rgb * (1.0 + (v + v - 1.0) * strength), 0.0, 1.0), c.a)); }";

#undef VT_FRACTAL_NOISE_FUNCTIONS

inline constexpr const char* fractalNoiseFragmentShaderSource = joinedShaderText<swizzleSnippet, fractalNoiseMainShaderText>;
inline constexpr const char* noiseBlendAFragmentShaderSource = joinedShaderText<swizzleSnippet, noiseBlendAMainShaderText>;
inline constexpr const char* noiseBlendBFragmentShaderSource = joinedShaderText<swizzleSnippet, noiseBlendBMainShaderText>;

//==============================================================================
/*
    The noise-map programs (run with defaultVertexShaderSource through a texture-sampling
    filter after a Gaussian blur of a grey mask). The noise texture ("noiseMapSource",
    unit 4) covers the same pixels as the tile, so it is read at the tile's own texture
    coordinate: crops and tiles agree. The noise byte n is turned by the seed into
    t = |2 fract (n + 0.618034 "seed") - 1|, a triangle wave: continuous in both. With the blurred mask m:
    - noiseMap (noise in red) and noiseMapSecond (noise in green) move the mask's soft
      edge: v = m + (t - 0.5) x 2 "scale" x (1 - |2 m - 1|), so solid areas stay;
    - noiseMapAlternate thresholds the mask by the noise: v = (m - t) x 8 "scale" + 0.5.
    v is clamped to 0..1 and written opaque grey. "noiseMapSize" is taken (the map's or
    the tile's size) and not needed by these reads.
*/

#define VT_NOISE_MAP_DECLARATIONS \
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; " \
    "uniform sampler2D noiseMapSource; uniform float seed; uniform float scale; uniform vec2 noiseMapSize; " \
    "float seededNoise(float n) { return abs(2.0 * fract(n + 0.618034 * seed) - 1.0); } " \
    "void main() { float m = swizzleIn(texture2D(inputImageTexture, textureCoordinate)).r; " \
    "vec4 noise = swizzleIn(texture2D(noiseMapSource, textureCoordinate)); "

#define VT_NOISE_MAP_WRITE "gl_FragColor = swizzleOut(vec4(v, v, v, 1.0)); }"

/** Moves the soft edge by the red noise. */
inline constexpr char noiseMapMainShaderText[] =
    VT_NOISE_MAP_DECLARATIONS
    "float v = clamp(m + (seededNoise(noise.r) - 0.5) * 2.0 * scale * (1.0 - abs(2.0 * m - 1.0)), 0.0, 1.0); " VT_NOISE_MAP_WRITE;

/** Moves the soft edge by the green noise (the second map of a pair). */
inline constexpr char noiseMapSecondMainShaderText[] =
    VT_NOISE_MAP_DECLARATIONS
    "float v = clamp(m + (seededNoise(noise.g) - 0.5) * 2.0 * scale * (1.0 - abs(2.0 * m - 1.0)), 0.0, 1.0); " VT_NOISE_MAP_WRITE;

/** Thresholds the mask by the red noise with a short ramp. */
inline constexpr char noiseMapAlternateMainShaderText[] =
    VT_NOISE_MAP_DECLARATIONS
    "float v = clamp((m - seededNoise(noise.r)) * 8.0 * scale + 0.5, 0.0, 1.0); " VT_NOISE_MAP_WRITE;

#undef VT_NOISE_MAP_DECLARATIONS
#undef VT_NOISE_MAP_WRITE

inline constexpr const char* noiseMapFragmentShaderSource = joinedShaderText<swizzleSnippet, noiseMapMainShaderText>;
inline constexpr const char* noiseMapSecondFragmentShaderSource = joinedShaderText<swizzleSnippet, noiseMapSecondMainShaderText>;
inline constexpr const char* noiseMapAlternateFragmentShaderSource = joinedShaderText<swizzleSnippet, noiseMapAlternateMainShaderText>;
