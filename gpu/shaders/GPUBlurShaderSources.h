#pragma once

#include "gpu/shaders/GPUShaderSources.h"

//==============================================================================
/*
    The GLSL ES texts of the blur, resize and unsharp filters, kept as the shared texts
    are (see GPUShaderSources.h for the conventions).

    Box blurs sample between texel pairs: with linear filtering a tap at k + 0.5 texels
    is the mean of two texels, so a tap of weight 1 stands for two texels of weight 1/2
    and the centre (weight 0.5) for one. The alpha-weighted variants read premultiplied
    samples in stored order (swizzleIn, deMultiplyAlpha), weight each colour by its alpha,
    keep the centre's alpha and write premultiplied (preMultiplyAlpha, swizzleOut).
*/

// The box texts are joined from shared parts: the declarations and taps at 1.5 and 3.5
// texels ("near"), at 5.5 and 7.5 ("middle") and at 9.5 and 11.5 ("far"), so the 4-, 8-
// and 12-blurs differ only in the parts they take and their divisor.

inline constexpr char boxBlurHeadText[] =
    "precision highp float; uniform sampler2D inputImageTexture; varying highp vec2 centerTextureCoordinate; ";

/** The varyings of the taps at 1.5 and 3.5 texels. */
inline constexpr char boxBlurNearVaryingsText[] =
    "varying highp vec2 oneStepLeftTextureCoordinate; varying highp vec2 oneStepRightTextureCoordinate; varying highp vec2 twoStepsLeftTextureCoordinate; varying highp vec2 twoStepsRightTextureCoordinate; ";

/** The varyings of the taps at 5.5 and 7.5 texels. */
inline constexpr char boxBlurMiddleVaryingsText[] =
    "varying highp vec2 threeStepsLeftTextureCoordinate; varying highp vec2 threeStepsRightTextureCoordinate; varying highp vec2 fourStepsLeftTextureCoordinate; varying highp vec2 fourStepsRightTextureCoordinate; ";

/** The varyings of the taps at 9.5 and 11.5 texels. */
inline constexpr char boxBlurFarVaryingsText[] =
    "varying highp vec2 fiveStepsLeftTextureCoordinate; varying highp vec2 fiveStepsRightTextureCoordinate; varying highp vec2 sixStepsLeftTextureCoordinate; varying highp vec2 sixStepsRightTextureCoordinate; ";

inline constexpr char boxBlurPlainStartText[] =
    "void main() { highp vec4 sum = texture2D(inputImageTexture, centerTextureCoordinate) * 0.5; ";

inline constexpr char boxBlurPlainNearTapsText[] =
    "sum += texture2D(inputImageTexture, oneStepLeftTextureCoordinate); "
    "sum += texture2D(inputImageTexture, oneStepRightTextureCoordinate); "
    "sum += texture2D(inputImageTexture, twoStepsLeftTextureCoordinate); "
    "sum += texture2D(inputImageTexture, twoStepsRightTextureCoordinate); ";

inline constexpr char boxBlurPlainMiddleTapsText[] =
    "sum += texture2D(inputImageTexture, threeStepsLeftTextureCoordinate); "
    "sum += texture2D(inputImageTexture, threeStepsRightTextureCoordinate); "
    "sum += texture2D(inputImageTexture, fourStepsLeftTextureCoordinate); "
    "sum += texture2D(inputImageTexture, fourStepsRightTextureCoordinate); ";

inline constexpr char boxBlurPlainFarTapsText[] =
    "sum += texture2D(inputImageTexture, fiveStepsLeftTextureCoordinate); "
    "sum += texture2D(inputImageTexture, fiveStepsRightTextureCoordinate); "
    "sum += texture2D(inputImageTexture, sixStepsLeftTextureCoordinate); "
    "sum += texture2D(inputImageTexture, sixStepsRightTextureCoordinate); ";

inline constexpr char boxBlurAlphaStartText[] =
    "void main() { highp vec4 t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, centerTextureCoordinate))); "
    "highp float centreAlpha = t.a; highp vec4 acc = t * t.a * 0.5; highp float tot = t.a * 0.5; ";

inline constexpr char boxBlurAlphaNearTapsText[] =
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, oneStepLeftTextureCoordinate))); acc += t * t.a; tot += t.a; "
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, oneStepRightTextureCoordinate))); acc += t * t.a; tot += t.a; "
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, twoStepsLeftTextureCoordinate))); acc += t * t.a; tot += t.a; "
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, twoStepsRightTextureCoordinate))); acc += t * t.a; tot += t.a; ";

inline constexpr char boxBlurAlphaMiddleTapsText[] =
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, threeStepsLeftTextureCoordinate))); acc += t * t.a; tot += t.a; "
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, threeStepsRightTextureCoordinate))); acc += t * t.a; tot += t.a; "
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, fourStepsLeftTextureCoordinate))); acc += t * t.a; tot += t.a; "
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, fourStepsRightTextureCoordinate))); acc += t * t.a; tot += t.a; ";

inline constexpr char boxBlurAlphaFarTapsText[] =
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, fiveStepsLeftTextureCoordinate))); acc += t * t.a; tot += t.a; "
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, fiveStepsRightTextureCoordinate))); acc += t * t.a; tot += t.a; "
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, sixStepsLeftTextureCoordinate))); acc += t * t.a; tot += t.a; "
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, sixStepsRightTextureCoordinate))); acc += t * t.a; tot += t.a; ";

/** No visible tap (tot 0) gives transparent black. */
inline constexpr char boxBlurAlphaEndText[] =
    "acc = tot > 0.0 ? acc / tot : vec4(0.0); acc.a = centreAlpha; gl_FragColor = swizzleOut(preMultiplyAlpha(acc)); }";
inline constexpr char box4BlurEndText[] = "gl_FragColor = sum / 4.5; }";
inline constexpr char box8BlurEndText[] = "gl_FragColor = sum / 8.5; }";
inline constexpr char box12BlurEndText[] = "gl_FragColor = sum / 12.5; }";

/** The centre x 0.5 plus the taps at 1.5 and 3.5 steps each side, divided by 4.5: with
    linear filtering a flat box over 9 texels. All four raw channels alike. */
inline constexpr const char* box4BlurFragmentShaderSource =
    joinedShaderText<boxBlurHeadText, boxBlurNearVaryingsText, boxBlurPlainStartText, boxBlurPlainNearTapsText, box4BlurEndText>;

/** The same taps, each colour weighted by its alpha (centre 0.5, others 1); the centre's
    alpha is kept. */
inline constexpr const char* box4BlurAlphaFragmentShaderSource =
    joinedShaderText<swizzleSnippet, deMultiplyAlphaSnippet, boxBlurHeadText, boxBlurNearVaryingsText, boxBlurAlphaStartText,
                     boxBlurAlphaNearTapsText, boxBlurAlphaEndText>;

/** Taps at 1.5 .. 7.5 steps each side, divided by 8.5: a flat box over 17 texels. */
inline constexpr const char* box8BlurFragmentShaderSource =
    joinedShaderText<boxBlurHeadText, boxBlurNearVaryingsText, boxBlurMiddleVaryingsText, boxBlurPlainStartText,
                     boxBlurPlainNearTapsText, boxBlurPlainMiddleTapsText, box8BlurEndText>;

inline constexpr const char* box8BlurAlphaFragmentShaderSource =
    joinedShaderText<swizzleSnippet, deMultiplyAlphaSnippet, boxBlurHeadText, boxBlurNearVaryingsText, boxBlurMiddleVaryingsText,
                     boxBlurAlphaStartText, boxBlurAlphaNearTapsText, boxBlurAlphaMiddleTapsText, boxBlurAlphaEndText>;

/** Taps at 1.5 .. 11.5 steps each side, divided by 12.5: a flat box over 25 texels. */
inline constexpr const char* box12BlurFragmentShaderSource =
    joinedShaderText<boxBlurHeadText, boxBlurNearVaryingsText, boxBlurMiddleVaryingsText, boxBlurFarVaryingsText, boxBlurPlainStartText,
                     boxBlurPlainNearTapsText, boxBlurPlainMiddleTapsText, boxBlurPlainFarTapsText, box12BlurEndText>;

inline constexpr const char* box12BlurAlphaFragmentShaderSource =
    joinedShaderText<swizzleSnippet, deMultiplyAlphaSnippet, boxBlurHeadText, boxBlurNearVaryingsText, boxBlurMiddleVaryingsText,
                     boxBlurFarVaryingsText, boxBlurAlphaStartText, boxBlurAlphaNearTapsText, boxBlurAlphaMiddleTapsText,
                     boxBlurAlphaFarTapsText, boxBlurAlphaEndText>;

/** centre x 0.20 + both side samples ("blurSize" texels away) x 0.40, raw channels. */
inline constexpr char fractionalBoxBlurFragmentShaderSource[] =
    "precision highp float; uniform sampler2D inputImageTexture; varying highp vec2 centerTextureCoordinate; "
    "varying highp vec2 oneStepLeftTextureCoordinate; varying highp vec2 oneStepRightTextureCoordinate; "
    "void main() { gl_FragColor = texture2D(inputImageTexture, centerTextureCoordinate) * 0.20 "
    "+ texture2D(inputImageTexture, oneStepLeftTextureCoordinate) * 0.40 + texture2D(inputImageTexture, oneStepRightTextureCoordinate) * 0.40; }";

/** The alpha-weighted three taps (centre 0.20, sides 0.40). */
inline constexpr char fractionalBoxBlurAlphaMainShaderText[] =
    "precision highp float; uniform sampler2D inputImageTexture; varying highp vec2 centerTextureCoordinate; "
    "varying highp vec2 oneStepLeftTextureCoordinate; varying highp vec2 oneStepRightTextureCoordinate; "
    "void main() { highp vec4 t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, centerTextureCoordinate))); "
    "highp float centreAlpha = t.a; highp vec4 acc = t * t.a * 0.20; highp float tot = t.a * 0.20; "
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, oneStepLeftTextureCoordinate))); acc += t * t.a * 0.40; tot += t.a * 0.40; "
    "t = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, oneStepRightTextureCoordinate))); acc += t * t.a * 0.40; tot += t.a * 0.40; ";

inline constexpr const char* fractionalBoxBlurAlphaFragmentShaderSource =
    joinedShaderText<swizzleSnippet, deMultiplyAlphaSnippet, fractionalBoxBlurAlphaMainShaderText, boxBlurAlphaEndText>;

/** 0.2 x (centre + samples at 1.5 and 3.5 steps each side), raw channels: the centre
    texel 0.2 and the four texels on either side 0.1 each. */
inline constexpr char boxBlurMainShaderText[] =
    "precision highp float; uniform highp sampler2D inputImageTexture; "
    "varying vec2 centerTextureCoordinate; varying vec2 oneStepLeftTextureCoordinate; varying vec2 twoStepsLeftTextureCoordinate; "
    "varying vec2 oneStepRightTextureCoordinate; varying vec2 twoStepsRightTextureCoordinate; "
    "void main() { gl_FragColor = 0.2 * (texture2D(inputImageTexture, centerTextureCoordinate) "
    "+ texture2D(inputImageTexture, oneStepLeftTextureCoordinate) + texture2D(inputImageTexture, oneStepRightTextureCoordinate) "
    "+ texture2D(inputImageTexture, twoStepsLeftTextureCoordinate) + texture2D(inputImageTexture, twoStepsRightTextureCoordinate)); }";

inline constexpr const char* boxBlurFragmentShaderSource = joinedShaderText<swizzleSnippet, boxBlurMainShaderText>;

/** The raw sample of "srcImageTexture" at the fragment: the texture's filtering does the
    resampling. The size uniforms are declared for the filter that sets them. */
inline constexpr char resizeMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; "
    "uniform sampler2D inputImageTexture; uniform sampler2D srcImageTexture; "
    "uniform highp float texelWidth; uniform highp float texelHeight; uniform highp float srcWidth; uniform highp float srcHeight; "
    "uniform highp float scale; uniform highp int resizeType; "
    "void main() { gl_FragColor = texture2D(srcImageTexture, textureCoordinate); }";

inline constexpr const char* resizeFragmentShaderSource = joinedShaderText<swizzleSnippet, resizeMainShaderText>;

/** sharp + (sharp - blurred) x "intensity" on the colour channels, the sharp alpha kept,
    clamped to 0..1; the blurred copy is the second input. */
inline constexpr char unsharpMaskMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; varying highp vec2 textureCoordinate2; "
    "uniform sampler2D inputImageTexture; uniform sampler2D inputImageTexture2; uniform highp float intensity; "
    "void main() { highp vec4 sharp = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec3 blurred = swizzleIn(texture2D(inputImageTexture2, textureCoordinate2)).rgb; "
    "highp vec3 diff = sharp.rgb - blurred; "
    "gl_FragColor = swizzleOut(clamp(vec4(sharp.rgb + diff * intensity, sharp.a), 0.0, 1.0)); }";

inline constexpr const char* unsharpMaskFragmentShaderSource = joinedShaderText<swizzleSnippet, unsharpMaskMainShaderText>;

/** As the unsharp mask with one intensity per colour channel ("intensityRed",
    "intensityGreen", "intensityBlue"). */
inline constexpr char unsharpMaskChannelMainShaderText[] =
    "precision highp float; varying highp vec2 textureCoordinate; varying highp vec2 textureCoordinate2; "
    "uniform sampler2D inputImageTexture; uniform sampler2D inputImageTexture2; "
    "uniform highp float intensityRed; uniform highp float intensityGreen; uniform highp float intensityBlue; "
    "void main() { highp vec4 sharp = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "highp vec4 blurred = swizzleIn(texture2D(inputImageTexture2, textureCoordinate2)); highp vec4 diff = sharp - blurred; "
    "gl_FragColor = swizzleOut(clamp(vec4(sharp.r + diff.r * intensityRed, sharp.g + diff.g * intensityGreen, "
    "sharp.b + diff.b * intensityBlue, sharp.a), 0.0, 1.0)); }";

inline constexpr const char* unsharpMaskChannelFragmentShaderSource = joinedShaderText<swizzleSnippet, unsharpMaskChannelMainShaderText>;

/** The angled eight-tap box: the centre x 0.5 plus the eight taps of
    angledBlurVertexShaderSource (1.5 .. 7.5 steps each side along the turned direction),
    divided by 8.5, in colour order; all four channels alike. Joined after swizzleSnippet. */
inline constexpr char angledBlurMainShaderText[] =
    "precision highp float; uniform sampler2D inputImageTexture; "
    "varying highp vec2 centerTextureCoordinate; varying highp vec2 oneStepLeftTextureCoordinate; varying highp vec2 oneStepRightTextureCoordinate; "
    "varying highp vec2 twoStepsLeftTextureCoordinate; varying highp vec2 twoStepsRightTextureCoordinate; "
    "varying highp vec2 threeStepsLeftTextureCoordinate; varying highp vec2 threeStepsRightTextureCoordinate; "
    "varying highp vec2 fourStepsLeftTextureCoordinate; varying highp vec2 fourStepsRightTextureCoordinate; "
    "void main() { highp vec4 sum = swizzleIn(texture2D(inputImageTexture, centerTextureCoordinate)) * 0.5; "
    "sum += swizzleIn(texture2D(inputImageTexture, oneStepLeftTextureCoordinate)) + swizzleIn(texture2D(inputImageTexture, oneStepRightTextureCoordinate)); "
    "sum += swizzleIn(texture2D(inputImageTexture, twoStepsLeftTextureCoordinate)) + swizzleIn(texture2D(inputImageTexture, twoStepsRightTextureCoordinate)); "
    "sum += swizzleIn(texture2D(inputImageTexture, threeStepsLeftTextureCoordinate)) + swizzleIn(texture2D(inputImageTexture, threeStepsRightTextureCoordinate)); "
    "sum += swizzleIn(texture2D(inputImageTexture, fourStepsLeftTextureCoordinate)) + swizzleIn(texture2D(inputImageTexture, fourStepsRightTextureCoordinate)); "
    "gl_FragColor = swizzleOut(sum / 8.5); }";

/*
    The motion blurs. Each walks n = max (1, floor (HARD_CODED_LENGTH)) whole steps of one
    texel ("texelWidthOffset", "texelHeightOffset") along the direction (cos t, sin t)
    of the image (y down), t the filter's angle: "cosa" = cos (-t) and "sina" = sin (-t),
    so the step is ("cosa" x texelWidthOffset, -"sina" x texelHeightOffset). Sample i
    (0 <= i < n, the pixel itself is sample 0) lies i steps away; a walk ends where it
    leaves the texture. Colours are averaged with alpha weights (straight alpha, as the
    CPU motion blur), alpha plainly over the samples; where no sample is visible the
    result is transparent black. Every loop has a compile-time bound (1000 steps, the
    filter's cap on the length) and ends early with break.

    type 0: both ways (the pixel counts in each walk), every sample weight 1.
    type 1: one way, along the direction only.
    type 2: both ways with a tent: sample i weighs (n - i) / n, a softer streak.
    type 3: one way with the same falling weights, a streak fading behind the pixel.
*/

/** The shared part of every motion text: the uniforms, the walk and the weighting. */
#define VT_MOTION_BLUR_HEAD \
    "precision highp float; varying highp vec2 textureCoordinate; uniform sampler2D inputImageTexture; " \
    "uniform highp float texelWidthOffset; uniform highp float texelHeightOffset; " \
    "uniform highp float cosa; uniform highp float sina; uniform highp float angle; " \
    "const highp float motionLength = HARD_CODED_LENGTH; " \
    "highp vec4 motionSum; highp float motionCount; " \
    "void motionWalk(highp vec2 stepOffset, highp float n, bool tent) { " \
    "for (int i = 0; i < 1000; i++) { highp float k = float(i); if (k >= n) break; " \
    "highp vec2 p = textureCoordinate + stepOffset * k; " \
    "if (p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0) break; " \
    "highp vec4 c = swizzleIn(texture2D(inputImageTexture, p)); highp float w = tent ? (n - k) / n : 1.0; " \
    "motionSum += vec4(c.rgb * c.a, c.a) * w; motionCount += w; } } "

#define VT_MOTION_BLUR_TAIL \
    "gl_FragColor = swizzleOut(motionSum.a > 0.0 ? vec4(motionSum.rgb / motionSum.a, motionSum.a / motionCount) : vec4(0.0)); }"

#define VT_MOTION_BLUR_START \
    "void main() { highp vec2 stepOffset = vec2(cosa * texelWidthOffset, -sina * texelHeightOffset); " \
    "highp float n = max(1.0, floor(motionLength)); motionSum = vec4(0.0); motionCount = 0.0; "

/** Type 0 (and every type without a text of its own). */
inline constexpr char motionBlurFragmentShaderSource[] =
    VT_MOTION_BLUR_HEAD VT_MOTION_BLUR_START
    "motionWalk(stepOffset, n, false); motionWalk(-stepOffset, n, false); " VT_MOTION_BLUR_TAIL;

/** Type 1: one way. */
inline constexpr char motionBlurMode1FragmentShaderSource[] =
    VT_MOTION_BLUR_HEAD VT_MOTION_BLUR_START
    "motionWalk(stepOffset, n, false); " VT_MOTION_BLUR_TAIL;

/** Type 2: both ways, tent weights. */
inline constexpr char motionBlurMode2FragmentShaderSource[] =
    VT_MOTION_BLUR_HEAD VT_MOTION_BLUR_START
    "motionWalk(stepOffset, n, true); motionWalk(-stepOffset, n, true); " VT_MOTION_BLUR_TAIL;

/** Type 3: one way, falling weights. */
inline constexpr char motionBlurMode3FragmentShaderSource[] =
    VT_MOTION_BLUR_HEAD VT_MOTION_BLUR_START
    "motionWalk(stepOffset, n, true); " VT_MOTION_BLUR_TAIL;

#undef VT_MOTION_BLUR_HEAD
#undef VT_MOTION_BLUR_START
#undef VT_MOTION_BLUR_TAIL
