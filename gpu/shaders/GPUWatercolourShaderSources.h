#pragma once

#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The watercolour programs, run with defaultVertexShaderSource, kept as the shared texts
    are (see GPUShaderSources.h). Bytes are the stored A, R, G, B; after swizzleIn a sample
    is (R, G, B, A).

    Colour infuse. An index image carries a colour's 1-based index in A. The mask program
    turns the pixels of one index ("colorID" = index / 255, matched within 0.0025, less than
    one byte step) into white. The accumulators keep, per pixel, a perceived brightness in
    R, a colour index in G and a second brightness in B, and read the accumulation texture
    at (x "adjustedFBOWidth", y "adjustedFBOHeight") of the texture coordinate; a mark
    counts above 0.5 (0.5 itself does not), and every write is opaque.

    The two edge programs move the soft (blurred) edge of a mask m by a noise tile on unit 4
    ("noiseMapSource", covering the same pixels as the input): R a coarse map, G a fine
    one, B a second coarse one. A noise byte n becomes t = |2 fract (n + 0.618034 "seed") -
    1|, a triangle wave continuous in both; an edge moves by (t - 0.5) x 2 "scale" x
    (1 - |2 m - 1|), so solid areas (m 0 or 1) stay. The first mixes the coarse and fine
    noise (3 : 1) into one grey result; the second writes the edge moved by R's noise in
    R and G and by B's noise in B, the two shapes the split accumulation reads.
*/

inline constexpr char accumulateMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform sampler2D accumulateTexture; uniform float texelWidth; uniform float texelHeight; "
    "uniform float adjustedFBOWidth; uniform float adjustedFBOHeight; uniform float perceivedColor; uniform float colorID; "
    "void main() { vec4 mark = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "vec4 acc = swizzleIn(texture2D(accumulateTexture, vec2(textureCoordinate.x * adjustedFBOWidth, textureCoordinate.y * adjustedFBOHeight))); "
    "if (mark.r > 0.5) { acc.r = perceivedColor; acc.g = colorID; acc.b = perceivedColor; } "
    "gl_FragColor = swizzleOut(vec4(acc.rgb, 1.0)); }";

inline constexpr char accumulateBlueMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform sampler2D accumulateTexture; uniform float texelWidth; uniform float texelHeight; "
    "uniform float adjustedFBOWidth; uniform float adjustedFBOHeight; uniform float perceivedColor; uniform float colorID; "
    "void main() { vec4 mark = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "vec4 acc = swizzleIn(texture2D(accumulateTexture, vec2(textureCoordinate.x * adjustedFBOWidth, textureCoordinate.y * adjustedFBOHeight))); "
    "if (mark.r > 0.5) { acc.b = perceivedColor; } "
    "gl_FragColor = swizzleOut(vec4(acc.rgb, 1.0)); }";

inline constexpr char accumulateSplitMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform sampler2D accumulateTexture; uniform float texelWidth; uniform float texelHeight; "
    "uniform float adjustedFBOWidth; uniform float adjustedFBOHeight; uniform float perceivedColor; uniform float colorID; "
    "void main() { vec4 mark = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "vec4 acc = swizzleIn(texture2D(accumulateTexture, vec2(textureCoordinate.x * adjustedFBOWidth, textureCoordinate.y * adjustedFBOHeight))); "
    "if (mark.r > 0.5) { acc.r = perceivedColor; acc.g = colorID; } "
    "if (mark.b > 0.5) { acc.b = perceivedColor; } "
    "gl_FragColor = swizzleOut(vec4(acc.rgb, 1.0)); }";

inline constexpr char colorIdMaskMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform float texelWidth; uniform float texelHeight; uniform float colorID; "
    "void main() { float id = swizzleIn(texture2D(inputImageTexture, textureCoordinate)).a; "
    "float d = abs(id - colorID) < 0.0025 ? 1.0 : 0.0; gl_FragColor = swizzleOut(vec4(d, d, d, 1.0)); }";

#define VT_ROUGHEN_EDGE_DECLARATIONS \
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; " \
    "uniform sampler2D noiseMapSource; uniform float seed; uniform float scale; uniform vec2 noiseMapSize; " \
    "float seededNoise(float n) { return abs(2.0 * fract(n + 0.618034 * seed) - 1.0); } " \
    "float movedEdge(float m, float t) { return clamp(m + (t - 0.5) * 2.0 * scale * (1.0 - abs(2.0 * m - 1.0)), 0.0, 1.0); } "

inline constexpr char roughenEdgeMainShaderText[] =
    VT_ROUGHEN_EDGE_DECLARATIONS
    "void main() { float m = swizzleIn(texture2D(inputImageTexture, textureCoordinate)).r; "
    "vec4 n = swizzleIn(texture2D(noiseMapSource, textureCoordinate)); "
    "float v = movedEdge(m, 0.75 * seededNoise(n.r) + 0.25 * seededNoise(n.g)); "
    "gl_FragColor = swizzleOut(vec4(v, v, v, 1.0)); }";

inline constexpr char roughenEdge2MainShaderText[] =
    VT_ROUGHEN_EDGE_DECLARATIONS
    "void main() { float m = swizzleIn(texture2D(inputImageTexture, textureCoordinate)).r; "
    "vec4 n = swizzleIn(texture2D(noiseMapSource, textureCoordinate)); "
    "float v = movedEdge(m, seededNoise(n.r)); float w = movedEdge(m, seededNoise(n.b)); "
    "gl_FragColor = swizzleOut(vec4(v, v, w, 1.0)); }";

#undef VT_ROUGHEN_EDGE_DECLARATIONS

inline constexpr const char* accumulateFragmentShaderSource = joinedShaderText<swizzleSnippet, accumulateMainShaderText>;
inline constexpr const char* accumulateBlueFragmentShaderSource = joinedShaderText<swizzleSnippet, accumulateBlueMainShaderText>;
inline constexpr const char* accumulateSplitFragmentShaderSource = joinedShaderText<swizzleSnippet, accumulateSplitMainShaderText>;
inline constexpr const char* colorIdMaskFragmentShaderSource = joinedShaderText<swizzleSnippet, colorIdMaskMainShaderText>;
inline constexpr const char* roughenEdgeFragmentShaderSource = joinedShaderText<swizzleSnippet, roughenEdgeMainShaderText>;
inline constexpr const char* roughenEdge2FragmentShaderSource = joinedShaderText<swizzleSnippet, roughenEdge2MainShaderText>;

//==============================================================================
/*
    Wet fill. The region texture holds three maps: R a perceived brightness, G a colour
    index (id / 255), B a second brightness; a pixel belongs to a colour when its G is
    within 0.0025 of "colorID". The accumulator (unit 4 for the fill and outline, the
    input for the flow) starts white and holds the painted colour; every write is opaque.

    - Fill: where the pixel belongs, the colour is glazed over what is there: acc.rgb x
      mix (1, "fillColor".rgb, a), with a = "fillColor".a x (0.55 + 0.45 "perceivedColor")
      (darker colours lay denser pigment).
    - Outline: the pixels of the colour that touch (four neighbours) a pixel that is not
      get a second glaze with "outlineColor", a = "outlineColor".a x clamp
      ("perceivedColor").
    - Flow (regionTensorFragmentShaderSource, "HARD_CODED_LENGTH" = L): the direction map
      on unit 3 (read at the input coordinate x "tensorScale" + "tensorOffset", where the
      whole picture lies on the map or the part of it uploaded) holds a doubled angle, A, R = 128 + 127 c (cos 2f, sin 2f), G = 255 c; the
      walk goes along f, both ways, L steps, step i at whole pixels round ((i - h) x
      "DOC_SCALE" x c x (cos f, sin f)), h = 0.5 on odd passes ("filterPass") and 0 on even
      ones, so passes alternate their taps. A tap counts only inside the pixel's own region
      (its G equal within half a byte step) and weighs exp (-i^2 / (2 (L / 2)^2)) x exp
      (-dY^2 / (2 "SIGMA"^2)), dY its luma difference to the centre (weight 1). The mean
      keeps its hue and saturation but never grows lighter than the centre (its HSV value
      at most the centre's): wet pigment spreads along the strokes and pools.
*/
inline constexpr char wetFillMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform sampler2D accumulateWetTexture; uniform float texelWidth; uniform float texelHeight; "
    "uniform float colorID; uniform float perceivedColor; uniform vec4 fillColor; "
    "void main() { vec4 region = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "vec4 acc = swizzleIn(texture2D(accumulateWetTexture, textureCoordinate)); "
    "if (abs(region.g - colorID) < 0.0025) { float a = fillColor.a * (0.55 + 0.45 * perceivedColor); "
    "acc.rgb = acc.rgb * mix(vec3(1.0), fillColor.rgb, a); } "
    "gl_FragColor = swizzleOut(vec4(acc.rgb, 1.0)); }";

inline constexpr char wetOutlineMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform sampler2D accumulateWetTexture; uniform float texelWidth; uniform float texelHeight; "
    "uniform float colorID; uniform float perceivedColor; uniform vec4 outlineColor; "
    "float belongs(vec2 tc) { return abs(swizzleIn(texture2D(inputImageTexture, tc)).g - colorID) < 0.0025 ? 1.0 : 0.0; } "
    "void main() { vec4 acc = swizzleIn(texture2D(accumulateWetTexture, textureCoordinate)); "
    "float inside = min(min(belongs(textureCoordinate + vec2(texelWidth, 0.0)), belongs(textureCoordinate - vec2(texelWidth, 0.0))), "
    "min(belongs(textureCoordinate + vec2(0.0, texelHeight)), belongs(textureCoordinate - vec2(0.0, texelHeight)))); "
    "if (belongs(textureCoordinate) > 0.5 && inside < 0.5) { float a = outlineColor.a * clamp(perceivedColor, 0.0, 1.0); "
    "acc.rgb = acc.rgb * mix(vec3(1.0), outlineColor.rgb, a); } "
    "gl_FragColor = swizzleOut(vec4(acc.rgb, 1.0)); }";

inline constexpr char regionTensorMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform sampler2D tensorImageTexture; uniform sampler2D regionTexture; uniform float texelWidth; uniform float texelHeight; "
    "uniform float DOC_SCALE; uniform float SIGMA; uniform int filterPass; uniform highp vec2 tensorScale; uniform highp vec2 tensorOffset; "
    "void main() { const int L = HARD_CODED_LENGTH; vec2 texel = vec2(texelWidth, texelHeight); "
    "vec2 pixel = floor(textureCoordinate / texel); vec2 centre = (pixel + 0.5) * texel; "
    "vec4 t = swizzleIn(texture2D(tensorImageTexture, textureCoordinate * tensorScale + tensorOffset)); "
    "vec2 doubled = (vec2(t.a, t.r) * 255.0 - 128.0) / 127.0; float f = 0.5 * atan(doubled.y, doubled.x); "
    "vec2 walk = vec2(cos(f), sin(f)) * DOC_SCALE * t.g; float shift = mod(float(filterPass), 2.0) * 0.5; "
    "vec4 own = swizzleIn(texture2D(inputImageTexture, centre)); float id = swizzleIn(texture2D(regionTexture, centre)).g; "
    "float luma = dot(own.rgb, vec3(0.299, 0.587, 0.114)); float spread = float(L) * 0.5; "
    "vec3 sum = own.rgb; float weights = 1.0; "
    "for (int i = 1; i <= L; ++i) { float along = float(i) - shift; "
    "for (int side = 0; side < 2; ++side) { vec2 offset = floor(walk * along * (side == 0 ? 1.0 : -1.0) + 0.5); "
    "vec2 tc = (pixel + offset + 0.5) * texel; "
    "if (tc.x > 0.0 && tc.x < 1.0 && tc.y > 0.0 && tc.y < 1.0 "
    "&& abs(swizzleIn(texture2D(regionTexture, tc)).g - id) < 0.5 / 255.0) { "
    "vec3 c = swizzleIn(texture2D(inputImageTexture, tc)).rgb; float dy = dot(c, vec3(0.299, 0.587, 0.114)) - luma; "
    "float w = exp(-float(i * i) / (2.0 * spread * spread)) * exp(-dy * dy / (2.0 * SIGMA * SIGMA)); "
    "sum += c * w; weights += w; } } } "
    "vec3 mean = rgb2hsv(sum / weights); vec3 mine = rgb2hsv(own.rgb); "
    "gl_FragColor = swizzleOut(vec4(hsv2rgb(vec3(mean.xy, min(mean.z, mine.z))), 1.0)); }";

inline constexpr const char* wetFillFragmentShaderSource = joinedShaderText<swizzleSnippet, wetFillMainShaderText>;
inline constexpr const char* wetOutlineFragmentShaderSource = joinedShaderText<swizzleSnippet, wetOutlineMainShaderText>;

/** The flow program's text before its length is put in: colorSpaceSnippet in front,
    "HARD_CODED_LENGTH" still to be replaced. */
inline constexpr const char* regionTensorFragmentShaderSource = joinedShaderText<swizzleSnippet, colorSpaceSnippet, regionTensorMainShaderText>;
