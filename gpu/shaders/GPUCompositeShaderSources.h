#pragma once

#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The blend programs of GPUImageComposite and its subclasses (run with
    highPrecisionVertexShaderSource). Each combines the filter's input, base =
    swizzleIn (inputImageTexture), with the image the filter uploads itself,
    over = swizzleIn (srcImageTexture) at textureCoordinate x "srcScale" + "srcOffset" (a
    tile reads the image, or the part of it uploaded, where the whole picture lies on
    it), and writes through swizzleOut. Every program declares the uniforms "texelWidth", "texelHeight",
    "srcWidth", "srcHeight" (none reads them) and "strength".

    Divisions a blend rule leaves undefined (vivid light where a channel of over is 0 or
    1, colour burn where it is 0) divide by max (denominator, 1e-5): the result stays
    finite and the 8-bit target clamps it.
*/

/** The declarations every blend program starts with; the mask blend adds its sampler. */
#define VT_COMPOSITE_DECLARATIONS(samplerPrecision) \
    "precision highp float; precision highp int; varying highp vec2 textureCoordinate; " \
    "uniform " samplerPrecision "sampler2D inputImageTexture; uniform " samplerPrecision "sampler2D srcImageTexture; " \
    "uniform highp float texelWidth; uniform highp float texelHeight; uniform highp float srcWidth; uniform highp float srcHeight; " \
    "uniform highp float strength; uniform highp vec2 srcScale; uniform highp vec2 srcOffset; "

/** The base class's placeholder: opaque (1, 0, 0, 1) written as it stands, which the
    image model reads as alpha 255, red 0, green 0, blue 255. */
inline constexpr char compositeMainShaderText[] =
    VT_COMPOSITE_DECLARATIONS ("highp ")
    "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";

/** Tints by the input's mean grey: towards black below mid grey, towards white above,
    with over's colour at mid grey; mixed by over.a x strength; alpha base.a + 1 - over.a. */
inline constexpr char handTintCompositeMainShaderText[] =
    VT_COMPOSITE_DECLARATIONS ("")
    "void main() { highp vec4 base = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec4 over = swizzleIn(texture2D(srcImageTexture, textureCoordinate * srcScale + srcOffset)); "
    "highp float amount = (base.r + base.g + base.b) / 3.0; highp vec4 tint; "
    "if (amount <= 0.5) { tint = mix(vec4(0.0, 0.0, 0.0, 1.0), over, amount / 0.5); } "
    "else { tint = mix(vec4(1.0, 1.0, 1.0, 1.0), over, 1.0 - (amount - 0.5) / 0.5); } "
    "tint.a = over.a; highp vec4 result = mix(base, tint, over.a * strength); "
    "result.a = base.a + 1.0 - tint.a; gl_FragColor = swizzleOut(result); }";

/** Per channel the larger of base and over x strength, with over's alpha, then mixed
    towards over by 1 - over.a. */
inline constexpr char lightenModeMainShaderText[] =
    VT_COMPOSITE_DECLARATIONS ("")
    "void main() { highp vec4 base = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec4 over = swizzleIn(texture2D(srcImageTexture, textureCoordinate * srcScale + srcOffset)); highp vec4 t; "
    "t.r = base.r > over.r * strength ? base.r : over.r * strength; "
    "t.g = base.g > over.g * strength ? base.g : over.g * strength; "
    "t.b = base.b > over.b * strength ? base.b : over.b * strength; "
    "t.a = over.a; gl_FragColor = swizzleOut(mix(t, over, 1.0 - over.a)); }";

/** mix (base, over, 1 - mask.r x strength), the mask ("maskImageTexture") a grey image. */
inline constexpr char maskBlendMainShaderText[] =
    VT_COMPOSITE_DECLARATIONS ("highp ")
    "uniform highp sampler2D maskImageTexture; "
    "void main() { highp vec4 base = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec4 over = swizzleIn(texture2D(srcImageTexture, textureCoordinate * srcScale + srcOffset)); "
    "highp vec4 mask = swizzleIn(texture2D(maskImageTexture, textureCoordinate)); "
    "gl_FragColor = swizzleOut(mix(base, over, 1.0 - mask.r * strength)); }";

/** The overlay of the three colour channels with base's alpha, mixed with base by strength. */
#define VT_OVERLAY_STEPS \
    "highp vec4 base = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); " \
    "highp vec4 over = swizzleIn(texture2D(srcImageTexture, textureCoordinate * srcScale + srcOffset)); " \
    "highp vec3 o = mix(1.0 - 2.0 * (1.0 - over.rgb) * (1.0 - base.rgb), 2.0 * base.rgb * over.rgb, vec3(lessThan(base.rgb, vec3(0.5)))); " \
    "highp vec4 result = vec4(o, base.a) * strength + base * (1.0 - strength); "

inline constexpr char overlayMainShaderText[] =
    VT_COMPOSITE_DECLARATIONS ("")
    "void main() { " VT_OVERLAY_STEPS "gl_FragColor = swizzleOut(result); }";

/** The overlay, multiplied by over (all four components), mixed with base by strength. */
inline constexpr char overlayMultiplyMainShaderText[] =
    VT_COMPOSITE_DECLARATIONS ("")
    "void main() { " VT_OVERLAY_STEPS "result = result * over; "
    "gl_FragColor = swizzleOut(base * (1.0 - strength) + result * strength); }";

/** Vivid light driven by over, mixed by strength; then colour burn by over, mixed by strength. */
inline constexpr char vividLightColorBurnMainShaderText[] =
    VT_COMPOSITE_DECLARATIONS ("")
    "void main() { highp vec4 base = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec4 over = swizzleIn(texture2D(srcImageTexture, textureCoordinate * srcScale + srcOffset)); "
    "highp vec3 burn = 1.0 - (1.0 - base.rgb) / max(2.0 * over.rgb, vec3(1.0e-5)); "
    "highp vec3 dodge = base.rgb / max(1.0 - 2.0 * (over.rgb - 0.5), vec3(1.0e-5)); "
    "highp vec3 v = mix(dodge, burn, vec3(lessThan(over.rgb, vec3(0.5)))); "
    "highp vec4 result = vec4(v, base.a) * strength + base * (1.0 - strength); "
    "result = 1.0 - (1.0 - result) / max(over, vec4(1.0e-5)); "
    "gl_FragColor = swizzleOut(base * (1.0 - strength) + result * strength); }";

#undef VT_OVERLAY_STEPS
#undef VT_COMPOSITE_DECLARATIONS

inline constexpr const char* compositeFragmentShaderSource = joinedShaderText<swizzleSnippet, compositeMainShaderText>;
inline constexpr const char* handTintCompositeFragmentShaderSource = joinedShaderText<swizzleSnippet, handTintCompositeMainShaderText>;
inline constexpr const char* lightenModeFragmentShaderSource = joinedShaderText<swizzleSnippet, lightenModeMainShaderText>;
inline constexpr const char* maskBlendFragmentShaderSource = joinedShaderText<swizzleSnippet, maskBlendMainShaderText>;
inline constexpr const char* overlayFragmentShaderSource = joinedShaderText<swizzleSnippet, overlayMainShaderText>;
inline constexpr const char* overlayMultiplyFragmentShaderSource = joinedShaderText<swizzleSnippet, overlayMultiplyMainShaderText>;
inline constexpr const char* vividLightColorBurnFragmentShaderSource = joinedShaderText<swizzleSnippet, vividLightColorBurnMainShaderText>;
