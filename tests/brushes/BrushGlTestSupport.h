#pragma once

#include "brushes/gl/BrushGlObjects.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/GPUTextureLimit.h"
#include "gpu/graph/GLProgram.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Fixtures of the brush renderer tests: a GPU test without an X display, a harness
// that draws one quad through any program with its uniforms set by name, and the
// pieces of a CPU reference written from the drawing rules (sampling, blending,
// rounding).

/** Every brush GPU test leaves the shared context released and every GL name it made
    given back. The texture limit starts at 136 (tiles of 40 pixels). */
struct BrushGpuTest : ::testing::Test
{
    static void SetUpTestSuite()
    {
        ::unsetenv ("DISPLAY");
        ::setenv ("MESA_SHADER_CACHE_DIR", (std::string (VANTROKE_BINARY_DIR) + "/mesa-shader-cache").c_str(), 0);
    }

    void SetUp() override
    {
        setMaxTextureSize (136);
        liveAtStart = getLiveBrushGlObjectCount();
    }

    void TearDown() override
    {
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart) << "GL names left alive";
        EXPECT_EQ (GPUImageOpenGLESContext::getInstance().getNestingCount(), 0);
        EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);
        setMaxTextureSize (136);
    }

    int liveAtStart = 0;
};

//==============================================================================
/** A float RGBA value, 0..1 per channel. */
using Rgba = std::array<double, 4>;

inline uint8_t toByte (double v) { return (uint8_t) std::lround (std::clamp (v, 0.0, 1.0) * 255.0); }

/** An image as texels: bytes b0..b3 of each pixel as they lie in memory, 0..1. */
struct TexelImage
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    Rgba texel (int x, int y) const
    {
        x = std::clamp (x, 0, width - 1);
        y = std::clamp (y, 0, height - 1);
        const uint32_t p = pixels[(size_t) y * (size_t) width + (size_t) x];
        return { (p & 0xff) / 255.0, ((p >> 8) & 0xff) / 255.0, ((p >> 16) & 0xff) / 255.0, (p >> 24) / 255.0 };
    }

    /** GL_NEAREST at texture coordinates (u, v), clamped to the edge. */
    Rgba nearest (double u, double v) const { return texel ((int) std::floor (u * width), (int) std::floor (v * height)); }

    /** GL_LINEAR at (u, v), clamped to the edge. */
    Rgba linear (double u, double v) const
    {
        const double x = u * width - 0.5, y = v * height - 0.5;
        const int x0 = (int) std::floor (x), y0 = (int) std::floor (y);
        const double fx = x - x0, fy = y - y0;
        Rgba r {};
        const Rgba a = texel (x0, y0), b = texel (x0 + 1, y0), c = texel (x0, y0 + 1), d = texel (x0 + 1, y0 + 1);
        for (int i = 0; i < 4; ++i)
            r[(size_t) i] = (a[(size_t) i] * (1 - fx) + b[(size_t) i] * fx) * (1 - fy) + (c[(size_t) i] * (1 - fx) + d[(size_t) i] * fx) * fy;
        return r;
    }

    static TexelImage of (const SxImageRgbaBytes& image)
    {
        TexelImage t;
        t.width = image.width;
        t.height = image.height;
        t.pixels.assign (image.pixels, image.pixels + (size_t) image.width * (size_t) image.height);
        return t;
    }
};

/** Packs R, G, B, A bytes as they lie in memory (for images uploaded as R, G, B, A). */
inline uint32_t memoryBytes (uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return (uint32_t) b0 | ((uint32_t) b1 << 8) | ((uint32_t) b2 << 16) | ((uint32_t) b3 << 24);
}

inline uint8_t byteAt (uint32_t p, int i) { return (uint8_t) (p >> (8 * i)); }

//==============================================================================
/**
    Draws one quad over a width x height framebuffer (blending off) through a program
    made of the two texts, with "a_position" in pixels (the whole framebuffer) and
    "a_tex_coords" 0..1 across it, "u_projection_mat" mapping pixels to clip space and
    "u_model_mat" the identity; every other uniform is set by name. Textures are
    uploaded from memory bytes with GL_NEAREST. Returns the framebuffer's bytes
    (R, G, B, A in memory), or an empty vector when anything failed (reported in
    failureText).
*/
struct QuadProgramHarness
{
    struct Texture
    {
        std::string uniform;
        int unit;
        TexelImage image;
    };

    juce::String vertexText, fragmentText;
    int width = 8, height = 8;
    std::map<std::string, std::vector<float>> floats;
    std::map<std::string, int> ints;
    std::vector<Texture> textures;
    juce::String failureText;

    std::vector<uint32_t> run()
    {
        GLFailureScope failures;
        std::vector<uint32_t> result;
        {
            const GPUContextScope context;

            if (context.isCurrent())
                result = draw();
        }

        failureText = failures.getFailureText();
        return failures.hasFailed() ? std::vector<uint32_t> {} : result;
    }

private:
    std::vector<uint32_t> draw()
    {
        GLProgram program (vertexText, fragmentText);
        program.addAttribute ("a_position");
        program.addAttribute ("a_tex_coords");

        for (const char* fade : { "a_fade1_coords", "a_fade2_coords" })
            if (vertexText.contains (fade))
                program.addAttribute (fade); // fed the quad's texture coordinates

        // The pass-through text of the full-screen passes: clip positions and 0..1.
        for (const char* passThrough : { "position", "inputTextureCoordinate" })
            if (vertexText.contains ("attribute vec4 position") || vertexText.contains ("attribute highp vec4 position"))
                program.addAttribute (passThrough);

        if (! program.link() || ! program.use())
            return {};

        GLuint framebuffer = createBrushGlFramebuffer(), target = createBrushGlTexture();
        glBindTexture (GL_TEXTURE_2D, target);
        glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

        std::vector<GLuint> names;
        for (auto& t : textures)
        {
            GLuint name = createBrushGlTexture();
            names.push_back (name);
            glActiveTexture (GL_TEXTURE0 + (GLenum) t.unit);
            glBindTexture (GL_TEXTURE_2D, name);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, t.image.width, t.image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.image.pixels.data());
            glUniform1i (program.getUniformIndex (t.uniform), t.unit);
        }

        const float w = (float) width, h = (float) height;
        const float projection[16] = { 2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1 };
        const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
        glUniformMatrix4fv (program.getUniformIndex ("u_projection_mat"), 1, GL_FALSE, projection);
        glUniformMatrix4fv (program.getUniformIndex ("u_model_mat"), 1, GL_FALSE, identity);

        for (auto& [name, value] : ints)
            glUniform1i (program.getUniformIndex (name), value);

        for (auto& [name, v] : floats)
        {
            const GLint at = program.getUniformIndex (name);
            switch (v.size())
            {
                case 1: glUniform1f (at, v[0]); break;
                case 2: glUniform2f (at, v[0], v[1]); break;
                case 3: glUniform3f (at, v[0], v[1], v[2]); break;
                case 4: glUniform4f (at, v[0], v[1], v[2], v[3]); break;
                default: ADD_FAILURE() << "uniform " << name << " of " << v.size() << " floats";
            }
        }

        const GLfloat positions[] = { 0, 0, w, 0, w, h, 0, h };
        const GLfloat texCoords[] = { 0, 0, 1, 0, 1, 1, 0, 1 };
        const GLubyte quad[] = { 0, 1, 2, 2, 3, 0 };
        glBindBuffer (GL_ARRAY_BUFFER, 0);
        glViewport (0, 0, width, height);
        glDisable (GL_BLEND);
        glClearColor (0, 0, 0, 0);
        glClear (GL_COLOR_BUFFER_BIT);

        static constexpr GLfloat clipPositions[] = { -1, -1, 1, -1, 1, 1, -1, 1 };
        for (const char* name : { "a_position", "a_tex_coords", "a_fade1_coords", "a_fade2_coords", "position", "inputTextureCoordinate" })
        {
            const GLint index = program.getAttributeIndex (name);
            if (index < 0)
                continue;
            const bool clip = std::string (name) == "position";
            glEnableVertexAttribArray ((GLuint) index);
            glVertexAttribPointer ((GLuint) index, 2, GL_FLOAT, GL_FALSE, 0, clip ? clipPositions : index == 0 ? positions : texCoords);
        }

        glDrawElements (GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, quad);
        std::vector<uint32_t> pixels ((size_t) width * (size_t) height);
        glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        checkGLErrors ("harness");

        for (GLuint i = 0; i < 4; ++i)
            glDisableVertexAttribArray (i);
        glBindFramebuffer (GL_FRAMEBUFFER, 0);

        for (auto& name : names)
            deleteBrushGlTexture (name);
        deleteBrushGlTexture (target);
        deleteBrushGlFramebuffer (framebuffer);
        return pixels;
    }
};

/** Compares R, G, B, A memory bytes with a reference: alpha within 1, colour within 2
    where the alpha is at least minAlpha (premultiplied below). Returns the number of misses and
    reports the first few. */
inline int countMismatches (const std::vector<uint32_t>& actual, const std::vector<Rgba>& expected, int minAlpha = 32,
                            int alphaByte = 3, bool report = true)
{
    int misses = 0;

    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i)
    {
        const auto& e = expected[i];
        bool bad = std::abs ((int) byteAt (actual[i], alphaByte) - (int) toByte (e[(size_t) alphaByte])) > 1;

        // Colour within 2 where alpha reaches minAlpha; below it, where dividing by a
        // small alpha magnifies one step of rounding, within 2 once premultiplied.
        const double a = e[(size_t) alphaByte];
        for (int c = 0; c < 4; ++c)
        {
            if (c == alphaByte)
                continue;
            const double got = byteAt (actual[i], c), want = toByte (e[(size_t) c]);
            if (toByte (a) >= minAlpha ? std::abs (got - want) > 2 : std::abs (got - want) * a > 2)
                bad = true;
        }

        if (bad && ++misses <= 4 && report)
            ADD_FAILURE() << "pixel " << i << ": got " << (int) byteAt (actual[i], 0) << "," << (int) byteAt (actual[i], 1) << ","
                          << (int) byteAt (actual[i], 2) << "," << (int) byteAt (actual[i], 3) << " expected "
                          << (int) toByte (e[0]) << "," << (int) toByte (e[1]) << "," << (int) toByte (e[2]) << "," << (int) toByte (e[3]);
    }

    if (actual.size() != expected.size())
        ++misses;

    return misses;
}
