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
// The wet-oil and paint-flow programs.

/** The screen dither: (hash of the fragment position - 0.5) / 255. */
inline constexpr char brushDitherFunction[] =
    "highp float screenDither() { return (fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) - 0.5) / 255.0; } ";

inline constexpr char brushWetOilMainEnd[] =
    "colour = mix(colour2, colour, y); colour.a = colour.a * canvasGrain(0.0625); colour.a = colour.a * spillFactor(colour.rgb); "
    "highp vec4 W = texture2D(u_wetCanvas, gl_FragCoord.xy / u_resolution); highp float coverage = smoothstep(0.04, 0.60, W.a); "
    "highp vec3 wet = W.rgb / max(W.a, 0.02); highp float pickup = min(max(u_wetness, u_options.z) * coverage, 0.85); "
    "colour.rgb = mix(colour.rgb, wet, pickup) + screenDither() * pickup; gl_FragColor = colour; }";

inline constexpr char brushWetOilDeclarations[] = "uniform sampler2D u_wetCanvas; uniform highp float u_wetness; ";

inline constexpr char brushPaintFieldMain[] =
    "precision highp float; uniform sampler2D u_brushTexture; uniform sampler2D u_normalTexture; uniform highp float u_opacity; "
    "uniform highp vec2 u_pos; uniform highp float u_docScale; varying highp vec2 tex_coord; "
    "void main() { highp vec4 b = texture2D(u_brushTexture, tex_coord); highp vec3 n = texture2D(u_normalTexture, tex_coord).rgb * 2.0 - 1.0; "
    "highp float loading = clamp(b.r * 0.85 + length(n.xy) * 0.15, 0.0, 1.0); highp float groove = clamp(0.5 + (n.x + n.y) * 0.25, 0.0, 1.0); "
    "highp vec2 seed = floor(u_pos / max(u_docScale, 0.001) * 0.25); "
    "highp float character = fract(sin(dot(seed, vec2(12.9898, 78.233))) * 43758.5453); "
    "gl_FragColor = vec4(loading, groove, character, b.a * u_opacity); }";

/** flowAt (p): the tensor's (R - B, G - A); flowDir (p, fallback): normalised, or the
    fallback when its squared length is below 0.0001. */
inline constexpr char brushFlowFunctions[] =
    "precision highp float; uniform sampler2D u_tensorTexture; uniform highp float texelWidth; uniform highp float texelHeight; "
    "highp vec2 flowAt(highp vec2 p) { highp vec4 t = swizzleIn(texture2D(u_tensorTexture, p)); return vec2(t.x - t.z, t.y - t.w); } "
    "highp vec2 flowDir(highp vec2 p, highp vec2 fallback) { highp vec2 f = flowAt(p); "
    "if (dot(f, f) < 0.0001) { return fallback; } return normalize(f); } "
    "highp float turnSign(highp vec2 d, highp vec2 nD) { "
    "return sign(abs(d.x + nD.x) + abs(d.y + nD.y) - abs(d.x - nD.x) - abs(d.y - nD.y)); } ";

inline constexpr char brushFlowBleedMain[] =
    "varying highp vec2 textureCoordinate; uniform sampler2D u_colorTexture; uniform highp float u_bleed; uniform highp float u_docScale; "
    "uniform highp float u_bleedInvSigma; "
    "void main() { highp vec2 uv = textureCoordinate; highp vec4 c0 = swizzleIn(texture2D(u_colorTexture, uv)); "
    "highp float strength = u_bleed * smoothstep(0.2, 0.9, c0.a); "
    "if (strength < 0.004) { gl_FragColor = swizzleOut(c0); return; } "
    "highp vec2 scale = u_docScale * (0.75 + u_bleed * 0.75) * vec2(texelWidth, texelHeight); "
    "highp vec2 d0 = flowDir(uv, vec2(1.0, 0.0)) * scale; highp vec3 centre = c0.rgb / max(c0.a, 0.02); "
    "highp vec3 sum = centre; highp float count = 1.0; "
    "for (int pass = 0; pass < 2; pass++) { highp float way = pass == 0 ? 1.0 : -1.0; highp vec2 d = d0 * way; highp vec2 pos = uv; "
    "for (int i = 0; i < 12; i++) { pos = pos + d; highp vec4 c = swizzleIn(texture2D(u_colorTexture, pos)); "
    "highp vec3 col = c.rgb / max(c.a, 0.02); highp float diff = dot(abs(col - centre), vec3(0.333, 0.333, 0.333)); "
    "highp float weight = smoothstep(0.04, 0.60, c.a) * (1.0 - min(diff * u_bleedInvSigma, 1.0)); "
    "sum = sum + col * weight; count = count + weight; "
    "highp vec2 nD = flowDir(pos, vec2(1.0, 0.0)) * scale * way; d = nD * turnSign(d, nD); } } "
    "highp vec3 outColour = mix(centre, sum / count, strength); gl_FragColor = swizzleOut(vec4(outColour * c0.a, c0.a)); }";

/** The finger pattern: stripe or brush-pattern parameters, participation, core and the
    march across the flow (six steps, stopping for good where the flow turns past the 0.55
    cosine or the gating marks an edge). */
inline constexpr char fingerPullSnippet[] =
    "uniform sampler2D u_gatingTexture; uniform highp float u_hasGating; uniform sampler2D u_stripeTexture; "
    "uniform highp float u_hasStripe; uniform sampler2D u_brushPattern; uniform highp float u_hasBrushPattern; "
    "uniform highp float u_patternWidth; uniform highp float u_patternParticipationBoost; uniform highp float u_patternReachBoost; "
    "uniform highp float u_patternOverlapRelaxation; uniform highp float u_crossBleed; uniform highp float u_streak; "
    "uniform highp float u_docScale; "
    "highp float hash1(highp float n) { return fract(sin(n) * 43758.5453); } "
    "highp vec4 fingerParams(highp vec4 stripe, highp vec2 fragPx) { highp float phase = stripe.r * 3.0; highp float band = floor(phase); "
    "highp float rowFrac = clamp(fract(phase) + (hash1(dot(fragPx, vec2(0.9898, 0.7873))) - 0.5) * 0.16, 0.0, 1.0); "
    "highp float side = mod(band, 2.0) < 0.5 ? -1.0 : 1.0; highp float lenMul = mix(0.9, 0.35 + 1.3 * stripe.b, u_streak); "
    "highp float opacity = mix(1.0, 0.55 + 0.6 * fract(stripe.b * 4.73), u_streak * 0.8); return vec4(rowFrac, side, lenMul, opacity); } "
    "highp vec4 brushPatternAt(highp vec2 uv, highp vec2 flow) { "
    "highp vec2 o = flow * vec2(texelWidth, texelHeight) * u_docScale * (0.25 + 1.75 * u_patternWidth); "
    "highp vec4 p = texture2D(u_brushPattern, uv) * 0.5 + texture2D(u_brushPattern, uv - o) * 0.25 + texture2D(u_brushPattern, uv + o) * 0.25; "
    "return vec4(p.rgb / max(p.a, 0.001), p.a); } "
    "highp vec4 pullParams(highp vec4 stripe, highp vec2 fragPx, highp vec2 uv, highp vec2 flow) { "
    "if (u_hasBrushPattern < 0.5) { return fingerParams(stripe, fragPx); } highp vec4 p = brushPatternAt(uv, flow); "
    "highp float mask = min(smoothstep(0.15 + 0.2 * u_streak, 0.85, p.r) * (1.0 + u_patternParticipationBoost), 1.0); "
    "highp float side = p.b < 0.5 ? -1.0 : 1.0; "
    "highp float reach = (0.35 + 0.8 * p.r + (p.b - 0.5) * (0.2 + 0.4 * u_streak)) * (1.0 + u_patternReachBoost); "
    "highp float k = 1.0 - u_patternOverlapRelaxation; "
    "highp float weight = smoothstep(0.03 * k, 0.18 * k, abs(p.b - 0.5)) * smoothstep(0.08, 0.6, p.a); return vec4(mask, side, reach, weight); } "
    "highp float pullParticipation(highp vec4 stripe, highp vec4 fp) { "
    "if (u_hasBrushPattern > 0.5) { return smoothstep(0.0, 0.25, fp.x - (1.0 - u_crossBleed) * 0.6); } "
    "return step(fract(stripe.b * 5.13), 0.25 + 0.75 * u_crossBleed); } "
    "highp float pullCore(highp vec4 fp) { if (u_hasBrushPattern > 0.5) { return fp.x; } highp float f = 0.10 + 0.22 * u_streak; "
    "return smoothstep(0.0, f, fp.x) * (1.0 - smoothstep(1.0 - f, 1.0, fp.x)); } "
    "highp vec3 fingerMarch(highp vec2 start, highp vec2 flow0, highp float side, highp float stepPx, highp vec2 texel, out highp vec2 posHalf) { "
    "highp vec2 d = vec2(-flow0.y, flow0.x) * side; highp vec2 pos = start; posHalf = start; highp float live = 1.0; highp float travel = 0.0; "
    "for (int i = 0; i < 6; i++) { highp vec2 next = pos + d * stepPx * texel; highp vec2 flowS = flowDir(next, flow0); "
    "highp float ok = step(0.55, abs(dot(flow0, flowS))); "
    "if (u_hasGating > 0.5) { ok = ok * (1.0 - step(0.80, swizzleIn(texture2D(u_gatingTexture, next)).g)); } "
    "live = live * ok; pos = mix(pos, next, live); travel = travel + live; if (i == 2) { posHalf = pos; } "
    "highp vec2 nD = vec2(-flowS.y, flowS.x) * side; highp float s = turnSign(d, nD); "
    "d = mix(d, nD * (s == 0.0 ? 1.0 : s), live); } return vec3(pos, travel); } ";

inline constexpr char brushFingerPullMain[] =
    "precision highp int; varying highp vec2 textureCoordinate; uniform sampler2D u_colorTexture; uniform highp float u_debugView; "
    "void main() { highp vec2 uv = textureCoordinate; highp vec4 c0 = swizzleIn(texture2D(u_colorTexture, uv)); "
    "highp float cover = smoothstep(0.2, 0.9, c0.a); highp float coh = 1.0; highp float edge = 1.0; "
    "if (u_hasGating > 0.5) { highp vec4 g = swizzleIn(texture2D(u_gatingTexture, uv)); coh = smoothstep(0.10, 0.35, g.r); "
    "edge = 1.0 - smoothstep(0.60, 0.90, g.g); } "
    "highp float where = cover * coh * edge; "
    "if (where < 0.004 || (u_hasStripe < 0.5 && u_hasBrushPattern < 0.5) || u_crossBleed < 0.004) { "
    "if (u_debugView > 0.5) { gl_FragColor = swizzleOut(vec4(cover, coh, edge, 1.0) * max(c0.a, 0.5)); } else { gl_FragColor = swizzleOut(c0); } return; } "
    "highp vec2 flow0 = flowDir(uv, vec2(1.0, 0.0)); highp vec2 fragPx = vec2(uv.x / texelWidth, uv.y / texelHeight); "
    "highp vec4 stripe = swizzleIn(texture2D(u_stripeTexture, uv)); highp vec4 fp = pullParams(stripe, fragPx, uv, flow0); "
    "highp float particip = pullParticipation(stripe, fp); highp float core = pullCore(fp); "
    "highp float reachPx = (4.0 + 14.0 * u_crossBleed) * u_docScale * fp.z; highp vec2 posHalf; "
    "highp vec3 m = fingerMarch(uv, flow0, fp.y, reachPx / 6.0, vec2(texelWidth, texelHeight), posHalf); "
    "highp float reachW = smoothstep(0.5, 2.0, m.z); "
    "highp vec4 cEnd = swizzleIn(texture2D(u_colorTexture, m.xy)); highp vec4 cMid = swizzleIn(texture2D(u_colorTexture, posHalf)); "
    "highp float endCov = smoothstep(0.04, 0.60, cEnd.a); highp float midCov = smoothstep(0.04, 0.60, cMid.a); "
    "highp vec3 centre = c0.rgb / max(c0.a, 0.02); "
    "highp vec3 src = mix(cMid.rgb / max(cMid.a, 0.02), cEnd.rgb / max(cEnd.a, 0.02), endCov); highp float srcCov = max(endCov, midCov * 0.8); "
    "highp float guard = 1.0 - smoothstep(0.80, 1.20, dot(abs(src - centre), vec3(0.333, 0.333, 0.333))); "
    "highp float w = where * particip * core * fp.w * srcCov * guard * reachW * (0.75 + 0.25 * u_crossBleed); "
    "highp float ditherScale = u_hasBrushPattern > 0.5 ? min(w, 1.0) : 1.0; "
    "highp vec3 outColour = mix(centre, src, min(w, 0.97)) + ((hash1(dot(fragPx, vec2(12.9898, 78.233))) - 0.5) / 255.0) * ditherScale; "
    "if (u_debugView > 0.5) { gl_FragColor = swizzleOut(vec4(where, particip * core, min(w, 1.0), 1.0) * c0.a); } "
    "else { gl_FragColor = swizzleOut(vec4(outColour * c0.a, c0.a)); } }";

inline constexpr char brushFieldMeltMain[] =
    "varying highp vec2 textureCoordinate; uniform sampler2D u_fieldTexture; uniform highp float u_amount; uniform highp float u_reliefDrag; "
    "uniform highp float u_furrow; uniform highp float u_isNormalMap; "
    "void main() { highp vec2 uv = textureCoordinate; highp vec4 c = texture2D(u_fieldTexture, uv); highp float gate = 1.0; "
    "if (u_hasGating > 0.5) { highp vec4 g = swizzleIn(texture2D(u_gatingTexture, uv)); "
    "gate = smoothstep(0.12, 0.45, g.r) * (1.0 - smoothstep(0.55, 0.85, g.g)); } "
    "highp float melt = u_amount * gate; highp float drag = u_reliefDrag * gate; "
    "if (melt < 0.004 && drag < 0.004) { gl_FragColor = c; return; } "
    "highp vec2 flow0 = flowDir(uv, vec2(1.0, 0.0)); highp vec4 outField = c; "
    "if (melt >= 0.004) { highp vec2 d = vec2(-flow0.y, flow0.x) * vec2(u_docScale * 1.5 * texelWidth, u_docScale * 1.5 * texelHeight); "
    "highp vec4 sum = c; highp float count = 1.0; "
    "for (int pass = 0; pass < 2; pass++) { highp vec2 stepD = pass == 0 ? d : -d; highp vec2 pos = uv; "
    "for (int i = 0; i < 4; i++) { pos = pos + stepD; highp vec2 flowS = flowDir(pos, flow0); "
    "highp float m = smoothstep(0.70, 0.92, abs(dot(flow0, flowS))); sum = sum + texture2D(u_fieldTexture, pos) * m; count = count + m; } } "
    "outField = mix(c, sum / count, melt); } "
    "if ((u_hasStripe > 0.5 || u_hasBrushPattern > 0.5) && drag >= 0.004) { "
    "highp vec2 fragPx = vec2(uv.x / texelWidth, uv.y / texelHeight); highp vec4 stripe = swizzleIn(texture2D(u_stripeTexture, uv)); "
    "highp vec4 fp = pullParams(stripe, fragPx, uv, flow0); highp float particip = pullParticipation(stripe, fp); highp float core = pullCore(fp); "
    "highp float reachPx = (4.0 + 14.0 * u_crossBleed) * u_docScale * fp.z; highp vec2 posHalf; "
    "highp vec3 m = fingerMarch(uv, flow0, fp.y, reachPx / 6.0, vec2(texelWidth, texelHeight), posHalf); "
    "highp float rw = drag * particip * core * fp.w * smoothstep(0.5, 2.0, m.z); "
    "outField.rgb = mix(outField.rgb, texture2D(u_fieldTexture, m.xy).rgb, min(rw, 0.9)); "
    "if (u_isNormalMap > 0.5) { highp float f = 0.5 * (stripe.g - 0.5) + 0.25 * sin(stripe.r * 60.0); "
    "if (u_hasBrushPattern > 0.5) { f = brushPatternAt(uv, flow0).g - 0.5; } "
    "outField.xy = outField.xy + flow0 * f * (u_furrow * rw) * 0.5; } } "
    "gl_FragColor = vec4(outField.rgb, outField.a); }";

/** The dual-pass colour (luminance mix) picking up wet colour from u_wetCanvas. */
inline constexpr const char* wetOilFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushStampDeclarations, brushSecondColourDeclarations, brushOptionsDeclarations,
                     brushWetOilDeclarations, brushCanvasGrainFunction, brushSpillFunction, brushDitherFunction, brushMainOpening,
                     brushMainSecondColour, brushDualPassLuminance, brushWetOilMainEnd>;

/** wetOilFragmentShader mixing by the brush's red. */
inline constexpr const char* wetOilRedFragmentShader =
    joinedShaderText<contrastSnippet, swizzleSnippet, brushStampDeclarations, brushSecondColourDeclarations, brushOptionsDeclarations,
                     brushWetOilDeclarations, brushCanvasGrainFunction, brushSpillFunction, brushDitherFunction, brushMainOpening,
                     brushMainSecondColour, brushDualPassRed, brushWetOilMainEnd>;

/** Per dab: loading, groove, a character per position cell, coverage. */
inline constexpr const char* paintFieldFragmentShader = brushPaintFieldMain;

/** Colour averaged 12 steps each way along the flow. */
inline constexpr const char* flowBleedFragmentShader = joinedShaderText<swizzleSnippet, brushFlowFunctions, brushFlowBleedMain>;

/** Colour pulled across the flow in fingers. */
inline constexpr const char* fingerPullColorFragmentShader =
    joinedShaderText<swizzleSnippet, brushFlowFunctions, fingerPullSnippet, brushFingerPullMain>;

/** A normal or height field melted across the flow and dragged along the fingers. */
inline constexpr const char* fieldMeltFragmentShader =
    joinedShaderText<swizzleSnippet, brushFlowFunctions, fingerPullSnippet, brushFieldMeltMain>;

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
