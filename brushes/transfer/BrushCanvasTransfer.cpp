/*
 * Moves pixels between images in memory and GL textures. On the way in, an image becomes a
 * short-lived texture that is drawn as a full-screen quad into the caller's framebuffer; on the
 * way out, a texture is drawn through an output shader into a framebuffer and read back from
 * there. The drawing helpers act on whatever program and framebuffer are current, so these are set
 * up before them. Uploads leave the target framebuffer bound, while read-backs end with
 * framebuffer 0. The code also creates framebuffers with a colour texture and clips bounds to an
 * image.
 */
#include "brushes/transfer/BrushCanvasTransfer.h"

#include "brushes/gl/BrushGlObjects.h"
#include "brushes/shaders/BrushShaderSources.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/graph/GLProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The full-screen quad as a triangle strip; texture row 0 lands on framebuffer row 0.
constexpr GLfloat quadPositions[] = { -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f };
constexpr GLfloat quadTexCoords[] = { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f };

// The values index the program cache and the last one is its size, so a new program goes before
// it. It also needs its own case in useProgram, which otherwise gives it the premultiply shader.
enum TransferProgram { premultiplyWhole, premultiplyRegion, unpremultiply, swizzleOut, transferProgramCount };

/** The transfer programs, built on first use; the GL context's lock keeps them to one
    thread at a time. */
std::unique_ptr<GLProgram>& cachedProgram (TransferProgram which)
{
    // Returned by reference so that useProgram can fill the slot, or empty it again after a failed
    // link.
    static std::unique_ptr<GLProgram> programs[transferProgramCount];
    return programs[which];
}

/** The linked program in use, or null (reported) when it cannot be built. */
GLProgram* useProgram (TransferProgram which)
{
    auto& program = cachedProgram (which);

    if (program == nullptr)
    {
        const char* fragment = which == unpremultiply ? unpremultiplyOutputFragmentShader
                             : which == swizzleOut    ? swizzleOutputFragmentShader
                                                      : premultiplyInputFragmentShader;
        program = std::make_unique<GLProgram> (defaultVertexShaderSource, fragment);
        program->addAttribute ("position");
        program->addAttribute ("inputTextureCoordinate");

        if (! program->link())
        {
            program.reset(); // reported by the program; tried again next time
            return nullptr;
        }
    }

    return program->use() ? program.get() : nullptr;
}

/** Draws the quad with the texture on unit 1 through the program in use. */
void drawQuad (GLProgram& program, GLuint texture)
{
    const auto position = (GLuint) program.getAttributeIndex ("position");
    const auto texCoord = (GLuint) program.getAttributeIndex ("inputTextureCoordinate");
    // With a buffer bound, GL would take the two array pointers below as offsets into it instead
    // of addresses.
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray (position);
    glEnableVertexAttribArray (texCoord);
    glActiveTexture (GL_TEXTURE1);
    glBindTexture (GL_TEXTURE_2D, texture);
    // Sets the sampler of the program in use, so the program must have been made current before
    // this call.
    glUniform1i (program.getUniformIndex ("inputImageTexture"), 1);
    glVertexAttribPointer (position, 2, GL_FLOAT, GL_FALSE, 0, quadPositions);
    glVertexAttribPointer (texCoord, 2, GL_FLOAT, GL_FALSE, 0, quadTexCoords);
    glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);
}

// Acts on the texture bound to the active unit. The default minifying filter expects mipmaps, and
// without them the texture would be incomplete and sample as black; clamping is also what ES 2
// requires for sizes that are not powers of two.
void setLinearClamped()
{
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool drawImage (TransferProgram which, GLuint framebuffer, const SxImageRgbaBytes& image)
{
    if (image.isEmpty())
    {
        GLFailureScope::report ("Canvas upload: empty image");
        return false;
    }

    // Fetched before the texture is made, so a failure here leaves nothing to delete.
    auto* program = useProgram (which);

    if (program == nullptr)
        return false;

    glActiveTexture (GL_TEXTURE1);
    GLuint texture = createBrushGlTexture();

    if (texture == 0)
    {
        GLFailureScope::report ("Canvas upload: no texture name");
        return false;
    }

    glBindTexture (GL_TEXTURE_2D, texture);
    setLinearClamped();
    // Rows of 4-byte pixels always end on a 4-byte boundary, so no padding is read between them.
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
    glBindTexture (GL_TEXTURE_2D, 0);
    bool ok = checkGLErrors ("Canvas upload");

    if (ok)
    {
        glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
        // The viewport limits the quad to the image's size at the framebuffer's origin, but
        // glClear ignores it: with no scissor set, a larger target is cleared to transparent
        // beyond the image too.
        glViewport (0, 0, image.width, image.height);
        glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
        glClear (GL_COLOR_BUFFER_BIT);
        drawQuad (*program, texture);
        ok = checkGLErrors ("Canvas draw");
    }

    // Reached whether or not the upload and the draw succeeded, so the temporary texture does not
    // outlive the call.
    deleteBrushGlTexture (texture);
    return ok;
}

/** Draws the texture through the program in use into the bound framebuffer and reads
    it into the image (only when everything succeeded). */
bool drawAndRead (GLProgram& program, GLuint texture, SxImageRgbaBytes& image)
{
    glViewport (0, 0, image.width, image.height);
    drawQuad (program, texture);
    // Read into a separate buffer first, so a failed read leaves the image as it was. The sides
    // are widened before multiplying, since 50000 x 50000 exceeds an int.
    std::vector<uint32_t> pixels ((size_t) image.width * (size_t) image.height);
    glPixelStorei (GL_PACK_ALIGNMENT, 4);
    glReadPixels (0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    if (! checkGLErrors ("Canvas read-back"))
        return false;

    std::memcpy (image.pixels, pixels.data(), pixels.size() * sizeof (uint32_t));
    return true;
}

/** A framebuffer with a colour texture of the size, for a read-back of its own. */
struct TemporaryTarget
{
    // On success the new framebuffer stays bound, so drawing can follow at once.
    TemporaryTarget (int width, int height) { ok = createFramebufferWithTexture (framebuffer, texture, width, height); }

    ~TemporaryTarget()
    {
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        deleteBrushGlTexture (texture);
        deleteBrushGlFramebuffer (framebuffer);
    }

    GLuint framebuffer = 0, texture = 0;
    bool ok = false;
};
} // namespace

bool createFramebufferWithTexture (GLuint& framebuffer, GLuint& texture, int width, int height)
{
    // Zeroed first, so that fail, which captures both names by reference, sees 0 for whatever has
    // not been created yet.
    framebuffer = 0;
    texture = 0;

    auto fail = [&] (const char* why)
    {
        GLFailureScope::report (juce::String ("Brush framebuffer ") + juce::String (width) + " x " + juce::String (height) + ": " + why);
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        deleteBrushGlTexture (texture);
        deleteBrushGlFramebuffer (framebuffer);
        return false;
    };

    if (width < 1 || height < 1)
        return fail ("no pixels");

    framebuffer = createBrushGlFramebuffer();
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    // An error left over from earlier calls would otherwise be blamed on this framebuffer by the
    // checks below.
    glGetError(); // cleared; the names answer for themselves

    if (framebuffer == 0)
        return fail ("no framebuffer name");

    texture = createBrushGlTexture();
    glBindTexture (GL_TEXTURE_2D, texture);
    glGetError();

    if (texture == 0)
        return fail ("no texture name");

    glTexParameterf (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameterf (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A null pointer allocates storage with undefined contents, so the target must be cleared or
    // fully drawn before it is read.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    if (glGetError() != GL_NO_ERROR)
        return fail ("storage refused");

    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);

    // A complete framebuffer may still come with a pending error from the attach call, so both are
    // checked.
    if (glCheckFramebufferStatus (GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR)
        return fail ("incomplete");

    return true;
}

bool drawImageToFramebuffer (GLuint framebuffer, const SxImageRgbaBytes& image)
{
    return drawImage (premultiplyWhole, framebuffer, image);
}

bool drawImageRegionToFramebuffer (GLuint framebuffer, const SxImageRgbaBytes& image, const SxBounds& bounds)
{
    // Edges are inclusive: left 10 and right 19 give 10 columns, and left 0.5 and right 10 give
    // 10.5, cut to 10. Computed in double to avoid float rounding at large coordinates.
    const double w = std::trunc ((double) bounds.right - bounds.left + 1.0);
    const double h = std::trunc ((double) bounds.bottom - bounds.top + 1.0);

    // Written as a negated condition so that NaN, for which every comparison is false, is refused
    // as well. It must come before the casts to int, which are undefined for values out of range.
    if (! (w >= 1.0 && h >= 1.0 && w <= 65536.0 && h <= 65536.0))
    {
        GLFailureScope::report ("Canvas upload: rectangle without pixels");
        return false;
    }

    if ((int) w == image.width && (int) h == image.height)
        return drawImage (premultiplyRegion, framebuffer, image);

    // The cut-out is drawn as an image of its own, so it lands at the framebuffer's origin and not
    // at the position of bounds.
    SxImageRgbaBytes part ((int) w, (int) h);
    part.copyRegionFrom (image, bounds, { 0.0f, 0.0f });
    return drawImage (premultiplyRegion, framebuffer, part);
}

// The framebuffer must be at least as large as the image, since pixels read from outside it are
// undefined. The texture must not be its colour attachment, because GL leaves sampling from the
// target being drawn undefined.
bool drawTextureToImage (GLuint texture, SxImageRgbaBytes& image, GLuint framebuffer)
{
    if (image.isEmpty())
        return false;

    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    auto* program = useProgram (unpremultiply);
    const bool ok = program != nullptr && drawAndRead (*program, texture, image);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    return ok;
}

bool readTextureToImage (GLuint, GLuint texture, SxImageRgbaBytes& image)
{
    if (image.isEmpty())
        return false;

    // Drawing into a target of its own keeps the source texture from being read and written at
    // once. The target is destroyed after the return value is computed, when the pixels are
    // already in the image.
    const TemporaryTarget target (image.width, image.height);
    return target.ok && drawTextureToImage (texture, image, target.framebuffer);
}

bool readTextureToImageStraight (GLuint, GLuint texture, SxImageRgbaBytes& image)
{
    if (image.isEmpty())
        return false;

    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    const TemporaryTarget target (image.width, image.height);

    if (! target.ok)
        return false;

    // No bind is needed here: creating the target left its framebuffer bound. The swizzle program
    // is what sets this apart from readTextureToImage.
    auto* program = useProgram (swizzleOut);
    const bool ok = program != nullptr && drawAndRead (*program, texture, image);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    return ok;
}

// Rounds outwards to whole pixels, then limits to the image, and changes bounds as well as out.
// For width 100, left 2.7 and right 98.2 become 2 and 99, the last column.
void clipBoundsToImage (SxBounds& out, SxBounds& bounds, int width, int height) noexcept
{
    // Inverted or NaN bounds and images without pixels end here, with bounds left untouched.
    if (! (bounds.left <= bounds.right && bounds.top <= bounds.bottom) || width < 1 || height < 1)
    {
        out = SxBounds::empty();
        return;
    }

    bounds.left = std::max (0.0f, std::floor (bounds.left));
    bounds.top = std::max (0.0f, std::floor (bounds.top));
    bounds.right = std::min ((float) (width - 1), std::ceil (bounds.right));
    bounds.bottom = std::min ((float) (height - 1), std::ceil (bounds.bottom));

    // Bounds wholly outside cross over when limited: 120 to 130 in a width of 100 becomes 120 to
    // 99, so out is empty while bounds keeps the crossed edges.
    if (bounds.left > bounds.right || bounds.top > bounds.bottom)
        out = SxBounds::empty();
    else
        out = bounds;
}
