#pragma once

#include "gpu/shaders/GPUShaderJoin.h"
#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The GLSL ES 1.00 texts of the brush renderers, joined at compile time (single lines,
    read-only on every thread).

    Stamp programs (vertex text spriteVertexShader or fadeSpriteVertexShader):
    - Inputs: the brush sheet on "u_brushTexture" (uploaded R, G, B, A, used as sampled),
      "u_color" / "u_color2" (straight colour, 0..1), "u_opacity", and the int
      "u_do_use_grey_scale": above 0 paints the tint, otherwise the mask branch writes
      the brush's red channel premultiplied by its alpha as grey, alpha x u_opacity.
    - The tint branch writes straight colour and alpha; the renderer's blend
      premultiplies.
    - The reference photo "u_origImage" is uploaded in the image model's A, R, G, B order
      and read through swizzleIn; the canvas texture "u_canvasTexture" holds grey in red.

    Canvas transfer programs (vertex text defaultVertexShaderSource, sampler
    "inputImageTexture", varying "textureCoordinate") move images in and out of the
    renderers' premultiplied R, G, B, A framebuffers.
*/

//==============================================================================
// Vertex programs: gl_Position = u_projection_mat x u_model_mat x a_position.

inline constexpr char spriteVertexShader[] =
    "attribute vec4 a_position; attribute vec2 a_tex_coords; uniform mat4 u_projection_mat; uniform mat4 u_model_mat; "
    "varying vec2 tex_coord; "
    "void main() { gl_Position = u_projection_mat * u_model_mat * a_position; tex_coord = a_tex_coords; }";

/** The same text, the copy the multi-colour renderers compile. */
inline constexpr char multiColorSpriteVertexShader[] =
    "attribute vec4 a_position; attribute vec2 a_tex_coords; uniform mat4 u_projection_mat; uniform mat4 u_model_mat; "
    "varying vec2 tex_coord; "
    "void main() { gl_Position = u_projection_mat * u_model_mat * a_position; tex_coord = a_tex_coords; }";

/** spriteVertexShader passing the fade-sheet coordinates of the two-colour stamps on. */
inline constexpr char fadeSpriteVertexShader[] =
    "attribute vec4 a_position; attribute vec2 a_tex_coords; attribute vec2 a_fade1_coords; attribute vec2 a_fade2_coords; "
    "uniform mat4 u_projection_mat; uniform mat4 u_model_mat; "
    "varying vec2 tex_coord; varying vec2 fade1_Tex_coord; varying vec2 fade2_Tex_coord; "
    "void main() { gl_Position = u_projection_mat * u_model_mat * a_position; tex_coord = a_tex_coords; "
    "fade1_Tex_coord = a_fade1_coords; fade2_Tex_coord = a_fade2_coords; }";

//==============================================================================
/** contrastPixel (c, k), brightnessPixel (c, b) (both multiply rgb by alpha after),
    contrast (v, k) = (v - 0.5) x max (k + 1, 0) + 0.5, brightness (v, b) = v + b. */
inline constexpr char contrastSnippet[] =
    "highp vec4 contrastPixel(highp vec4 c, highp float k) { c.rgb = (c.rgb - 0.5) * max(k + 1.0, 0.0) + 0.5; c.rgb = c.rgb * c.a; return c; } "
    "highp vec4 brightnessPixel(highp vec4 c, highp float b) { c.rgb = c.rgb + b; c.rgb = c.rgb * c.a; return c; } "
    "highp float contrast(highp float v, highp float k) { return (v - 0.5) * max(k + 1.0, 0.0) + 0.5; } "
    "highp float brightness(highp float v, highp float b) { return v + b; } ";

//==============================================================================
// Building blocks of the stamp programs' main texts (joined into each program text).

/** Declarations every stamp program starts with. */
inline constexpr char brushStampDeclarations[] =
    "precision highp float; uniform sampler2D u_brushTexture; uniform highp vec4 u_color; uniform highp float u_opacity; "
    "uniform int u_do_use_grey_scale; varying highp vec2 tex_coord; ";

/** The second colour. */
inline constexpr char brushSecondColourDeclarations[] = "uniform highp vec4 u_color2; ";

/** canvasGrain (k): the alpha factor of the canvas texture at this fragment, with
    S = u_canvasTextureStrength: t = min (S / 0.35, 1); the grain term applies in full
    from S = 0.35 and not at all at S = 0. Needs contrastSnippet. */
inline constexpr char brushCanvasGrainFunction[] =
    "uniform sampler2D u_canvasTexture; uniform highp float u_canvasTextureScale; uniform highp vec2 u_canvasTextureResolution; "
    "uniform highp float u_canvasTextureStrength; uniform highp vec2 u_pos; "
    "highp float canvasGrain(highp float k) { highp float S = u_canvasTextureStrength; "
    "highp vec2 p = (gl_FragCoord.xy + u_pos) / u_canvasTextureScale; highp vec2 w = mod(p, u_canvasTextureResolution); "
    "highp float g = 1.0 - texture2D(u_canvasTexture, w / u_canvasTextureResolution).r; highp float t = min(S / 0.35, 1.0); "
    "return (1.0 - t) + t * min(contrast(g, S * k) * (1.0 + (1.0 - S * 0.5)) * 1.0, 1.0); } ";

/** spillFactor (paint): 1 - min (|k(paint) - k(photo)| x 1.65 x u_spill, 1) with
    k (c) = sqrt (0.241 r^2 + 0.691 g^2 + 0.068 b^2), the photo read at this fragment.
    Needs swizzleSnippet. */
inline constexpr char brushSpillFunction[] =
    "uniform sampler2D u_origImage; uniform highp vec2 u_resolution; uniform highp float u_spill; "
    "highp float weightedBrightness(highp vec3 c) { return sqrt(0.241 * c.r * c.r + 0.691 * c.g * c.g + 0.068 * c.b * c.b); } "
    "highp float spillFactor(highp vec3 paint) { highp vec3 o = swizzleIn(texture2D(u_origImage, gl_FragCoord.xy / u_resolution)).rgb; "
    "return 1.0 - min(abs(weightedBrightness(paint) - weightedBrightness(o)) * 1.65 * u_spill, 1.0); } ";

/** depthNormal (n) = normalize (mix ((0, 0, 1), normalize (n), u_depth)). */
inline constexpr char brushDepthNormalFunction[] =
    "uniform highp float u_depth; "
    "highp vec3 depthNormal(highp vec3 n) { return normalize(mix(vec3(0.0, 0.0, 1.0), normalize(n), u_depth)); } ";

/** The light uniforms. */
inline constexpr char brushLightDeclarations[] =
    "uniform highp vec3 lightNormal; uniform highp vec4 lightColor; uniform highp float lightAdjuster; uniform highp float shadowAdjuster; ";

/** lightFormA (rgb, n): s = dot (L, n) / length (n); above L.z lightens by
    C.rgb (s - L.z) C.a lightAdjuster, otherwise darkens by C.rgb (L.z - s) C.a
    shadowAdjuster. */
inline constexpr char brushLightFormAFunction[] =
    "highp vec3 lightFormA(highp vec3 rgb, highp vec3 n) { highp float s = dot(lightNormal, n) / length(n); "
    "if (s > lightNormal.z) { return rgb + lightColor.rgb * (s - lightNormal.z) * lightColor.a * lightAdjuster; } "
    "return rgb - lightColor.rgb * (lightNormal.z - s) * lightColor.a * shadowAdjuster; } ";

/** lightFormB (rgb, n, D): s = dot (n, L); above L.z lightens by
    C.rgb (s - L.z) C.a lightAdjuster D, otherwise darkens by C.rgb h C.a shadowAdjuster D
    with h = clamp ((L.z - s) / max (L.z + 1, 1e-4), 0, 1): a light from straight below
    (L.z = -1) would make 0 / 0 where s = L.z. */
inline constexpr char brushLightFormBFunction[] =
    "highp vec3 lightFormB(highp vec3 rgb, highp vec3 n, highp float D) { highp float s = dot(n, lightNormal); "
    "if (s > lightNormal.z) { return rgb + lightColor.rgb * (s - lightNormal.z) * lightColor.a * lightAdjuster * D; } "
    "highp float h = clamp((lightNormal.z - s) / max(lightNormal.z + 1.0, 1e-4), 0.0, 1.0); "
    "return rgb - lightColor.rgb * h * lightColor.a * shadowAdjuster * D; } ";

/** Opens main: samples the brush, runs the mask branch, makes the tint colour. */
inline constexpr char brushMainOpening[] =
    "void main() { highp vec4 brush = texture2D(u_brushTexture, tex_coord); "
    "if (!(u_do_use_grey_scale > 0)) { gl_FragColor = vec4(brush.r * brush.a, brush.r * brush.a, brush.r * brush.a, brush.a * u_opacity); return; } "
    "highp vec4 colour = vec4(u_color.rgb, u_color.a * u_opacity * brush.a); ";

/** The second tint colour, inside main. */
inline constexpr char brushMainSecondColour[] =
    "highp vec4 colour2 = vec4(u_color2.rgb, u_color2.a * u_opacity * brush.a); ";

//==============================================================================
// Main texts of the stamp programs (joined behind the snippets below).

inline constexpr char brushTintMainEnd[] = "gl_FragColor = colour; }";

inline constexpr char brushCanvasTintMainEnd[] = "colour.a = colour.a * canvasGrain(0.125); gl_FragColor = colour; }";

inline constexpr char brushSpillBumpMainEnd[] =
    "uniform highp vec2 u_brush_tex_resolution; "
    "highp float brushAlphaAt(highp float i, highp float j) { highp vec2 e = 1.5 / u_brush_tex_resolution; "
    "return texture2D(u_brushTexture, tex_coord + vec2(i * e.x, j * e.y)).a; } "
    "void main() { highp vec4 brush = texture2D(u_brushTexture, tex_coord); "
    "if (!(u_do_use_grey_scale > 0)) { gl_FragColor = vec4(brush.r * brush.a, brush.r * brush.a, brush.r * brush.a, brush.a * u_opacity); return; } "
    "highp vec4 colour = vec4(u_color.rgb, u_color.a * u_opacity * brush.a); "
    "colour.a = colour.a * canvasGrain(0.125); colour.a = colour.a * spillFactor(u_color.rgb); "
    "highp vec3 n = vec3((brushAlphaAt(-1.0, -1.0) + brushAlphaAt(-1.0, 0.0) + brushAlphaAt(-1.0, 1.0)) "
    "- (brushAlphaAt(1.0, -1.0) + brushAlphaAt(1.0, 0.0) + brushAlphaAt(1.0, 1.0)), "
    "(brushAlphaAt(-1.0, -1.0) + brushAlphaAt(0.0, -1.0) + brushAlphaAt(1.0, -1.0)) "
    "- (brushAlphaAt(-1.0, 1.0) + brushAlphaAt(0.0, 1.0) + brushAlphaAt(1.0, 1.0)), 1.0); "
    "colour.rgb = lightFormA(colour.rgb, depthNormal(n)); gl_FragColor = colour; }";

inline constexpr char brushTwoColorFadeMainEnd[] =
    "highp float f = texture2D(u_fadeTextureID, fade1_Tex_coord).r; colour = mix(colour, colour2, f); "
    "colour.a = colour.a * canvasGrain(0.125); colour.a = colour.a * spillFactor(colour.rgb); gl_FragColor = colour; }";

inline constexpr char brushFadeDeclarations[] =
    "uniform sampler2D u_fadeTextureID; varying highp vec2 fade1_Tex_coord; varying highp vec2 fade2_Tex_coord; ";

inline constexpr char brushMultiColorMix[] =
    "highp float y = dot(brush.rgb, vec3(0.299, 0.587, 0.114)); colour = mix(colour2, colour, y); "
    "colour.a = colour.a * canvasGrain(0.25); ";

inline constexpr char brushMultiColorMainEnd[] = "colour.a = colour.a * spillFactor(colour.rgb); gl_FragColor = colour; }";

inline constexpr char brushNormalDeclarations[] =
    "uniform sampler2D u_normalTexture; uniform highp vec2 u_brush_tex_resolution; uniform highp vec3 u_options; ";

/** The smoothed normal texel (weights 0.077 diagonal, 0.123 side, 0.200 centre), its
    normal (N.r - 0.5, N.g - 0.5, 0.5), the depth normal and light form B with
    D = N.a x u_options.g. The spill is not applied here. */
inline constexpr char brushSurfaceNormalMainEnd[] =
    "highp vec2 t = 1.0 / u_brush_tex_resolution; "
    "highp vec4 N = 0.077 * (texture2D(u_normalTexture, tex_coord + vec2(t.x, t.y)) + texture2D(u_normalTexture, tex_coord + vec2(-t.x, t.y)) "
    "+ texture2D(u_normalTexture, tex_coord + vec2(t.x, -t.y)) + texture2D(u_normalTexture, tex_coord + vec2(-t.x, -t.y))) "
    "+ 0.123 * (texture2D(u_normalTexture, tex_coord + vec2(t.x, 0.0)) + texture2D(u_normalTexture, tex_coord + vec2(-t.x, 0.0)) "
    "+ texture2D(u_normalTexture, tex_coord + vec2(0.0, t.y)) + texture2D(u_normalTexture, tex_coord + vec2(0.0, -t.y))) "
    "+ 0.200 * texture2D(u_normalTexture, tex_coord); "
    "highp vec3 n = vec3(N.r - 0.5, N.g - 0.5, 0.5); "
    "colour.rgb = lightFormB(colour.rgb, depthNormal(n), N.a * u_options.g); gl_FragColor = colour; }";

//==============================================================================
// The stamp fragment programs.

/** The plain tint: the colour through the brush's alpha. */
inline constexpr const char* tintFragmentShader =
    joinedShaderText<swizzleSnippet, brushStampDeclarations, brushMainOpening, brushTintMainEnd>;

/** The tint with the canvas grain (k = 0.125). */
inline constexpr const char* canvasTintFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushStampDeclarations, brushCanvasGrainFunction,
                     brushMainOpening, brushCanvasTintMainEnd>;

/** The tint with grain (0.125), spill against u_color and a relief lit from the
    brush alpha's slopes (light form A). */
inline constexpr const char* spillBumpFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushStampDeclarations, brushCanvasGrainFunction, brushSpillFunction,
                     brushDepthNormalFunction, brushLightDeclarations, brushLightFormAFunction, brushSpillBumpMainEnd>;

/** u_color faded to u_color2 by the fade sheet's red, with grain (0.125) and spill. */
inline constexpr const char* twoColorFadeFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushStampDeclarations, brushSecondColourDeclarations, brushFadeDeclarations,
                     brushCanvasGrainFunction, brushSpillFunction, brushMainOpening, brushMainSecondColour, brushTwoColorFadeMainEnd>;

/** Bright brush texels take u_color, dark ones u_color2; grain (0.25) and spill. */
inline constexpr const char* multiColorFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushStampDeclarations, brushSecondColourDeclarations,
                     brushCanvasGrainFunction, brushSpillFunction, brushMainOpening, brushMainSecondColour,
                     brushMultiColorMix, brushMultiColorMainEnd>;

/** The multi-colour mix and grain (0.25), lit from the normal sheet (light form B). */
inline constexpr const char* multiColorSurfaceNormalFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushStampDeclarations, brushSecondColourDeclarations,
                     brushNormalDeclarations, brushCanvasGrainFunction, brushDepthNormalFunction, brushLightDeclarations,
                     brushLightFormBFunction, brushMainOpening, brushMainSecondColour, brushMultiColorMix,
                     brushSurfaceNormalMainEnd>;

//==============================================================================
// Building blocks of the relief, depth-only, charcoal and colour-brush programs.

/** lightFormC (rgb, n, D): s = dot (L, n); above L.z lightens by
    C.rgb ((s - L.z)^3 x 16) C.a lightAdjuster D, otherwise darkens by
    C.rgb (L.z - s) C.a shadowAdjuster D. */
inline constexpr char brushLightFormCFunction[] =
    "highp vec3 lightFormC(highp vec3 rgb, highp vec3 n, highp float D) { highp float s = dot(lightNormal, n); "
    "if (s > lightNormal.z) { highp float d = s - lightNormal.z; return rgb + lightColor.rgb * (d * d * d * 16.0) * lightColor.a * lightAdjuster * D; } "
    "return rgb - lightColor.rgb * (lightNormal.z - s) * lightColor.a * shadowAdjuster * D; } ";

/** The per-stamp options (y: depth strength of the lit brushes). */
inline constexpr char brushOptionsDeclarations[] = "uniform highp vec3 u_options; ";

/** The brush normal of sheets holding encoded normals, mixed from flat by u_depth. */
inline constexpr char brushNormalFromBrushFunction[] =
    "highp vec3 brushNormal(highp vec4 b) { return depthNormal(vec3(b.r - 0.5, b.g - 0.5, 0.5)); } ";

inline constexpr char brushTwoColorNormalMainEnd[] =
    "highp float f = texture2D(u_fadeTextureID, fade1_Tex_coord).r; colour = mix(colour, colour2, f * 0.5); "
    "colour.a = colour.a * canvasGrain(0.125); colour.a = colour.a * spillFactor(colour.rgb); "
    "colour.rgb = lightFormC(colour.rgb, brushNormal(brush), u_options.g); gl_FragColor = colour; }";

/** Declarations of the depth-only programs (no mask branch, no u_color). */
inline constexpr char brushDepthOnlyDeclarations[] =
    "precision highp float; uniform sampler2D u_brushTexture; uniform highp float u_opacity; varying highp vec2 tex_coord; ";

inline constexpr char brushDepthOnlyMain[] =
    "uniform sampler2D u_origImage; uniform highp vec2 u_origImageTextureResolution; "
    "void main() { highp vec4 brush = texture2D(u_brushTexture, tex_coord); "
    "highp vec4 colour = swizzleIn(texture2D(u_origImage, gl_FragCoord.xy / u_origImageTextureResolution)); "
    "colour.a = u_opacity * brush.a; colour.rgb = lightFormC(colour.rgb, brushNormal(brush), u_options.g); gl_FragColor = colour; }";

inline constexpr char brushDepthOnlyGrayMain[] =
    "void main() { highp vec4 brush = texture2D(u_brushTexture, tex_coord); "
    "highp vec4 colour = vec4(0.5, 0.5, 0.5, u_opacity * brush.a); "
    "colour.rgb = lightFormC(colour.rgb, brushNormal(brush), u_options.g); gl_FragColor = colour; }";

/** Charcoal: the grain anchored to canvasOffset, shown even at strength 0. */
inline constexpr char brushCharcoalMainEnd[] =
    "uniform highp vec2 canvasOffset; "
    "void main() { highp vec4 brush = texture2D(u_brushTexture, tex_coord); "
    "if (!(u_do_use_grey_scale > 0)) { gl_FragColor = vec4(brush.r * brush.a, brush.r * brush.a, brush.r * brush.a, brush.a * u_opacity); return; } "
    "highp vec4 colour = vec4(u_color.rgb, u_color.a * u_opacity * brush.a); highp float S = u_canvasTextureStrength; "
    "highp vec2 p = (gl_FragCoord.xy + canvasOffset) / u_canvasTextureScale; highp vec2 w = mod(p, u_canvasTextureResolution); "
    "highp float g = 1.0 - texture2D(u_canvasTexture, w / u_canvasTextureResolution).r; "
    "colour.a = colour.a * min(g * (0.1 + S * 0.9) / 0.35, 1.0); colour.a = colour.a * spillFactor(u_color.rgb); gl_FragColor = colour; }";

/** The canvas-texture uniforms without the grain function (charcoal reads them itself). */
inline constexpr char brushCanvasTextureDeclarations[] =
    "uniform sampler2D u_canvasTexture; uniform highp float u_canvasTextureScale; uniform highp vec2 u_canvasTextureResolution; "
    "uniform highp float u_canvasTextureStrength; ";

/** blendPixel, sepiaPixel, sepiaPixelSmooth and sepiaBlendPixel (the colour brushes use
    the last). */
inline constexpr char sepiaSnippet[] =
    "highp vec4 blendPixel(highp vec4 src, highp vec4 blendColour, highp float t) { return src * (1.0 - t) + blendColour * t; } "
    "highp vec4 sepiaAmount(highp vec4 blendColour, highp vec4 src, highp float opacity, highp float amount) { highp vec4 r; "
    "if (amount < 0.5) { r = vec4(blendPixel(vec4(0.0, 0.0, 0.0, 1.0), blendColour, amount * 2.0).rgb, 1.0); } "
    "else { r = vec4(blendPixel(vec4(1.0, 1.0, 1.0, 1.0), blendColour, 1.0 - (amount - 0.5) * 2.0).rgb, 1.0); } "
    "r.rgb = blendPixel(r, src, 1.0 - opacity).rgb; r.a = src.a; return r; } "
    "highp vec4 sepiaPixel(highp vec4 blendColour, highp vec4 src, highp float opacity) { "
    "return sepiaAmount(blendColour, src, opacity, 0.15 * src.r + 0.8 * src.g + 0.05 * src.b); } "
    "highp vec4 sepiaPixelSmooth(highp vec4 blendColour, highp vec4 src, highp float opacity) { "
    "return sepiaAmount(blendColour, src, opacity, 0.25 + (0.15 * src.r + 0.8 * src.g + 0.05 * src.b) * 0.5); } "
    "highp vec4 sepiaBlendPixel(highp vec4 blendColour, highp vec4 src, highp float t) { "
    "return vec4(blendPixel(src, blendColour, t).rgb, src.a); } ";

inline constexpr char brushColorBrushMain[] =
    "precision highp float; uniform sampler2D u_brushTexture; uniform highp float sepiaStrength; "
    "varying highp vec2 tex_coord; varying highp float _opacity; varying highp vec4 _color; varying highp vec3 _options; "
    "void main() { highp vec4 c = texture2D(u_brushTexture, tex_coord); c.a = c.a * _opacity; "
    "gl_FragColor = sepiaBlendPixel(_color, c, sepiaStrength); }";

inline constexpr char brushColorBrushCanvasMain[] =
    "precision highp float; uniform sampler2D u_brushTexture; uniform highp float sepiaStrength; "
    "uniform sampler2D u_canvasTexture; uniform highp float u_canvasTextureScale; uniform highp vec2 u_canvasTextureResolution; "
    "varying highp vec2 tex_coord; varying highp float _opacity; varying highp vec4 _color; varying highp vec3 _options; "
    "varying highp float _textureStrength; varying highp vec2 u_pos; "
    "void main() { highp float S = _textureStrength; highp vec2 p = (gl_FragCoord.xy + u_pos) / u_canvasTextureScale; "
    "highp vec2 w = mod(p, u_canvasTextureResolution); highp float g = 1.0 - texture2D(u_canvasTexture, w / u_canvasTextureResolution).r; "
    "highp float t = min(S / 0.35, 1.0); highp vec4 c = texture2D(u_brushTexture, tex_coord); c.a = c.a * _opacity; "
    "c = sepiaBlendPixel(_color, c, sepiaStrength); "
    "c.a = c.a * ((1.0 - t) + t * min(contrast(g, S * 0.125) * (1.0 + (1.0 - S * 0.5)) * 1.0, 1.0)); gl_FragColor = c; }";

/** Stamps drawn many to one call: every vertex carries its stamp's placement
    (translation x pivot x rotation x -pivot), texture coordinates, colour, opacity and
    options. */
inline constexpr char batchedSpriteVertexShader[] =
    "attribute vec4 a_position; attribute vec2 a_pivot; attribute vec2 a_translation; attribute float a_orientation; "
    "attribute vec3 a_options; attribute vec2 a_texcoord; attribute vec4 a_color; attribute float a_opacity; "
    "uniform mat4 u_projection_mat; varying vec2 tex_coord; varying float _opacity; varying vec4 _color; varying vec3 _options; "
    "void main() { float c = cos(a_orientation); float s = sin(a_orientation); vec2 p = a_position.xy - a_pivot; "
    "vec2 turned = vec2(c * p.x - s * p.y, s * p.x + c * p.y) + a_pivot + a_translation; "
    "gl_Position = u_projection_mat * vec4(turned, a_position.z, a_position.w); "
    "tex_coord = a_texcoord; _opacity = a_opacity; _color = a_color; _options = a_options; }";

/** batchedSpriteVertexShader passing the texture strength and the stamp's position on. */
inline constexpr char batchedTexturedSpriteVertexShader[] =
    "attribute vec4 a_position; attribute vec2 a_pivot; attribute vec2 a_translation; attribute float a_orientation; "
    "attribute vec3 a_options; attribute vec2 a_texcoord; attribute vec4 a_color; attribute float a_opacity; attribute float a_TextureStrength; "
    "uniform mat4 u_projection_mat; varying vec2 tex_coord; varying float _opacity; varying vec4 _color; varying vec3 _options; "
    "varying float _textureStrength; varying vec2 u_pos; "
    "void main() { float c = cos(a_orientation); float s = sin(a_orientation); vec2 p = a_position.xy - a_pivot; "
    "vec2 turned = vec2(c * p.x - s * p.y, s * p.x + c * p.y) + a_pivot + a_translation; "
    "gl_Position = u_projection_mat * vec4(turned, a_position.z, a_position.w); "
    "tex_coord = a_texcoord; _opacity = a_opacity; _color = a_color; _options = a_options; "
    "_textureStrength = a_TextureStrength; u_pos = a_translation; }";

/** The two-colour fade at half strength, grain (0.125), spill and light form C from
    the brush's own normal with D = u_options.y. */
inline constexpr const char* twoColorNormalFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushStampDeclarations, brushSecondColourDeclarations, brushFadeDeclarations,
                     brushOptionsDeclarations, brushCanvasGrainFunction, brushSpillFunction, brushDepthNormalFunction,
                     brushLightDeclarations, brushLightFormCFunction, brushNormalFromBrushFunction, brushMainOpening,
                     brushMainSecondColour, brushTwoColorNormalMainEnd>;

/** The reference photo under the dab, alpha opacity x brush alpha, lit (form C). */
inline constexpr const char* depthOnlyFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushDepthOnlyDeclarations, brushOptionsDeclarations, brushDepthNormalFunction,
                     brushLightDeclarations, brushLightFormCFunction, brushNormalFromBrushFunction, brushDepthOnlyMain>;

/** Mid-grey, alpha opacity x brush alpha, lit (form C). */
inline constexpr const char* depthOnlyGrayFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushDepthOnlyDeclarations, brushOptionsDeclarations, brushDepthNormalFunction,
                     brushLightDeclarations, brushLightFormCFunction, brushNormalFromBrushFunction, brushDepthOnlyGrayMain>;

/** u_color thinned by paper grain anchored at canvasOffset, and spill against u_color. */
inline constexpr const char* charcoalFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushStampDeclarations, brushCanvasTextureDeclarations, brushSpillFunction,
                     brushCharcoalMainEnd>;

/** The brush texel, alpha x vertex opacity, blended toward the vertex colour by sepiaStrength. */
inline constexpr const char* colorBrushFragmentShader = joinedShaderText<sepiaSnippet, contrastSnippet, swizzleSnippet, brushColorBrushMain>;

/** colorBrushFragmentShader with the canvas grain of the vertex texture strength. */
inline constexpr const char* colorBrushCanvasFragmentShader =
    joinedShaderText<sepiaSnippet, contrastSnippet, swizzleSnippet, brushColorBrushCanvasMain>;

//==============================================================================
// The dual-pass relief programs.

/** wetFactor (): min ((c + single x u_singleDabReliefFusion) x u_depthFusion, 0.9) with
    c = options.z >= 0.0005 (a stamp continuing a stroke) and single = 0.0001 <= z < 0.0005
    (a single dab). */
inline constexpr char brushWetFactorFunction[] =
    "uniform highp float u_depthFusion; uniform highp float u_singleDabReliefFusion; "
    "highp float wetFactor() { highp float c = step(0.0005, u_options.z); highp float single = step(0.0001, u_options.z) * (1.0 - c); "
    "return min((c + single * u_singleDabReliefFusion) * u_depthFusion, 0.9); } ";

/** canvasAlpha (k): 1 unless the strength is above 0, else the grain as a number;
    raised to u_canvasNormalStrength (kept off 0 so pow stays defined). */
inline constexpr char brushCanvasAlphaFunction[] =
    "uniform highp float u_canvasNormalStrength; "
    "highp float canvasAlpha(highp float k) { if (!(u_canvasTextureStrength > 0.0)) { return 1.0; } return canvasGrain(k); } "
    "highp float canvasCoverage(highp float k) { return pow(max(canvasAlpha(k), 1e-6), u_canvasNormalStrength); } ";

inline constexpr char brushDualPassColorMainEnd[] =
    "colour = mix(colour2, colour, y); colour.a = colour.a * canvasGrain(0.0625); colour.a = colour.a * spillFactor(colour.rgb); "
    "gl_FragColor = colour; }";

inline constexpr char brushDualPassLuminance[] = "highp float y = dot(brush.rgb, vec3(0.299, 0.587, 0.114)); ";
inline constexpr char brushDualPassRed[] = "highp float y = brush.r; ";

inline constexpr char brushDualPassNormalMain[] =
    "uniform sampler2D u_normalTexture; "
    "void main() { highp vec4 brush = texture2D(u_brushTexture, tex_coord); highp vec4 N = texture2D(u_normalTexture, tex_coord); "
    "highp vec3 n = N.rgb * 2.0 - 1.0; highp float wet = wetFactor(); n.xy = n.xy * (1.0 - wet * 0.6); N.rgb = n * 0.5 + 0.5; "
    "gl_FragColor = vec4(N.rgb, N.a * brush.a * u_opacity * canvasCoverage(0.0625) * (1.0 - wet * 0.8)); }";

inline constexpr char brushDualPassNormalStampMain[] =
    "void main() { highp vec4 brush = texture2D(u_brushTexture, tex_coord); highp float wet = wetFactor(); "
    "gl_FragColor = vec4(brush.rgb, brush.a * u_opacity * 0.5 * canvasCoverage(0.0625) * (1.0 - wet * 0.8)); }";

inline constexpr char brushReliefHeightMain[] =
    "uniform highp float u_heightCrown; "
    "void main() { highp float a = texture2D(u_brushTexture, tex_coord).a; highp float wet = wetFactor(); "
    "highp float crown = smoothstep(0.0, 0.6, a); highp float height = (0.35 + 0.65 * u_options.y) * (1.0 - u_heightCrown * (1.0 - crown)); "
    "gl_FragColor = vec4(height, height, height, a * u_opacity * (1.0 - wet * 0.8)); }";

/** The height lookup of the full-screen relief passes, with the optional relief guide. */
inline constexpr char brushReliefHeightLookup[] =
    "precision highp float; uniform sampler2D u_heightTexture; uniform sampler2D u_reliefGuide; uniform highp float u_reliefGuideEnabled; "
    "uniform highp float u_reliefDepthGain; "
    "highp float heightAt(highp vec2 p) { highp float gain = u_reliefDepthGain; "
    "if (u_reliefGuideEnabled > 0.5) { gain = mix(1.0, u_reliefDepthGain, texture2D(u_reliefGuide, p).r); } "
    "return texture2D(u_heightTexture, p).r * gain; } ";

/** Cast shadow (red) by a march of at most 24 samples toward the light, stopping after
    u_steps, and occlusion (green) from a ring of heights; both dithered by 1/255. */
inline constexpr char brushReliefShadowMain[] =
    "varying highp vec2 textureCoordinate; uniform highp vec2 u_resolution; uniform highp float u_heightSoften; "
    "uniform highp float u_steps; uniform highp float u_stepPx; uniform highp vec2 u_lightDir; uniform highp float u_reliefScale; "
    "uniform highp float u_lightSlope; uniform highp float u_shadowSoftness; uniform highp float u_aoRadius; "
    "void main() { highp vec2 uv = textureCoordinate; highp vec2 texel = 1.0 / u_resolution; highp float h0 = heightAt(uv); "
    "if (u_heightSoften > 0.01) { highp vec2 o = u_heightSoften * texel; "
    "h0 = (h0 + heightAt(uv + vec2(o.x, 0.0)) + heightAt(uv - vec2(o.x, 0.0)) + heightAt(uv + vec2(0.0, o.y)) + heightAt(uv - vec2(0.0, o.y))) * 0.2; } "
    "highp float occ = 0.0; highp float occDist = u_steps * u_stepPx; "
    "for (int i = 1; i <= 24; i++) { highp float fi = float(i); if (fi > u_steps) { break; } "
    "highp float t = (fi - 1.0) / u_steps; highp float dist = fi * u_stepPx * mix(0.5, 1.25, t); "
    "highp float rise = (heightAt(uv + u_lightDir * dist * texel) - h0) * u_reliefScale - u_lightSlope * dist; "
    "if (rise / dist > occ) { occ = rise / dist; occDist = dist; } } "
    "highp float reach = u_steps * u_stepPx; highp float dt = clamp(occDist / reach, 0.0, 1.0); "
    "highp float knee = (0.15 + 0.9 * u_shadowSoftness) * (1.0 + 2.0 * dt); highp float shadow = occ / (occ + knee) * (1.0 - 0.6 * dt); "
    "highp vec2 r = u_aoRadius * texel; "
    "highp float blurred = (h0 + heightAt(uv + vec2(r.x * 0.5, 0.0)) + heightAt(uv - vec2(r.x * 0.5, 0.0)) + heightAt(uv + vec2(0.0, r.y * 0.5)) "
    "+ heightAt(uv - vec2(0.0, r.y * 0.5)) + heightAt(uv + vec2(r.x, 0.0)) + heightAt(uv - vec2(r.x, 0.0)) + heightAt(uv + vec2(0.0, r.y)) "
    "+ heightAt(uv - vec2(0.0, r.y))) * 0.11111; "
    "highp float q = max((blurred - h0) * u_reliefScale, 0.0); highp float ao = q * q / (q * q + 1.0); "
    "highp float e = (fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) - 0.5) / 255.0; "
    "gl_FragColor = vec4(clamp(shadow + e, 0.0, 1.0), clamp(ao + e, 0.0, 1.0), 0.0, 1.0); }";

/** Relights the colour texture from the accumulated normals (light form D gated by the
    cast shadow, a specular term, shadow and occlusion darkening); R, G, B, A out. */
inline constexpr char brushReliefLightingMain[] =
    "precision highp float; uniform sampler2D u_colorTexture; uniform sampler2D u_normalTexture; uniform sampler2D u_shadowAOTexture; "
    "uniform sampler2D u_reliefGuide; uniform highp float u_reliefGuideEnabled; uniform highp float u_reliefDepthGain; "
    "uniform highp vec2 u_resolution; uniform highp float u_softenSurfaceNormals; uniform highp float u_dampenSurfaceNormals; "
    "uniform highp float u_depth; uniform highp vec3 lightNormal; uniform highp vec4 lightColor; uniform highp float lightAdjuster; "
    "uniform highp float shadowAdjuster; uniform highp float u_castShadowStrength; uniform highp float u_baseCastShadowStrength; "
    "uniform highp float u_aoStrength; uniform highp float u_specularStrength; uniform highp float u_shininess; "
    "void main() { highp vec2 uv = gl_FragCoord.xy / u_resolution; highp vec4 colour = swizzleIn(texture2D(u_colorTexture, uv)); "
    "highp vec4 N = texture2D(u_normalTexture, uv); "
    "if (u_softenSurfaceNormals > 0.0) { highp vec2 o = u_softenSurfaceNormals / u_resolution; "
    "N = (N + texture2D(u_normalTexture, uv + vec2(o.x * 0.5, 0.0)) + texture2D(u_normalTexture, uv - vec2(o.x * 0.5, 0.0)) "
    "+ texture2D(u_normalTexture, uv + vec2(0.0, o.y * 0.5)) + texture2D(u_normalTexture, uv - vec2(0.0, o.y * 0.5)) "
    "+ texture2D(u_normalTexture, uv + vec2(o.x, 0.0)) + texture2D(u_normalTexture, uv - vec2(o.x, 0.0)) "
    "+ texture2D(u_normalTexture, uv + vec2(0.0, o.y)) + texture2D(u_normalTexture, uv - vec2(0.0, o.y))) * 0.11111; } "
    "if (N.a > 0.001) { highp vec3 n = N.rgb * 2.0 - 1.0; "
    "if (u_dampenSurfaceNormals > 0.0) { n.xy = n.xy * (1.0 - u_dampenSurfaceNormals); } "
    "highp float w = 1.0; if (u_reliefGuideEnabled > 0.5) { w = texture2D(u_reliefGuide, uv).r; } "
    "n.xy = n.xy * mix(1.0, u_reliefDepthGain, w); "
    "highp vec3 normal = normalize(mix(vec3(0.0, 0.0, 1.0), n, u_depth)); highp vec3 L = normalize(lightNormal); highp float D = clamp(N.a, 0.0, 1.0); "
    "highp float shadow = 0.0; highp float ao = 0.0; "
    "if (u_castShadowStrength > 0.001 || u_aoStrength > 0.001) { highp vec4 T = texture2D(u_shadowAOTexture, uv); "
    "highp float strength = u_castShadowStrength; if (u_reliefGuideEnabled > 0.5) { strength = mix(u_baseCastShadowStrength, u_castShadowStrength, w); } "
    "shadow = T.r * strength; ao = T.g * u_aoStrength; } "
    "highp float G = 1.0 - shadow; highp float s = dot(normal, L); "
    "if (s > L.z) { colour.rgb = colour.rgb + lightColor.rgb * ((s - L.z) * G) * lightColor.a * lightAdjuster * D; } "
    "else { highp float h = clamp((L.z - s) / max(L.z + 1.0, 1e-4), 0.0, 1.0); colour.rgb = colour.rgb - lightColor.rgb * h * lightColor.a * shadowAdjuster * D; } "
    "if (u_specularStrength > 0.001) { highp vec3 hv = L + vec3(0.0, 0.0, 1.0); "
    "highp vec3 halfway = dot(hv, hv) > 1e-8 ? normalize(hv) : vec3(0.0, 0.0, 1.0); "
    "highp float flatSpecular = pow(max(halfway.z, 0.0), u_shininess); highp float sp = pow(max(dot(normal, halfway), 0.0), u_shininess); "
    "sp = max(sp - flatSpecular, 0.0) * u_specularStrength * D * u_depth; sp = sp * (1.0 - 0.5 * sp); "
    "colour.rgb = colour.rgb + lightColor.rgb * sp * lightColor.a * G; } "
    "colour.rgb = colour.rgb * (1.0 - shadow * 0.35 - ao * 0.5); } "
    "gl_FragColor = clamp(colour, 0.0, 1.0); }";

/** u_color2 to u_color by the brush's luminance, grain (0.0625) and spill. */
inline constexpr const char* dualPassColorFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushStampDeclarations, brushSecondColourDeclarations, brushCanvasGrainFunction,
                     brushSpillFunction, brushMainOpening, brushMainSecondColour, brushDualPassLuminance, brushDualPassColorMainEnd>;

/** dualPassColorFragmentShader mixing by the brush's red. */
inline constexpr const char* dualPassColorRedFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushStampDeclarations, brushSecondColourDeclarations, brushCanvasGrainFunction,
                     brushSpillFunction, brushMainOpening, brushMainSecondColour, brushDualPassRed, brushDualPassColorMainEnd>;

/** The normal sheet's normal, flattened by the wet factor, with coverage. */
inline constexpr const char* dualPassNormalFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushDepthOnlyDeclarations, brushOptionsDeclarations, brushCanvasGrainFunction,
                     brushCanvasAlphaFunction, brushWetFactorFunction, brushDualPassNormalMain>;

/** The brush atlas itself as the normal, at half coverage. */
inline constexpr const char* dualPassNormalStampFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushDepthOnlyDeclarations, brushOptionsDeclarations, brushCanvasGrainFunction,
                     brushCanvasAlphaFunction, brushWetFactorFunction, brushDualPassNormalStampMain>;

/** A height per dab (crowned by u_heightCrown) with coverage. */
inline constexpr const char* reliefHeightFragmentShader =
    joinedShaderText<brushDepthOnlyDeclarations, brushOptionsDeclarations, brushWetFactorFunction, brushReliefHeightMain>;

inline constexpr const char* reliefShadowFragmentShader = joinedShaderText<brushReliefHeightLookup, brushReliefShadowMain>;

inline constexpr const char* reliefLightingFragmentShader = joinedShaderText<swizzleSnippet, brushReliefLightingMain>;

//==============================================================================
// The canvas transfer programs.

inline constexpr char premultiplyInputMainText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "void main() { highp vec4 t = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); t.rgb = t.rgb * t.a; gl_FragColor = t; }";

inline constexpr char swizzleOutputMainText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "void main() { gl_FragColor = swizzleOut(texture2D(inputImageTexture, textureCoordinate)); }";

inline constexpr char unpremultiplyOutputMainText[] =
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "void main() { highp vec4 t = texture2D(inputImageTexture, textureCoordinate); "
    "if (t.a > 0.0) { t.r = t.r / t.a; t.g = t.g / t.a; t.b = t.b / t.a; } else { t = vec4(0.0); } "
    "gl_FragColor = swizzleOut(t); }";

/** An image's A, R, G, B texels to premultiplied R, G, B, A. */
inline constexpr const char* premultiplyInputFragmentShader = joinedShaderText<swizzleSnippet, premultiplyInputMainText>;

/** R, G, B, A texels to A, R, G, B as they are. */
inline constexpr const char* swizzleOutputFragmentShader = joinedShaderText<swizzleSnippet, swizzleOutputMainText>;

/** Premultiplied R, G, B, A texels to straight A, R, G, B (all 0 where alpha is 0). */
inline constexpr const char* unpremultiplyOutputFragmentShader = joinedShaderText<swizzleSnippet, unpremultiplyOutputMainText>;
