// The shared shader texts (single lines that compile on GLES and, stripped of precision
// qualifiers, on desktop GL), the snippets' values, the text steps (base64, unscrambling,
// stripping) and GLProgram's compile, link and attribute rules.

#include "gpu/shaders/GPUShaderSources.h"
#include "gpu/graph/GLProgram.h"
#include "gpu/shaders/GPUShaderText.h"
#include "tests/gpu/GPUTestSupport.h"

#include <EGL/egl.h>

#include <cmath>

namespace
{
// Checks the shader texts in three ways: by compiling them on a live context, by drawing a single
// pixel and comparing its bytes, and by comparing strings. The table of sources goes through one
// compile helper that uses whichever context is current, so the same table serves the GLES pass
// and the desktop pass. Tests on colour values instead join snippets in front of a small main and
// draw through a filter. Current context, failure scopes and the desktop flag are shared state, so
// a scope has to be open before the work it watches, and the context and flag are put back
// afterwards.
struct NamedSource
{
    const char* name;
    GLenum stage;
    juce::String text;
};

// Snippets compile inside a fragment program that calls them.
constexpr char swizzleUse[] = "void main() { gl_FragColor = swizzleOut(swizzleIn(vec4(0.1, 0.2, 0.3, 0.4))); }";
// The calls are nested so that each function's result also has to fit as the other's argument.
constexpr char alphaUse[] = "void main() { gl_FragColor = preMultiplyAlpha(deMultiplyAlpha(vec4(0.1, 0.2, 0.3, 0.4))); }";
// The vector stands on the left of rgbToYuv and so counts as a row, the same order the colour test
// below uses for its expected values.
constexpr char colourSpaceUse[] =
    "void main() { gl_FragColor = vec4(hsv2rgb(rgb2hsv(vec3(0.1, 0.2, 0.3))) + hsl2rgb(rgb2hsl(vec3(0.3, 0.2, 0.1))), 1.0) * rgbToYuv; }";

// Builds the table afresh on each call. The snippets have no main of their own, so a use text is
// appended; it has to come after the snippet, because GLSL wants a function declared before it is
// called.
std::vector<NamedSource> sharedSources()
{
    return {
        { "defaultVertexShaderSource", GL_VERTEX_SHADER, defaultVertexShaderSource },
        { "texelSizeVertexShaderSource", GL_VERTEX_SHADER, texelSizeVertexShaderSource },
        { "neighbourhoodVertexShaderSource", GL_VERTEX_SHADER, neighbourhoodVertexShaderSource },
        { "textureSampling3x3VertexShaderSource", GL_VERTEX_SHADER, textureSampling3x3VertexShaderSource },
        { "twoInputVertexShaderSource", GL_VERTEX_SHADER, twoInputVertexShaderSource },
        { "highPrecisionVertexShaderSource", GL_VERTEX_SHADER, highPrecisionVertexShaderSource },
        { "crossNeighbourVertexShaderSource", GL_VERTEX_SHADER, crossNeighbourVertexShaderSource },
        { "blurTensorsVertexShaderSource", GL_VERTEX_SHADER, blurTensorsVertexShaderSource },
        { "bilateralVertexShaderSource", GL_VERTEX_SHADER, bilateralVertexShaderSource },
        { "angledBlurVertexShaderSource", GL_VERTEX_SHADER, angledBlurVertexShaderSource },
        { "box4BlurVertexShaderSource", GL_VERTEX_SHADER, box4BlurVertexShaderSource },
        { "box8BlurVertexShaderSource", GL_VERTEX_SHADER, box8BlurVertexShaderSource },
        { "box12BlurVertexShaderSource", GL_VERTEX_SHADER, box12BlurVertexShaderSource },
        { "fractionalBoxBlurVertexShaderSource", GL_VERTEX_SHADER, fractionalBoxBlurVertexShaderSource },
        { "boxBlurVertexShaderSource", GL_VERTEX_SHADER, boxBlurVertexShaderSource },
        { "passthroughFragmentShaderSource", GL_FRAGMENT_SHADER, passthroughFragmentShaderSource },
        { "convolution3x3FragmentShaderSource", GL_FRAGMENT_SHADER, convolution3x3FragmentShaderSource },
        { "swizzleSnippet", GL_FRAGMENT_SHADER, juce::String (swizzleSnippet) + swizzleUse },
        { "deMultiplyAlphaSnippet", GL_FRAGMENT_SHADER, juce::String (deMultiplyAlphaSnippet) + alphaUse },
        { "colorSpaceSnippet", GL_FRAGMENT_SHADER, juce::String (colorSpaceSnippet) + colourSpaceUse },
    };
}

/** Compiles a text on the current context; returns the log on failure (empty: compiled). */
juce::String compileFailure (GLenum stage, const juce::String& text)
{
    // Starts at 0 because glDeleteShader ignores 0, so the deletion below is harmless if no shader
    // was created.
    GLuint shader = 0;
    // Opened before the compile so that the failure it reports lands in this scope and can be
    // returned as text.
    GLFailureScope failures;
    const bool compiled = GLProgram::compileShader (shader, stage, text);
    glDeleteShader (shader);
    return compiled ? juce::String() : failures.getFailureText();
}

/** A desktop-GL context on the shared context's display, current while it lives (the
    shared context is held around it and made current again afterwards). */
class DesktopGlContext
{
public:
    // On any failed step this leaves current false instead of reporting, so a caller has to check
    // that flag before relying on the desktop compiler.
    DesktopGlContext()
        : display (GPUImageOpenGLESContext::getInstance().getDisplay())
    {
        const EGLint configAttributes[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE };
        EGLConfig config = nullptr;
        EGLint count = 0;

        // eglBindAPI comes first because eglCreateContext makes a context for the API bound on the
        // calling thread. The count is tested separately: eglChooseConfig also returns EGL_TRUE
        // when no configuration matches.
        if (eglBindAPI (EGL_OPENGL_API) != EGL_TRUE || eglChooseConfig (display, configAttributes, &config, 1, &count) != EGL_TRUE || count < 1)
            return;

        // One pixel is enough, as the surface only serves to make the context current for
        // compiling; nothing is drawn to it.
        const EGLint surfaceAttributes[] = { EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE };
        surface = eglCreatePbufferSurface (display, config, surfaceAttributes);
        // Shares no objects with the GLES context, so shader names made on one mean nothing on the
        // other.
        context = eglCreateContext (display, config, EGL_NO_CONTEXT, nullptr);
        current = surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT
                  && eglMakeCurrent (display, surface, surface, context) == EGL_TRUE;
    }

    ~DesktopGlContext()
    {
        auto& shared = GPUImageOpenGLESContext::getInstance();
        // Also undoes the API binding when the constructor returned early, since the destructor
        // still runs then. The binding is per thread and would otherwise affect later EGL context
        // creation.
        eglBindAPI (EGL_OPENGL_ES_API);
        // Done before the destruction below: EGL puts off destroying a context or surface for as
        // long as it is current.
        eglMakeCurrent (display, shared.getSurface(), shared.getSurface(), shared.getEglContext());

        if (context != EGL_NO_CONTEXT)
            eglDestroyContext (display, context);

        if (surface != EGL_NO_SURFACE)
            eglDestroySurface (display, surface);
    }

    // True only once surface, context and eglMakeCurrent have all succeeded.
    bool current = false;

private:
    // Borrowed from the shared context, so it is not terminated here.
    EGLDisplay display;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};

/** Renders one pixel through a filter with the fragment program; its four bytes. */
std::vector<uint8_t> renderPixel (uint32_t pixel, const juce::String& fragment)
{
    SxImageRgbaBytes image (1, 1);
    image.pixels[0] = pixel;
    GPUImageFilter filter;
    // EXPECT rather than ASSERT, because a fatal googletest assertion needs a function returning
    // void.
    EXPECT_TRUE (filter.initWithFragmentShader (fragment));
    auto bytes = renderThrough (image, filter, filter);
    // The bytes are already in their own vector, so the filter's GL objects can go before it
    // leaves scope.
    filter.releaseGlResources();
    return bytes;
}
} // namespace

using ShaderSources = GpuTest;

//==============================================================================
TEST_F (ShaderSources, EverySourceIsOneLineWithoutDirectivesAndCompilesOnGlesAndStrippedOnDesktopGl)
{
    // Declared before the desktop context, so it is destroyed after it: the shared context is
    // current again by the time this scope ends.
    const GPUContextScope scope;
    ASSERT_TRUE (scope.isCurrent());

    for (const auto& source : sharedSources())
    {
        // A directive has to begin its own line, so a text free of line breaks and '#' can be
        // joined with others without changing their meaning.
        EXPECT_FALSE (source.text.containsAnyOf ("\n\r#")) << source.name;
        // Compared with an empty text instead of tested as a bool, so that a failing source prints
        // its compile log.
        EXPECT_EQ (compileFailure (source.stage, source.text), "") << source.name;
    }

    DesktopGlContext desktop;
    // Fatal, because without the desktop context the checks below would be answered by the GLES
    // compiler.
    ASSERT_TRUE (desktop.current);

    // Mesa's shader cache knows a text by its characters, not by the API that compiled it:
    // a trailing space makes every text new to it, so the desktop compiler does answer.
    const auto forDesktop = [] (const juce::String& text) { return text + " "; };

    // The desktop compiler is the one answering: it refuses a qualified sampler.
    EXPECT_TRUE (juce::String ((const char*) glGetString (GL_VERSION)).contains ("Compatibility Profile"));
    // The unstripped text has to fail here; otherwise a success in the loop below would not show
    // that stripping was needed.
    EXPECT_NE (compileFailure (GL_FRAGMENT_SHADER, forDesktop (passthroughFragmentShaderSource)), "");

    for (const auto& source : sharedSources())
        EXPECT_EQ (compileFailure (source.stage, forDesktop (stripPrecisionQualifiers (source.text))), "") << source.name;
}

TEST_F (ShaderSources, JoinedTextsAreTheirPartsInOrder)
{
    // Both sides are compared character by character, so a separator slipped in between the parts
    // would fail.
    EXPECT_EQ (juce::String (passthroughFragmentShaderSource), juce::String (swizzleSnippet) + passthroughMainShaderText);
    // The leading white space counts as part of the text: trimming or re-indenting a snippet fails
    // here.
    EXPECT_TRUE (juce::String (deMultiplyAlphaSnippet).startsWith ("  "));
    EXPECT_TRUE (juce::String (colorSpaceSnippet).startsWith ("\t"));
}

TEST_F (ShaderSources, SwizzleInGivesRgbaAndSwizzleOutRestoresTheStoredOrder)
{
    // Keep red and alpha only: red must be the second stored byte.
    static constexpr char keepRedMain[] = "varying highp vec2 textureCoordinate; uniform highp sampler2D inputImageTexture; "
                                          "void main() { highp vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
                                          "gl_FragColor = swizzleOut(vec4(c.r, 0.0, 0.0, c.a)); }";
    // The stored bytes are alpha 200, red 90, green 60, blue 30, and the main zeroes the last two.
    // Picking out single channels matters: two swizzles that merely undid each other would pass a
    // plain round trip but keep the wrong bytes here.
    EXPECT_EQ (renderPixel (argbBytes (200, 90, 60, 30), joinedShaderText<swizzleSnippet, keepRedMain>),
               (std::vector<uint8_t> { 200, 90, 0, 0 }));
}

TEST_F (ShaderSources, DeMultiplyAlphaDividesByAlphaAndGivesZeroWithoutAlpha)
{
    // Static because joinedShaderText takes the arrays as template arguments, which need static
    // storage.
    static constexpr char deMultiplyMain[] = "varying highp vec2 textureCoordinate; uniform highp sampler2D inputImageTexture; "
                                             "void main() { gl_FragColor = swizzleOut(deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, textureCoordinate)))); }";
    static constexpr char preMultiplyMain[] = "varying highp vec2 textureCoordinate; uniform highp sampler2D inputImageTexture; "
                                              "void main() { gl_FragColor = swizzleOut(preMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, textureCoordinate)))); }";
    // The snippets come before the main that calls them.
    const auto deMultiply = joinedShaderText<swizzleSnippet, deMultiplyAlphaSnippet, deMultiplyMain>;
    const auto preMultiply = joinedShaderText<swizzleSnippet, deMultiplyAlphaSnippet, preMultiplyMain>;

    // 10 / 51 of full scale is 50 / 255, and back.
    EXPECT_EQ (renderPixel (argbBytes (51, 10, 20, 40), deMultiply), (std::vector<uint8_t> { 51, 50, 100, 200 }));
    // Alpha 51 is 51 / 255 = 0.2, so 50, 100 and 200 become 10, 20 and 40.
    EXPECT_EQ (renderPixel (argbBytes (51, 50, 100, 200), preMultiply), (std::vector<uint8_t> { 51, 10, 20, 40 }));
    // With alpha 0 there is nothing to divide by, and the colour has to come out as 0 instead of
    // an undefined quotient.
    EXPECT_EQ (renderPixel (argbBytes (0, 90, 60, 30), deMultiply), (std::vector<uint8_t> { 0, 0, 0, 0 }));
}

TEST_F (ShaderSources, ColourSpaceFunctionsFollowTheirDefinitions)
{
    // Hue, saturation and value take the places of red, green and blue, so the result reads back
    // as { 255, hue, saturation, value }.
    static constexpr char hsvMain[] = "varying highp vec2 textureCoordinate; uniform highp sampler2D inputImageTexture; "
                                      "void main() { highp vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
                                      "gl_FragColor = swizzleOut(vec4(rgb2hsv(c.rgb), 1.0)); }";
    static constexpr char hslMain[] = "varying highp vec2 textureCoordinate; uniform highp sampler2D inputImageTexture; "
                                      "void main() { highp vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
                                      "gl_FragColor = swizzleOut(vec4(rgb2hsl(c.rgb), 1.0)); }";
    // Chains both conversions and their inverses, so an inverse that does not match its forward
    // function shows as a changed colour.
    static constexpr char roundTripMain[] = "varying highp vec2 textureCoordinate; uniform highp sampler2D inputImageTexture; "
                                            "void main() { highp vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
                                            "gl_FragColor = swizzleOut(vec4(hsl2rgb(rgb2hsl(hsv2rgb(rgb2hsv(c.rgb)))), 1.0)); }";
    // The differences from Y can be negative and would be clamped to 0 on output, so -1 to 1 is
    // mapped onto 0 to 1 first.
    static constexpr char yuvMain[] = "varying highp vec2 textureCoordinate; uniform highp sampler2D inputImageTexture; "
                                      "void main() { highp vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
                                      "gl_FragColor = swizzleOut(vec4(0.5 + 0.5 * (vec4(c.rgb, 1.0) * rgbToYuv).rgb, 1.0)); }";

    const float r = 200.0f / 255.0f, g = 100.0f / 255.0f, b = 50.0f / 255.0f;
    const auto byte = [] (float v)
    { return (int) std::lround (v * 255.0f); };
    // Allows one level of difference for rounding to eight bits. The size is asserted before
    // indexing; that assertion leaves only this lambda, and the test goes on.
    const auto near = [] (const std::vector<uint8_t>& actual, std::vector<int> expected)
    {
        ASSERT_EQ (actual.size(), 4u);

        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR ((int) actual[i], expected[i], 1) << "byte " << i;
    };
    // For this pixel the HSV bytes are hue 50 / 150 / 6, about 14, saturation 150 / 200, about
    // 191, and value 200. For HSL, saturation is 0.6, or 153, and lightness (200 + 50) / 2 = 125.
    const uint32_t pixel = argbBytes (255, 200, 100, 50);

    // Red is the largest: hue (g - b) / (max - min) / 6, saturation (max - min) / max, value max.
    near (renderPixel (pixel, joinedShaderText<swizzleSnippet, colorSpaceSnippet, hsvMain>),
          { 255, byte ((g - b) / (r - b) / 6.0f), byte ((r - b) / r), 200 });

    // Lightness (max + min) / 2, saturation (max - min) / (1 - |max + min - 1|).
    near (renderPixel (pixel, joinedShaderText<swizzleSnippet, colorSpaceSnippet, hslMain>),
          { 255, byte ((g - b) / (r - b) / 6.0f), byte ((r - b) / (1.0f - std::abs (r + b - 1.0f))), byte ((r + b) / 2.0f) });

    near (renderPixel (pixel, joinedShaderText<swizzleSnippet, colorSpaceSnippet, roundTripMain>), { 255, 200, 100, 50 });

    // (r, g, b, 1) x rgbToYuv = (r - Y, g - Y, b - Y, 1).
    const float y = 0.299f * r + 0.587f * g + 0.114f * b;
    // In byte units Y is 59.8 + 58.7 + 5.7 = 124.2, so red gives 127.5 + 75.8 / 2, about 165,
    // green about 115 and blue about 90.
    near (renderPixel (pixel, joinedShaderText<swizzleSnippet, colorSpaceSnippet, yuvMain>),
          { 255, byte (0.5f + 0.5f * (r - y)), byte (0.5f + 0.5f * (g - y)), byte (0.5f + 0.5f * (b - y)) });
}

//==============================================================================
TEST_F (ShaderSources, Base64DecodingStopsAtPaddingAndForeignCharacters)
{
    // Each character carries six bits. Two hold 12, enough for one byte with 4 bits dropped; three
    // hold 18, two bytes with 2 dropped; a single one cannot fill a byte.
    const struct
    {
        const char* text;
        std::string bytes;
    } cases[] = {
        { "TWFu", "Man" }, // four characters, three bytes
        { "TQ", "M" }, // a two-character tail, one byte
        { "TWE", "Ma" }, // a three-character tail, two bytes
        { "TWFuT", "Man" }, // a lone last character, nothing
        { "TWFu=TWFu", "Man" }, // stops at the first '='
        { "TWFu TWFu", "Man" }, // and at the first blank
        { "+/+/", "\xfb\xff\xbf" }, // the last two characters of the alphabet
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (decodeBase64 (c.text), c.bytes) << c.text;
}

TEST_F (ShaderSources, UnscramblingUndoesTheRepeatingKeyOverBase64)
{
    const std::string plain = "void main() { gl_FragColor = vec4(1.0); }";
    const std::string key = "k3y9a";

    // Scrambled by the rule itself: each byte combined with key byte (i mod 5), then base64.
    std::string scrambled = plain;

    // XOR is its own inverse, so applying the same key bytes again restores the text.
    for (size_t i = 0; i < scrambled.size(); ++i)
        scrambled[i] = (char) (scrambled[i] ^ key[i % key.size()]);

    // JUCE's encoder is used so that the stored text does not depend on the decoder under test.
    // The plain text is 41 bytes, so the result ends in padding, which the decoder has to stop at.
    const auto stored = juce::Base64::toBase64 (scrambled.data(), scrambled.size());
    EXPECT_EQ (unscrambleShaderSource (key, stored), juce::String (plain));

    // Byte 5 is combined with key character 0 again: "v" ^ "k" then (byte 5) "m" ^ "k".
    EXPECT_EQ ((uint8_t) decodeBase64 (stored)[5], (uint8_t) ('m' ^ 'k'));
    // A key of length 0 has no byte to pick with i mod length; the outcome is an empty text, not
    // the bytes still scrambled.
    EXPECT_EQ (unscrambleShaderSource ({}, stored), juce::String());
}

TEST_F (ShaderSources, StrippingDeletesPrecisionStatementsThenQualifiers)
{
    // The statement goes with its semicolon, but the blank after it stays, hence the leading
    // space. A qualifier takes one blank with it. Deleting qualifiers first would turn the
    // statement into "precision float;", which is not valid GLSL.
    EXPECT_EQ (stripPrecisionQualifiers ("precision highp float; uniform highp float x;"), " uniform float x;");
    EXPECT_EQ (stripPrecisionQualifiers ("precision highp int; varying mediump vec2 a; varying lowp vec4 b;"),
               " varying vec2 a; varying vec4 b;");
}

//==============================================================================
TEST_F (ShaderSources, ProgramAttributesAreListedOnceAtTheirIndex)
{
    GLProgram program (defaultVertexShaderSource, passthroughFragmentShaderSource);
    program.addAttribute ("position");
    // A repeated name takes no new slot: position keeps 0 and the next name gets 1, not 2.
    program.addAttribute ("position");
    program.addAttribute ("inputTextureCoordinate");
    EXPECT_EQ (program.getAttributeIndex ("position"), 0);
    EXPECT_EQ (program.getAttributeIndex ("inputTextureCoordinate"), 1);
    EXPECT_EQ (program.getAttributeIndex ("missing"), -1);
    // Fatal, because uniform locations can only be asked of a linked program.
    ASSERT_TRUE (program.link());
    EXPECT_TRUE (program.isInitialized());
    EXPECT_EQ (program.getUniformIndex ("missing"), -1);
    // GL gives -1 for a uniform the program does not use as well as for an unknown name, so this
    // also shows that the sampler is in use.
    EXPECT_NE (program.getUniformIndex ("inputImageTexture"), -1);
}

TEST_F (ShaderSources, AFailedLinkKeepsTheShadersAndCanBeRetried)
{
    // The fragment reads a varying the vertex program never writes.
    constexpr char unmatched[] = "precision highp float; varying vec2 neverWritten; void main() { gl_FragColor = vec4(neverWritten, 0.0, 1.0); }";
    GLFailureScope failures;
    // Each shader is compiled on its own, so the unmatched varying can only come to light when the
    // two are linked.
    GLProgram program (defaultVertexShaderSource, unmatched);
    EXPECT_FALSE (failures.hasFailed()); // both compile

    EXPECT_FALSE (program.link());
    EXPECT_FALSE (program.isInitialized());
    EXPECT_TRUE (failures.getFailureText().contains ("did not link"));
    EXPECT_TRUE (program.getProgramLog().isNotEmpty());

    EXPECT_FALSE (program.link()); // tried again, with the shaders still there
    // One failure per attempt: the second link really ran and reported again.
    EXPECT_EQ (failures.getFailures().size(), 2);
}

TEST_F (ShaderSources, ACompileFailureIsReportedWithItsLog)
{
    // Opened before the program, whose constructor already compiles both texts.
    GLFailureScope failures;
    GLProgram program (defaultVertexShaderSource, "void main() { this is not GLSL }");
    EXPECT_TRUE (failures.getFailureText().contains ("fragment shader did not compile"));
    EXPECT_TRUE (program.getFragmentShaderLog().isNotEmpty());
    // The report has to carry the compiler's own log, not just the name of the stage.
    EXPECT_TRUE (failures.getFailureText().contains (program.getFragmentShaderLog()));
    EXPECT_FALSE (program.link());
}

TEST_F (ShaderSources, DesktopModeStripsPrecisionBeforeCompiling)
{
    // On GLES this text needs its precision statement: stripped, it no longer compiles.
    constexpr char needsPrecision[] = "precision highp float; varying vec2 textureCoordinate; "
                                      "void main() { vec2 c = textureCoordinate; gl_FragColor = vec4(c, 0.0, 1.0); }";
    {
        // The control case: unstripped, the text compiles, so the failure below can only come from
        // the stripping. The block closes this scope before the flag changes.
        GLFailureScope failures;
        GLProgram program (defaultVertexShaderSource, needsPrecision);
        EXPECT_FALSE (failures.hasFailed());
    }

    // Set before the constructor because compiling happens there. The context itself stays GLES,
    // whose fragment language has no default float precision, so the stripped text fails and
    // thereby reveals the stripping.
    GPUImageOpenGLESContext::useDesktopGl = true;
    GLFailureScope failures;
    GLProgram program (defaultVertexShaderSource, needsPrecision);
    // The flag is static and would carry over into later tests, so it is cleared as soon as the
    // program has been built.
    GPUImageOpenGLESContext::useDesktopGl = false;
    EXPECT_TRUE (failures.getFailureText().contains ("fragment shader did not compile"));
}
