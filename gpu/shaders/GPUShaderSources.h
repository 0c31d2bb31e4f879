#pragma once

#include "gpu/shaders/GPUShaderJoin.h"

//==============================================================================
/*
    The shared GLSL ES 1.00 texts of the GPU filters: the vertex programs, the snippets
    joined in front of fragment programs, the pass-through program and the 3 x 3
    convolution program. Each is a constexpr text, so it exists before any code runs and
    is read-only on every thread.

    Conventions every text keeps (and new ones must keep):
    - One line: statements are separated by blanks, never line breaks, and no text holds
      a preprocessor directive ('#' would swallow the rest of the line).
    - Vertex inputs are the attributes "position" (clip-space corner of the quad) and
      "inputTextureCoordinate" (plus "inputTextureCoordinate2" for two-input filters);
      the framework binds them to locations 0, 1 and 2 and draws a four-vertex strip.
    - A fragment text that declares a float value without a precision qualifier starts
      with a precision statement (GLSL ES has no default float precision in fragment
      programs and Mesa refuses them). On a desktop-GL context GLProgram deletes
      "precision highp float;", "precision highp int;", "highp ", "mediump " and "lowp ",
      so no qualifier may carry meaning.
    - Pixels are uploaded as they are stored (bytes A, R, G, B), so a texture sample's
      r, g, b, a hold A, R, G, B. A program that must tell the channels apart calls
      swizzleIn on every sample, which yields (R, G, B, A), and swizzleOut on what it
      writes; programs that treat all four alike (the convolution) need neither.
    - Alpha is straight; deMultiplyAlpha and preMultiplyAlpha serve the alpha-weighted
      programs.
*/

//==============================================================================
// Vertex programs. tc below is inputTextureCoordinate.xy; every program passes
// "position" to gl_Position unchanged.

/** tc to the varying "textureCoordinate". For every filter initialised with a fragment
    text only. */
inline constexpr char defaultVertexShaderSource[] =
    "attribute vec4 position; attribute vec4 inputTextureCoordinate; varying vec2 textureCoordinate; "
    "void main() { gl_Position = position; textureCoordinate = inputTextureCoordinate.xy; }";

/** As the default, declaring the uniforms "texelWidth" and "texelHeight" for the fragment
    program that uses them. */
inline constexpr char texelSizeVertexShaderSource[] =
    "precision highp float; precision highp int; "
    "attribute vec4 position; attribute vec4 inputTextureCoordinate; "
    "uniform highp float texelWidth; uniform highp float texelHeight; varying vec2 textureCoordinate; "
    "void main() { gl_Position = position; textureCoordinate = inputTextureCoordinate.xy; }";

/** tc and its eight neighbours one texel ("texelWidth", "texelHeight") away; "top" is the
    smaller y. */
inline constexpr char neighbourhoodVertexShaderSource[] =
    "precision highp float; precision highp int; "
    "attribute vec4 position; attribute vec4 inputTextureCoordinate; "
    "uniform highp float texelWidth; uniform highp float texelHeight; "
    "varying vec2 textureCoordinate; varying vec2 leftTextureCoordinate; varying vec2 rightTextureCoordinate; "
    "varying vec2 topTextureCoordinate; varying vec2 bottomTextureCoordinate; "
    "varying vec2 topLeftTextureCoordinate; varying vec2 topRightTextureCoordinate; "
    "varying vec2 bottomLeftTextureCoordinate; varying vec2 bottomRightTextureCoordinate; "
    "void main() { gl_Position = position; vec2 tc = inputTextureCoordinate.xy; "
    "textureCoordinate = tc; leftTextureCoordinate = tc - vec2(texelWidth, 0.0); rightTextureCoordinate = tc + vec2(texelWidth, 0.0); "
    "topTextureCoordinate = tc - vec2(0.0, texelHeight); bottomTextureCoordinate = tc + vec2(0.0, texelHeight); "
    "topLeftTextureCoordinate = tc + vec2(-texelWidth, -texelHeight); topRightTextureCoordinate = tc + vec2(texelWidth, -texelHeight); "
    "bottomLeftTextureCoordinate = tc + vec2(-texelWidth, texelHeight); bottomRightTextureCoordinate = tc + vec2(texelWidth, texelHeight); }";

/** The same nine coordinates for the 3 x 3 sampling filters, built from the steps
    (w, 0), (0, h), (w, h) and (w, -h). */
inline constexpr char textureSampling3x3VertexShaderSource[] =
    "attribute vec4 position; attribute vec4 inputTextureCoordinate; "
    "uniform float texelWidth; uniform float texelHeight; "
    "varying vec2 textureCoordinate; varying vec2 leftTextureCoordinate; varying vec2 rightTextureCoordinate; "
    "varying vec2 topTextureCoordinate; varying vec2 topLeftTextureCoordinate; varying vec2 topRightTextureCoordinate; "
    "varying vec2 bottomTextureCoordinate; varying vec2 bottomLeftTextureCoordinate; varying vec2 bottomRightTextureCoordinate; "
    "void main() { gl_Position = position; "
    "vec2 widthStep = vec2(texelWidth, 0.0); vec2 heightStep = vec2(0.0, texelHeight); "
    "vec2 widthHeightStep = vec2(texelWidth, texelHeight); vec2 widthNegativeHeightStep = vec2(texelWidth, -texelHeight); "
    "textureCoordinate = inputTextureCoordinate.xy; "
    "leftTextureCoordinate = inputTextureCoordinate.xy - widthStep; rightTextureCoordinate = inputTextureCoordinate.xy + widthStep; "
    "topTextureCoordinate = inputTextureCoordinate.xy - heightStep; bottomTextureCoordinate = inputTextureCoordinate.xy + heightStep; "
    "topLeftTextureCoordinate = inputTextureCoordinate.xy - widthHeightStep; topRightTextureCoordinate = inputTextureCoordinate.xy + widthNegativeHeightStep; "
    "bottomLeftTextureCoordinate = inputTextureCoordinate.xy - widthNegativeHeightStep; bottomRightTextureCoordinate = inputTextureCoordinate.xy + widthHeightStep; }";

/** The two inputs' coordinates to "textureCoordinate" and "textureCoordinate2". */
inline constexpr char twoInputVertexShaderSource[] =
    "attribute vec4 position; attribute vec4 inputTextureCoordinate; attribute vec4 inputTextureCoordinate2; "
    "varying vec2 textureCoordinate; varying vec2 textureCoordinate2; "
    "void main() { gl_Position = position; textureCoordinate = inputTextureCoordinate.xy; textureCoordinate2 = inputTextureCoordinate2.xy; }";

/** tc to a highp "textureCoordinate". */
inline constexpr char highPrecisionVertexShaderSource[] =
    "precision highp float; precision highp int; "
    "attribute vec4 position; attribute vec2 inputTextureCoordinate; varying highp vec2 textureCoordinate; "
    "void main() { gl_Position = position; textureCoordinate = inputTextureCoordinate; }";

/** The four direct neighbours "textureCoordinate0" (left) to "textureCoordinate3" (up);
    no centre. */
inline constexpr char crossNeighbourVertexShaderSource[] =
    "precision highp float; precision highp int; "
    "attribute vec4 position; attribute vec2 inputTextureCoordinate; "
    "uniform highp float texelWidth; uniform highp float texelHeight; "
    "varying highp vec2 textureCoordinate0; varying highp vec2 textureCoordinate1; "
    "varying highp vec2 textureCoordinate2; varying highp vec2 textureCoordinate3; "
    "void main() { gl_Position = position; "
    "textureCoordinate0 = inputTextureCoordinate + vec2(-texelWidth, 0.0); textureCoordinate1 = inputTextureCoordinate + vec2(texelWidth, 0.0); "
    "textureCoordinate2 = inputTextureCoordinate + vec2(0.0, texelHeight); textureCoordinate3 = inputTextureCoordinate + vec2(0.0, -texelHeight); }";

/** Seven taps "TextCoordOut0" to "TextCoordOut6" at -3 .. 3 steps of
    ("texelWidthOffset", "texelHeightOffset") x "blurSpread"; "TextCoordOut3" is the centre. */
inline constexpr char blurTensorsVertexShaderSource[] =
    "attribute vec4 position; attribute vec2 inputTextureCoordinate; "
    "uniform highp float texelWidthOffset; uniform highp float texelHeightOffset; uniform highp float blurSpread; "
    "varying highp vec2 TextCoordOut0; varying highp vec2 TextCoordOut1; varying highp vec2 TextCoordOut2; varying highp vec2 TextCoordOut3; "
    "varying highp vec2 TextCoordOut4; varying highp vec2 TextCoordOut5; varying highp vec2 TextCoordOut6; "
    "void main() { gl_Position = position; highp vec2 stepOffset = vec2(texelWidthOffset * blurSpread, texelHeightOffset * blurSpread); "
    "TextCoordOut0 = inputTextureCoordinate - 3.0 * stepOffset; TextCoordOut1 = inputTextureCoordinate - 2.0 * stepOffset; "
    "TextCoordOut2 = inputTextureCoordinate - stepOffset; TextCoordOut3 = inputTextureCoordinate; "
    "TextCoordOut4 = inputTextureCoordinate + stepOffset; TextCoordOut5 = inputTextureCoordinate + 2.0 * stepOffset; "
    "TextCoordOut6 = inputTextureCoordinate + 3.0 * stepOffset; }";

/** The input coordinate to a lowp "textureCoordinate", for the bilateral programs. */
inline constexpr char bilateralVertexShaderSource[] =
    "attribute vec4 position; attribute vec2 inputTextureCoordinate; varying lowp vec2 textureCoordinate; "
    "void main() { gl_Position = position; textureCoordinate = inputTextureCoordinate; }";

/** The centre and four half-texel steps each side along a direction turned by "angle":
    the row vector (s x "texelWidthOffset", "texelHeightOffset") x "blurSpread" times the
    rotation matrix with the columns (cos, sin) and (-sin, cos), for s = 1.5 .. 7.5. */
inline constexpr char angledBlurVertexShaderSource[] =
    "attribute highp vec4 position; attribute highp vec2 inputTextureCoordinate; "
    "uniform highp float texelWidthOffset; uniform highp float texelHeightOffset; uniform highp float blurSpread; uniform highp float angle; "
    "varying highp vec2 centerTextureCoordinate; varying highp vec2 oneStepLeftTextureCoordinate; varying highp vec2 oneStepRightTextureCoordinate; "
    "varying highp vec2 twoStepsLeftTextureCoordinate; varying highp vec2 twoStepsRightTextureCoordinate; "
    "varying highp vec2 threeStepsLeftTextureCoordinate; varying highp vec2 threeStepsRightTextureCoordinate; "
    "varying highp vec2 fourStepsLeftTextureCoordinate; varying highp vec2 fourStepsRightTextureCoordinate; "
    "void main() { gl_Position = position; highp mat2 mm = mat2(cos(angle), sin(angle), -sin(angle), cos(angle)); "
    "highp vec2 offset1 = (vec2(1.5 * texelWidthOffset, texelHeightOffset) * blurSpread) * mm; "
    "highp vec2 offset2 = (vec2(3.5 * texelWidthOffset, texelHeightOffset) * blurSpread) * mm; "
    "highp vec2 offset3 = (vec2(5.5 * texelWidthOffset, texelHeightOffset) * blurSpread) * mm; "
    "highp vec2 offset4 = (vec2(7.5 * texelWidthOffset, texelHeightOffset) * blurSpread) * mm; "
    "centerTextureCoordinate = inputTextureCoordinate; "
    "oneStepLeftTextureCoordinate = inputTextureCoordinate - offset1; oneStepRightTextureCoordinate = inputTextureCoordinate + offset1; "
    "twoStepsLeftTextureCoordinate = inputTextureCoordinate - offset2; twoStepsRightTextureCoordinate = inputTextureCoordinate + offset2; "
    "threeStepsLeftTextureCoordinate = inputTextureCoordinate - offset3; threeStepsRightTextureCoordinate = inputTextureCoordinate + offset3; "
    "fourStepsLeftTextureCoordinate = inputTextureCoordinate - offset4; fourStepsRightTextureCoordinate = inputTextureCoordinate + offset4; }";

/** The centre and taps at 1.5 and 3.5 steps of ("texelWidthOffset", "texelHeightOffset")
    x "blurSpread" each side. */
inline constexpr char box4BlurVertexShaderSource[] =
    "attribute vec4 position; attribute vec2 inputTextureCoordinate; "
    "uniform highp float texelWidthOffset; uniform highp float texelHeightOffset; uniform highp float blurSpread; "
    "varying highp vec2 centerTextureCoordinate; varying highp vec2 oneStepLeftTextureCoordinate; varying highp vec2 oneStepRightTextureCoordinate; "
    "varying highp vec2 twoStepsLeftTextureCoordinate; varying highp vec2 twoStepsRightTextureCoordinate; "
    "void main() { gl_Position = position; highp vec2 stepOffset = vec2(texelWidthOffset, texelHeightOffset) * blurSpread; "
    "centerTextureCoordinate = inputTextureCoordinate; "
    "oneStepLeftTextureCoordinate = inputTextureCoordinate - 1.5 * stepOffset; oneStepRightTextureCoordinate = inputTextureCoordinate + 1.5 * stepOffset; "
    "twoStepsLeftTextureCoordinate = inputTextureCoordinate - 3.5 * stepOffset; twoStepsRightTextureCoordinate = inputTextureCoordinate + 3.5 * stepOffset; }";

/** As the 4-blur with taps at 1.5, 3.5, 5.5 and 7.5 steps. */
inline constexpr char box8BlurVertexShaderSource[] =
    "attribute highp vec4 position; attribute highp vec2 inputTextureCoordinate; "
    "uniform highp float texelWidthOffset; uniform highp float texelHeightOffset; uniform highp float blurSpread; "
    "varying highp vec2 centerTextureCoordinate; varying highp vec2 oneStepLeftTextureCoordinate; varying highp vec2 oneStepRightTextureCoordinate; "
    "varying highp vec2 twoStepsLeftTextureCoordinate; varying highp vec2 twoStepsRightTextureCoordinate; "
    "varying highp vec2 threeStepsLeftTextureCoordinate; varying highp vec2 threeStepsRightTextureCoordinate; "
    "varying highp vec2 fourStepsLeftTextureCoordinate; varying highp vec2 fourStepsRightTextureCoordinate; "
    "void main() { gl_Position = position; highp vec2 stepOffset = vec2(texelWidthOffset, texelHeightOffset) * blurSpread; "
    "centerTextureCoordinate = inputTextureCoordinate; "
    "oneStepLeftTextureCoordinate = inputTextureCoordinate - 1.5 * stepOffset; oneStepRightTextureCoordinate = inputTextureCoordinate + 1.5 * stepOffset; "
    "twoStepsLeftTextureCoordinate = inputTextureCoordinate - 3.5 * stepOffset; twoStepsRightTextureCoordinate = inputTextureCoordinate + 3.5 * stepOffset; "
    "threeStepsLeftTextureCoordinate = inputTextureCoordinate - 5.5 * stepOffset; threeStepsRightTextureCoordinate = inputTextureCoordinate + 5.5 * stepOffset; "
    "fourStepsLeftTextureCoordinate = inputTextureCoordinate - 7.5 * stepOffset; fourStepsRightTextureCoordinate = inputTextureCoordinate + 7.5 * stepOffset; }";

/** Taps at 1.5 .. 11.5 steps of ("texelWidthOffset", "texelHeightOffset") each side;
    "blurSpread" is declared and does not scale them. */
inline constexpr char box12BlurVertexShaderSource[] =
    "attribute vec4 position; attribute vec2 inputTextureCoordinate; "
    "uniform highp float texelWidthOffset; uniform highp float texelHeightOffset; uniform highp float blurSpread; "
    "varying highp vec2 centerTextureCoordinate; varying highp vec2 oneStepLeftTextureCoordinate; varying highp vec2 oneStepRightTextureCoordinate; "
    "varying highp vec2 twoStepsLeftTextureCoordinate; varying highp vec2 twoStepsRightTextureCoordinate; "
    "varying highp vec2 threeStepsLeftTextureCoordinate; varying highp vec2 threeStepsRightTextureCoordinate; "
    "varying highp vec2 fourStepsLeftTextureCoordinate; varying highp vec2 fourStepsRightTextureCoordinate; "
    "varying highp vec2 fiveStepsLeftTextureCoordinate; varying highp vec2 fiveStepsRightTextureCoordinate; "
    "varying highp vec2 sixStepsLeftTextureCoordinate; varying highp vec2 sixStepsRightTextureCoordinate; "
    "void main() { gl_Position = position; highp vec2 stepOffset = vec2(texelWidthOffset, texelHeightOffset); "
    "centerTextureCoordinate = inputTextureCoordinate; "
    "oneStepLeftTextureCoordinate = inputTextureCoordinate - 1.5 * stepOffset; oneStepRightTextureCoordinate = inputTextureCoordinate + 1.5 * stepOffset; "
    "twoStepsLeftTextureCoordinate = inputTextureCoordinate - 3.5 * stepOffset; twoStepsRightTextureCoordinate = inputTextureCoordinate + 3.5 * stepOffset; "
    "threeStepsLeftTextureCoordinate = inputTextureCoordinate - 5.5 * stepOffset; threeStepsRightTextureCoordinate = inputTextureCoordinate + 5.5 * stepOffset; "
    "fourStepsLeftTextureCoordinate = inputTextureCoordinate - 7.5 * stepOffset; fourStepsRightTextureCoordinate = inputTextureCoordinate + 7.5 * stepOffset; "
    "fiveStepsLeftTextureCoordinate = inputTextureCoordinate - 9.5 * stepOffset; fiveStepsRightTextureCoordinate = inputTextureCoordinate + 9.5 * stepOffset; "
    "sixStepsLeftTextureCoordinate = inputTextureCoordinate - 11.5 * stepOffset; sixStepsRightTextureCoordinate = inputTextureCoordinate + 11.5 * stepOffset; }";

/** The centre and one tap each side, "blurSize" steps of ("texelWidthOffset",
    "texelHeightOffset") away. */
inline constexpr char fractionalBoxBlurVertexShaderSource[] =
    "attribute vec4 position; attribute vec2 inputTextureCoordinate; "
    "uniform highp float texelWidthOffset; uniform highp float texelHeightOffset; uniform highp float blurSize; "
    "varying highp vec2 centerTextureCoordinate; varying highp vec2 oneStepLeftTextureCoordinate; varying highp vec2 oneStepRightTextureCoordinate; "
    "void main() { gl_Position = position; highp vec2 offset = vec2(blurSize * texelWidthOffset, blurSize * texelHeightOffset); "
    "centerTextureCoordinate = inputTextureCoordinate; "
    "oneStepLeftTextureCoordinate = inputTextureCoordinate - offset; oneStepRightTextureCoordinate = inputTextureCoordinate + offset; }";

/** The centre and taps at 1.5 and 3.5 steps of ("texelWidthOffset", "texelHeightOffset")
    x "blurSize" each side, for the five-tap blur. */
inline constexpr char boxBlurVertexShaderSource[] =
    "attribute vec4 position; attribute vec2 inputTextureCoordinate; "
    "uniform highp float texelWidthOffset; uniform highp float texelHeightOffset; uniform highp float blurSize; "
    "varying vec2 centerTextureCoordinate; varying vec2 oneStepLeftTextureCoordinate; varying vec2 twoStepsLeftTextureCoordinate; "
    "varying vec2 oneStepRightTextureCoordinate; varying vec2 twoStepsRightTextureCoordinate; "
    "void main() { gl_Position = position; vec2 firstOffset = vec2(1.5 * texelWidthOffset, 1.5 * texelHeightOffset) * blurSize; "
    "vec2 secondOffset = vec2(3.5 * texelWidthOffset, 3.5 * texelHeightOffset) * blurSize; "
    "centerTextureCoordinate = inputTextureCoordinate; "
    "oneStepLeftTextureCoordinate = inputTextureCoordinate - firstOffset; twoStepsLeftTextureCoordinate = inputTextureCoordinate - secondOffset; "
    "oneStepRightTextureCoordinate = inputTextureCoordinate + firstOffset; twoStepsRightTextureCoordinate = inputTextureCoordinate + secondOffset; }";

//==============================================================================
// Snippets joined in front of fragment programs (joinedShaderText).

/** swizzleIn (v) = (v.g, v.b, v.a, v.r): a sample of stored A, R, G, B bytes as
    (R, G, B, A); swizzleOut (v) = (v.a, v.r, v.g, v.b) back. Each undoes the other. In
    front of every joined text and every text unscrambled from storage. */
inline constexpr char swizzleSnippet[] =
    "highp vec4 swizzleOut(in highp vec4 c) { return vec4 (c.a, c.r, c.g, c.b);} "
    "highp vec4 swizzleIn(in highp vec4 c) { return vec4 (c.g, c.b, c.a, c.r);}";

/** The walks over a whole picture (GPUPicturePlacement.h): the input is the part of a
    picture of "pictureSize" pixels from pixel "tileOrigin" on, "tileSize" pixels; the
    tensor image ("tensorImageTexture", declared here) is the part of a helper of
    "tensorMapSize" texels laid over the picture, from texel "tensorFirst" on,
    "tensorPartSize" texels. Both textures are sampled nearest. linearAt (image, p, first,
    size, whole): the linear sample at p (texel edges at whole numbers) of a whole of
    whole texels of which image holds size from first on, weighed by hand from p itself
    (edges clamped as the whole's). pictureAt (image, p): an image of the input's size
    at picture position p; tensorAt (p): the tensor image under picture position p;
    pictureCentre (): the fragment's picture position. */
inline constexpr char pictureSamplingSnippet[] =
    "uniform highp sampler2D tensorImageTexture; uniform highp vec2 tileOrigin; uniform highp vec2 tileSize; uniform highp vec2 pictureSize; "
    "uniform highp vec2 tensorFirst; uniform highp vec2 tensorPartSize; uniform highp vec2 tensorMapSize; "
    "highp vec4 texelAt(highp sampler2D image, highp vec2 index, highp vec2 size) { "
    "return swizzleIn(texture2D(image, (clamp(index, vec2(0.0), size - 1.0) + 0.5) / size)); } "
    "highp vec4 linearAt(highp sampler2D image, highp vec2 p, highp vec2 first, highp vec2 size, highp vec2 whole) { "
    "highp vec2 t = p - 0.5; highp vec2 i0 = floor(t); highp vec2 f = t - i0; "
    "highp vec2 a = clamp(i0, vec2(0.0), whole - 1.0) - first; highp vec2 b = clamp(i0 + 1.0, vec2(0.0), whole - 1.0) - first; "
    "return mix(mix(texelAt(image, a, size), texelAt(image, vec2(b.x, a.y), size), f.x), "
    "mix(texelAt(image, vec2(a.x, b.y), size), texelAt(image, b, size), f.x), f.y); } "
    "highp vec4 pictureAt(highp sampler2D image, highp vec2 p) { return linearAt(image, p, tileOrigin, tileSize, pictureSize); } "
    "highp vec4 tensorAt(highp vec2 p) { return linearAt(tensorImageTexture, p * (tensorMapSize / pictureSize), tensorFirst, tensorPartSize, tensorMapSize); } "
    "highp vec2 pictureCentre() { return tileOrigin + gl_FragCoord.xy; } ";

/** deMultiplyAlpha (c): r, g, b divided by a (all 0 where a is 0, where the division
    would be undefined); preMultiplyAlpha (c): r, g, b multiplied by a. Alpha is kept. */
inline constexpr char deMultiplyAlphaSnippet[] =
    "  highp vec4 deMultiplyAlpha(highp vec4 c) { return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0, 0.0, 0.0, c.a); } "
    "highp vec4 preMultiplyAlpha(highp vec4 c) { return vec4(c.rgb * c.a, c.a); }";

/** rgb2hsv, hsv2rgb, rgb2hsl and hsl2rgb (hue 0..1) and the matrix rgbToYuv, which turns
    the row vector (r, g, b, 1) into (r - Y, g - Y, b - Y, 1) with
    Y = 0.299 r + 0.587 g + 0.114 b. Joined between swizzleSnippet and a main text. */
inline constexpr char colorSpaceSnippet[] =
    "\thighp vec3 rgb2hsv(highp vec3 c) { highp vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0); "
    "highp vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g)); "
    "highp vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r)); "
    "highp float d = q.x - min(q.w, q.y); highp float e = 1.0e-10; "
    "return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x); } "
    "highp vec3 hsv2rgb(highp vec3 c) { highp vec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0); "
    "highp vec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www); "
    "return c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y); } "
    "highp vec3 rgb2hsl(highp vec3 c) { highp vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0); "
    "highp vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g)); "
    "highp vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r)); "
    "highp float m = min(q.w, q.y); highp float d = q.x - m; highp float e = 1.0e-10; "
    "return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / ((1.0 - abs(q.x + m - 1.0)) + e), (q.x + m) / 2.0); } "
    "highp vec3 hsl2rgb(highp vec3 c) { highp vec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0); "
    "highp vec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www); highp float chroma = (1.0 - abs(2.0 * c.z - 1.0)) * c.y; "
    "return clamp(p - K.xxx, 0.0, 1.0) * chroma + c.z - chroma / 2.0; } "
    "const highp mat4 rgbToYuv = mat4(0.701, -0.587, -0.114, 0.0, -0.299, 0.413, -0.144, 0.0, -0.299, -0.587, 0.886, 0.0, 0.0, 0.0, 0.0, 1.0);";

//==============================================================================
// Fragment programs.

/** The main text of the pass-through program (see passthroughFragmentShaderSource). */
inline constexpr char passthroughMainShaderText[] =
    "varying highp vec2 textureCoordinate; uniform highp sampler2D inputImageTexture; "
    "void main() { gl_FragColor = swizzleOut(swizzleIn(texture2D(inputImageTexture, textureCoordinate))); }";

/** Writes the input texel unchanged (through swizzleIn and swizzleOut): the program of a
    plain GPUImageFilter that copies its input. */
inline constexpr const char* passthroughFragmentShaderSource = joinedShaderText<swizzleSnippet, passthroughMainShaderText>;

/** The 3 x 3 convolution with the mat3 "convolutionMatrix" M (M[i][j] is column i,
    row j): topLeft M[0][0] + top M[0][1] + topRight M[0][2] + left M[1][0] + centre M[1][1]
    + right M[1][2] + bottomLeft M[2][0] + bottom M[2][1] + bottomRight M[2][2] over the raw
    samples, all four components alike. With textureSampling3x3VertexShaderSource. */
inline constexpr char convolution3x3FragmentShaderSource[] =
    "precision highp float; uniform highp sampler2D inputImageTexture; uniform highp mat3 convolutionMatrix; "
    "varying vec2 textureCoordinate; varying vec2 leftTextureCoordinate; varying vec2 rightTextureCoordinate; "
    "varying vec2 topTextureCoordinate; varying vec2 topLeftTextureCoordinate; varying vec2 topRightTextureCoordinate; "
    "varying vec2 bottomTextureCoordinate; varying vec2 bottomLeftTextureCoordinate; varying vec2 bottomRightTextureCoordinate; "
    "void main() { "
    "mediump vec4 bottomColor = texture2D(inputImageTexture, bottomTextureCoordinate); "
    "mediump vec4 bottomLeftColor = texture2D(inputImageTexture, bottomLeftTextureCoordinate); "
    "mediump vec4 bottomRightColor = texture2D(inputImageTexture, bottomRightTextureCoordinate); "
    "mediump vec4 centerColor = texture2D(inputImageTexture, textureCoordinate); "
    "mediump vec4 leftColor = texture2D(inputImageTexture, leftTextureCoordinate); "
    "mediump vec4 rightColor = texture2D(inputImageTexture, rightTextureCoordinate); "
    "mediump vec4 topColor = texture2D(inputImageTexture, topTextureCoordinate); "
    "mediump vec4 topRightColor = texture2D(inputImageTexture, topRightTextureCoordinate); "
    "mediump vec4 topLeftColor = texture2D(inputImageTexture, topLeftTextureCoordinate); "
    "mediump vec4 resultColor = topLeftColor * convolutionMatrix[0][0] + topColor * convolutionMatrix[0][1] + topRightColor * convolutionMatrix[0][2]; "
    "resultColor += leftColor * convolutionMatrix[1][0] + centerColor * convolutionMatrix[1][1] + rightColor * convolutionMatrix[1][2]; "
    "resultColor += bottomLeftColor * convolutionMatrix[2][0] + bottomColor * convolutionMatrix[2][1] + bottomRightColor * convolutionMatrix[2][2]; "
    "gl_FragColor = resultColor; }";
