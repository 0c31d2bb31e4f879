#pragma once

#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The contrast, colour-conversion and lookup programs (with defaultVertexShaderSource,
    the local contrast with highPrecisionVertexShaderSource). Inputs and outputs pass
    through swizzleIn and swizzleOut; alpha is kept.

    Lab byte layout (the same as SxImageRgbaBytes::convertToLabBytes, so CPU and GPU Lab
    images mix): R = L* x 2.55, G = a* + 128, B = b* + 128, each truncated and clamped to
    0..255. RGB to Lab: sRGB decoding, the sRGB (D65) matrix to XYZ, white
    (0.950456, 1, 1.088754), the CIE cube-root curve with its linear foot below
    (6/29)^3. Lab to RGB undoes each step; a colour outside the RGB gamut is lifted by its
    most negative linear channel, and the channels are truncated to bytes.

    Colour lookup table: a 512 x 512 image of 8 x 8 tiles of 64 x 64 texels; tile k
    (column k mod 8, row k div 8) holds blue k / 63, x grows with red and y with green.
*/

/** c.rgb -> (c.rgb - 0.5) x "contrast" + 0.5. */
inline constexpr char contrastFilterMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; uniform highp float contrast; "
    "void main() { highp vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "gl_FragColor = swizzleOut(vec4((c.rgb - 0.5) * contrast + 0.5, c.a)); }";

/** sharp + (sharp - blurred) x "intensity" on the colour channels; the blurred copy is
    "srcImageTexture", read at the input coordinate times "srcScale" plus "srcOffset" (a
    tile reads the copy, or the part of it uploaded, where the whole picture lies on it). */
inline constexpr char localContrastMainShaderText[] =
    "precision highp float; precision highp int; varying highp vec2 textureCoordinate; "
    "uniform sampler2D inputImageTexture; uniform sampler2D srcImageTexture; "
    "uniform highp float texelWidth; uniform highp float texelHeight; uniform highp float srcWidth; uniform highp float srcHeight; "
    "uniform highp float intensity; uniform highp vec2 srcScale; uniform highp vec2 srcOffset; "
    "void main() { highp vec4 sharp = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec3 blurred = swizzleIn(texture2D(srcImageTexture, textureCoordinate * srcScale + srcOffset)).rgb; "
    "gl_FragColor = swizzleOut(vec4(sharp.rgb + (sharp.rgb - blurred) * intensity, sharp.a)); }";

/** The input unchanged. */
inline constexpr char colorConversionMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "void main() { gl_FragColor = swizzleOut(swizzleIn(texture2D(inputImageTexture, textureCoordinate))); }";

/** RGB bytes to the Lab byte layout. */
inline constexpr char rgbToLabMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "highp float toLinear(highp float v) { return v <= 0.0404482362771076 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4); } "
    "highp float labForward(highp float t) { return t >= 0.008856451679035631 ? pow(t, 1.0 / 3.0) : 7.787037037037037 * t + 0.13793103448275862; } "
    "void main() { highp vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec3 rgb = floor(c.rgb * 255.0 + 0.5) / 255.0; "
    "highp vec3 l = vec3(toLinear(rgb.r), toLinear(rgb.g), toLinear(rgb.b)); "
    "highp float X = 0.41239558896741424 * l.r + 0.3575834307637148 * l.g + 0.18049264738170157 * l.b; "
    "highp float Y = 0.21258623078559555 * l.r + 0.7151703037034108 * l.g + 0.07220049864333623 * l.b; "
    "highp float Z = 0.019297215491746945 * l.r + 0.11918386458084854 * l.g + 0.9504971251315798 * l.b; "
    "highp float fx = labForward(X / 0.950456); highp float fy = labForward(Y); highp float fz = labForward(Z / 1.088754); "
    "highp vec3 lab = vec3((116.0 * fy - 16.0) * 2.55, 500.0 * (fx - fy) + 128.0, 200.0 * (fy - fz) + 128.0); "
    "gl_FragColor = swizzleOut(vec4(floor(clamp(lab, 0.0, 255.0)) / 255.0, c.a)); }";

/** The Lab byte layout back to RGB bytes. */
inline constexpr char labToRgbMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "highp float labInverse(highp float t) { return t >= 0.20689655172413793 ? t * t * t : (t - 0.13793103448275862) * 0.12841854934601665; } "
    "highp float toSrgb(highp float t) { return t <= 0.0031306684425005883 ? 12.92 * t : 1.055 * pow(t, 0.41666666) - 0.055; } "
    "void main() { highp vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec3 bytes = floor(c.rgb * 255.0 + 0.5); "
    "highp float L = bytes.r / 2.55; highp float a = bytes.g - 128.0; highp float b = bytes.b - 128.0; "
    "highp float fy = (L + 16.0) / 116.0; highp float fx = a / 500.0 + fy; highp float fz = fy - b / 200.0; "
    "highp float X = 0.950456 * labInverse(fx); highp float Y = labInverse(fy); highp float Z = 1.088754 * labInverse(fz); "
    "highp vec3 l = vec3(3.2406 * X - 1.5372 * Y - 0.4986 * Z, -0.9689 * X + 1.8758 * Y + 0.0415 * Z, 0.0557 * X - 0.204 * Y + 1.057 * Z); "
    "highp float lowest = min(l.r, min(l.g, l.b)); if (lowest < 0.0) { l -= lowest; } "
    "highp vec3 rgb = vec3(toSrgb(l.r), toSrgb(l.g), toSrgb(l.b)); "
    "gl_FragColor = swizzleOut(vec4(floor(clamp(rgb * 255.0, 0.0, 255.0)) / 255.0, c.a)); }";

/** Saturation about the weighted grey ("CONVERSION_MATRIX" . rgb): factor
    1 + "saturateAmount"; then contrast about 0.5 by "contrastAmount"; then the gamma
    curve c^(1 / max ("gammaAmount", 0.01)) of the clamped result. (0, 1, 1) is the
    identity. Joined after swizzleSnippet and colorSpaceSnippet. */
inline constexpr char saturateContrastGammaMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform highp float texelWidth; uniform highp float texelHeight; uniform highp float strength; "
    "uniform highp float saturateAmount; uniform highp float contrastAmount; uniform highp float gammaAmount; "
    "uniform highp vec3 CONVERSION_MATRIX; "
    "void main() { highp vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp float grey = dot(c.rgb, CONVERSION_MATRIX); "
    "highp vec3 saturated = mix(vec3(grey), c.rgb, 1.0 + saturateAmount); "
    "highp vec3 contrasted = clamp((saturated - 0.5) * contrastAmount + 0.5, 0.0, 1.0); "
    "gl_FragColor = swizzleOut(vec4(pow(contrasted, vec3(1.0 / max(gammaAmount, 0.01))), c.a)); }";

/** Looks the colour up in the table ("inputImageTexture2"): the two tiles of the blue
    levels either side of c.b x 63, mixed by its fraction, then mixed with c by
    "strength"; alpha kept. */
inline constexpr char lookupMainShaderText[] =
    "precision highp float; precision highp int; varying highp vec2 textureCoordinate; "
    "uniform sampler2D inputImageTexture; uniform highp sampler2D inputImageTexture2; "
    "uniform highp float texelWidth; uniform highp float texelHeight; uniform highp float strength; "
    "void main() { highp vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); highp float blue = c.b * 63.0; "
    "highp vec2 tile1; tile1.y = floor(floor(blue) / 8.0); tile1.x = floor(blue) - tile1.y * 8.0; "
    "highp vec2 tile2; tile2.y = floor(ceil(blue) / 8.0); tile2.x = ceil(blue) - tile2.y * 8.0; "
    "highp vec2 inside = (0.125 - 1.0 / 512.0) * c.rg + 0.5 / 512.0; "
    "highp vec2 position1 = tile1 * 0.125 + inside; highp vec2 position2 = tile2 * 0.125 + inside; "
    "lowp vec4 first = swizzleIn(texture2D(inputImageTexture2, position1)); "
    "lowp vec4 second = swizzleIn(texture2D(inputImageTexture2, position2)); "
    "lowp vec4 looked = mix(first, second, fract(blue)); "
    "gl_FragColor = swizzleOut(mix(c, vec4(looked.rgb, c.a), strength)); }";

inline constexpr const char* contrastFilterFragmentShaderSource = joinedShaderText<swizzleSnippet, contrastFilterMainShaderText>;
inline constexpr const char* localContrastFragmentShaderSource = joinedShaderText<swizzleSnippet, localContrastMainShaderText>;
inline constexpr const char* colorConversionFragmentShaderSource = joinedShaderText<swizzleSnippet, colorConversionMainShaderText>;
inline constexpr const char* rgbToLabFragmentShaderSource = joinedShaderText<swizzleSnippet, rgbToLabMainShaderText>;
inline constexpr const char* labToRgbFragmentShaderSource = joinedShaderText<swizzleSnippet, labToRgbMainShaderText>;
inline constexpr const char* saturateContrastGammaFragmentShaderSource = joinedShaderText<swizzleSnippet, colorSpaceSnippet, saturateContrastGammaMainShaderText>;
inline constexpr const char* lookupFragmentShaderSource = joinedShaderText<swizzleSnippet, lookupMainShaderText>;
