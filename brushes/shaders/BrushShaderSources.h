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
