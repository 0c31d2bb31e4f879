#pragma once

#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The multi-pass sampling programs of the edge-guided, tensor-guided and plain multi-pass
    operations (run through a GPUImageMultiPassTextureSamplingFilter), kept as the shared
    texts are (see GPUShaderSources.h). Pass d (uniform "filterPass") reads pass d - 1's
    result; every program keeps the centre's alpha or moves whole pixels.

    Random choices come from an integer hash that single-precision floats carry exactly:
    permute (v) = (34 a + 1) a mod 289 with a = v mod 289, every product below 2^17 and
    every floor guarded by half a unit, so a CPU model reproduces it bit for bit. A pixel's
    hash pair is
        hx = permute (permute (permute (x' + s) + y') + d),
        hy = permute (permute (permute (y' + s + 97) + x') + d),
    x' = x mod 289, y' = y mod 289 of the pixel's place in the whole image (gl_FragCoord
    plus "tileOrigin", the tile's top left, so tiles continue one picture), s = floor
    ("seed") mod 289. A hash h picks among n choices as floor (h n / 289); an offset of
    radius R is (floor (hx (2R + 1) / 289) - R, floor (hy (2R + 1) / 289) - R).

    Guides are bound on unit 3: an edge map as grey (its byte e = round (255 x grey)),
    or a direction map in the doubled-angle encoding of computeTensorAngleMapGpu (stored A,
    R = 128 + 127 c (cos 2f, sin 2f), G = 255 c): decoded to the unit direction at half
    the angle and the coherence c, never read as a vector.
*/

#define VT_GUIDED_HASH \
    "float vtMod289(float v) { return v - 289.0 * floor((v + 0.5) * (1.0 / 289.0)); } " \
    "float vtPermute(float v) { float a = vtMod289(v); return vtMod289(a * vtMod289(34.0 * a + 1.0)); } " \
    "vec2 vtPixel() { return floor(gl_FragCoord.xy) + tileOrigin; } " \
    "vec2 vtHash2(float pass) { vec2 p = vtPixel(); float s = vtMod289(floor(seed)); vec2 m = vec2(vtMod289(p.x), vtMod289(p.y)); " \
    "return vec2(vtPermute(vtPermute(vtPermute(m.x + s) + m.y) + pass), vtPermute(vtPermute(vtPermute(m.y + s + 97.0) + m.x) + pass)); } " \
    "float vtPick(float h, float n) { return floor((h * n + 0.5) * (1.0 / 289.0)); } " \
    "vec2 vtOffset(float pass, float radius) { vec2 h = vtHash2(pass); float n = radius + radius + 1.0; " \
    "return vec2(vtPick(h.x, n), vtPick(h.y, n)) - radius; } "

#define VT_GUIDED_HEAD \
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; " \
    "uniform highp float texelWidth; uniform highp float texelHeight; uniform int filterPass; uniform vec2 tileOrigin; uniform float seed; " \
    "vec2 vtAt(vec2 pixel) { return (pixel + 0.5) * vec2(texelWidth, texelHeight); } "

#define VT_EDGE_HEAD \
    VT_GUIDED_HEAD "uniform sampler2D edgeMap; " \
    "float vtEdgeByte(vec2 pixel) { return floor(swizzleIn(texture2D(edgeMap, vtAt(pixel))).r * 255.0 + 0.5); } "

/** Each pass moves every pixel to a random neighbour within floor ("jitterRadius") pixels
    (each axis): it takes the neighbour's pixel when their edge bytes differ by at most
    "edgeDifference" x 255, else keeps its own. Colours jitter inside the regions the edge
    map outlines, never across an edge. */
inline constexpr char edgeJitterMainText[] =
    VT_EDGE_HEAD "uniform float jitterRadius; uniform float edgeDifference; " VT_GUIDED_HASH
    "void main() { vec2 pixel = floor(gl_FragCoord.xy); vec2 there = pixel + vtOffset(float(filterPass), floor(jitterRadius)); "
    "bool take = abs(vtEdgeByte(there) - vtEdgeByte(pixel)) <= edgeDifference * 255.0; "
    "gl_FragColor = texture2D(inputImageTexture, vtAt(take ? there : pixel)); }";

inline constexpr const char* edgeJitterFragmentShaderSource = joinedShaderText<swizzleSnippet, edgeJitterMainText>;

/** Each pass moves every pixel to a random neighbour within floor ("diffuseRadius")
    pixels, the move shortened by the pixel's own edge byte e: offset x (255 - e) / 255,
    truncated towards zero. Flat areas diffuse fully; edges stay put. */
inline constexpr char edgeDiffuseMainText[] =
    VT_EDGE_HEAD "uniform float diffuseRadius; " VT_GUIDED_HASH
    "void main() { vec2 pixel = floor(gl_FragCoord.xy); vec2 m = vtOffset(float(filterPass), floor(diffuseRadius)) * (255.0 - vtEdgeByte(pixel)); "
    "vec2 moved = sign(m) * floor((abs(m) + 0.5) * (1.0 / 255.0)); "
    "gl_FragColor = texture2D(inputImageTexture, vtAt(pixel + moved)); }";

inline constexpr const char* edgeDiffuseFragmentShaderSource = joinedShaderText<swizzleSnippet, edgeDiffuseMainText>;

/** Each pass streaks every pixel along the direction map ("tensors", a crop of
    "tensorWidth" x "tensorHeight" texels whose top left lies at "tensorOrigin" in the whole
    map; "tensorScale" = map size / image size, so a pixel reads the map where its centre
    lies in the picture, whatever the crop): a straight line through the pixel along the decoded
    direction, steps of c x "Scale" pixels, r steps each way with r = 1 + floor (h r' / 289)
    of 1 .. HARD_CODED_LENGTH (hx of the pass, so streaks vary in length from pixel to
    pixel). Step k weighs exp (-k^2 / (2 (SIGMA x HARD_CODED_LENGTH)^2)) (0 for a SIGMA of
    0 or below), the centre 1; colour is the weighted mean, alpha the centre's. Where the map
    has no orientation (c below 1e-4) the pixel stays. */
inline constexpr char tensorStreakMainText[] =
    VT_GUIDED_HEAD "uniform sampler2D tensors; uniform float SIGMA; uniform float tensorWidth; uniform float tensorHeight; uniform float Scale; "
    "uniform vec2 tensorOrigin; uniform vec2 tensorScale; " VT_GUIDED_HASH
    "void main() { vec4 centre = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "vec4 t = swizzleIn(texture2D(tensors, ((vtPixel() + 0.5) * tensorScale - tensorOrigin) / vec2(tensorWidth, tensorHeight))); "
    "vec2 d = vec2(t.a * 255.0 - 128.0, t.r * 255.0 - 128.0) / 127.0; float c = min(length(d), 1.0); "
    "if (c < 1.0e-4) { gl_FragColor = swizzleOut(centre); return; } "
    "float phi = 0.5 * atan(d.y, d.x); vec2 stepSize = vec2(cos(phi), sin(phi)) * c * Scale * vec2(texelWidth, texelHeight); "
    "float reach = 1.0 + vtPick(vtHash2(float(filterPass)).x, float(HARD_CODED_LENGTH)); "
    "float spread = SIGMA * float(HARD_CODED_LENGTH); vec3 sum = centre.rgb; float total = 1.0; "
    "for (int k = 1; k <= HARD_CODED_LENGTH; ++k) { float fk = float(k); if (fk > reach || spread <= 0.0) break; "
    "float w = exp(-(fk * fk) / (2.0 * spread * spread)); "
    "sum += w * (swizzleIn(texture2D(inputImageTexture, textureCoordinate + fk * stepSize)).rgb "
    "+ swizzleIn(texture2D(inputImageTexture, textureCoordinate - fk * stepSize)).rgb); total += w + w; } "
    "gl_FragColor = swizzleOut(vec4(sum / total, centre.a)); }";

inline constexpr const char* tensorStreakFragmentShaderSource = joinedShaderText<swizzleSnippet, tensorStreakMainText>;

//==============================================================================
/** Each pass moves every pixel to a random neighbour within floor ("diffuse") pixels
    (texelSizeVertexShaderSource). */
inline constexpr char diffuseMainText[] =
    VT_GUIDED_HEAD "uniform float diffuse; " VT_GUIDED_HASH
    "void main() { vec2 pixel = floor(gl_FragCoord.xy); "
    "gl_FragColor = texture2D(inputImageTexture, vtAt(pixel + vtOffset(float(filterPass), floor(diffuse)))); }";

inline constexpr const char* diffuseFragmentShaderSource = joinedShaderText<swizzleSnippet, diffuseMainText>;

/** Each pass takes the median of the 3 x 3 neighbourhood per colour channel (the nine
    coordinates of neighbourhoodVertexShaderSource; a median-of-nine exchange network);
    alpha is the centre's. */
inline constexpr char neighbourhoodMultiPassMainText[] =
    "precision highp float; uniform sampler2D inputImageTexture; "
    "varying vec2 textureCoordinate; varying vec2 leftTextureCoordinate; varying vec2 rightTextureCoordinate; "
    "varying vec2 topTextureCoordinate; varying vec2 bottomTextureCoordinate; "
    "varying vec2 topLeftTextureCoordinate; varying vec2 topRightTextureCoordinate; "
    "varying vec2 bottomLeftTextureCoordinate; varying vec2 bottomRightTextureCoordinate; "
    "void vtSort(inout vec4 a, inout vec4 b) { vec4 low = min(a, b); b = max(a, b); a = low; } "
    "void main() { vec4 v0 = texture2D(inputImageTexture, topLeftTextureCoordinate); vec4 v1 = texture2D(inputImageTexture, topTextureCoordinate); "
    "vec4 v2 = texture2D(inputImageTexture, topRightTextureCoordinate); vec4 v3 = texture2D(inputImageTexture, leftTextureCoordinate); "
    "vec4 v4 = texture2D(inputImageTexture, textureCoordinate); vec4 v5 = texture2D(inputImageTexture, rightTextureCoordinate); "
    "vec4 v6 = texture2D(inputImageTexture, bottomLeftTextureCoordinate); vec4 v7 = texture2D(inputImageTexture, bottomTextureCoordinate); "
    "vec4 v8 = texture2D(inputImageTexture, bottomRightTextureCoordinate); vec4 centre = swizzleIn(v4); "
    "vtSort(v1, v2); vtSort(v4, v5); vtSort(v7, v8); vtSort(v0, v1); vtSort(v3, v4); vtSort(v6, v7); "
    "vtSort(v1, v2); vtSort(v4, v5); vtSort(v7, v8); vtSort(v0, v3); vtSort(v5, v8); vtSort(v4, v7); "
    "vtSort(v3, v6); vtSort(v1, v4); vtSort(v2, v5); vtSort(v4, v7); vtSort(v2, v4); vtSort(v4, v6); vtSort(v2, v4); "
    "gl_FragColor = swizzleOut(vec4(swizzleIn(v4).rgb, centre.a)); }";

inline constexpr const char* neighbourhoodMultiPassFragmentShaderSource = joinedShaderText<swizzleSnippet, neighbourhoodMultiPassMainText>;

/** Pass d mixes every pixel with its four neighbours d + 1 pixels away: 0.5 x centre +
    0.125 x each neighbour (colour; alpha the centre's), a blur that widens pass by pass. */
inline constexpr char plainMultiPassMainText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform highp float texelWidth; uniform highp float texelHeight; uniform int filterPass; "
    "void main() { float r = float(filterPass) + 1.0; vec2 dx = vec2(texelWidth * r, 0.0); vec2 dy = vec2(0.0, texelHeight * r); "
    "vec4 centre = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "vec3 around = swizzleIn(texture2D(inputImageTexture, textureCoordinate - dx)).rgb + swizzleIn(texture2D(inputImageTexture, textureCoordinate + dx)).rgb "
    "+ swizzleIn(texture2D(inputImageTexture, textureCoordinate - dy)).rgb + swizzleIn(texture2D(inputImageTexture, textureCoordinate + dy)).rgb; "
    "gl_FragColor = swizzleOut(vec4(centre.rgb * 0.5 + around * 0.125, centre.a)); }";

inline constexpr const char* plainMultiPassFragmentShaderSource = joinedShaderText<swizzleSnippet, plainMultiPassMainText>;

#undef VT_EDGE_HEAD
#undef VT_GUIDED_HEAD
#undef VT_GUIDED_HASH
