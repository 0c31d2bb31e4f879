#pragma once

#include "BrushCpuReference.h"
#include "BrushShadingReference.h"
#include "brushes/gl/BrushGlObjects.h"
#include "brushes/renderer/SpriteRenderer.h"
#include "brushes/sheets/SpriteSheet.h"

#include "gpu/GLFailureScope.h"
#include "gpu/graph/GLProgram.h"

#include <map>
#include <random>
#include <string>

// Small canvases, sheets and stamps the renderer tests share.

/** A random straight-alpha canvas (bytes A, R, G, B). */
inline SxImageRgbaBytes randomCanvas (int w, int h, uint32_t seed)
{
    SxImageRgbaBytes image (w, h);
    std::mt19937 rng (seed);
    for (int i = 0; i < w * h; ++i)
        image.pixels[i] = rng();
    return image;
}

/** A tiny sheet: two 8 x 6 frames side by side in a 20 x 10 atlas, each with a
    transparent 2-pixel border around random opaque-ish content. */
struct TinySheet
{
    TinySheet()
    {
        auto* atlas = new SxImageRgbaBytes (20, 10);
        std::mt19937 rng (11);
        for (int frame = 0; frame < 2; ++frame)
            for (int y = 2; y < 4 + 2; ++y)
                for (int x = 2; x < 6; ++x)
                {
                    const uint32_t v = rng();
                    atlas->setPixel ((v & 0xffffff00u) | (uint32_t) (128 + (v & 0x7f)), frame * 10 + x, y);
                }
        sheet.setImage (atlas, true);
        for (int frame = 0; frame < 2; ++frame)
        {
            SpriteFrame f;
            f.left = (float) frame * 10;
            f.right = f.left + 7;
            f.bottom = 5;
            sheet.addFrame (f, frame);
        }
        list.push_back (&sheet);
    }

    TexelImage atlasTexels() const { return TexelImage::of (*sheet.getImage()); }

    SpriteSheet sheet;
    SpriteSheetList list;
};

inline Sprite stampAt (const SpriteSheet& sheet, float x, float y, int frame, uint32_t colour, float w = 8, float h = 6)
{
    Sprite s;
    s.setFrame (sheet, frame);
    s.setPosition (x, y);
    s.setSize (w, h);
    s.setColour (colour);
    return s;
}

inline std::vector<uint32_t> pixelsOf (const SxImageRgbaBytes& image)
{
    return { image.pixels, image.pixels + (size_t) image.width * (size_t) image.height };
}


/** Unturned stamps on a grid over a canvas, with varied colours, second colours,
    opacities, options.y and texture strengths (0, 0.1, 0.35, 0.8). */
template <typename Stamp = Sprite>
std::vector<Stamp> scatteredStamps (const SpriteSheet& sheet, int count, int w, int h, uint32_t seed)
{
    std::mt19937 rng (seed);
    const float strengths[] = { 0.0f, 0.1f, 0.35f, 0.8f };
    std::vector<Stamp> stamps;
    for (int i = 0; i < count; ++i)
    {
        // A jittered grid: neighbours overlap, but few stamps pile up on one pixel (the
        // blend rounds to bytes after every stamp, a step the reference only mimics).
        const int columns = std::max (1, (w - 4) / 10), column = i % columns, row = (i / columns) % std::max (1, (h - 4) / 8);
        Stamp s;
        static_cast<Sprite&> (s) = stampAt (sheet, (float) (column * 10 + (int) (rng() % 3)), (float) (row * 8 + (int) (rng() % 2)), i % 2,
                          (rng() & 0xffffff00u) | (uint32_t) (160 + (rng() % 96)), 8 + (float) (rng() % 5), 6 + (float) (rng() % 4));
        s.setOpacity (0.5f + 0.5f * (float) (rng() % 100) / 100.0f);
        s.setTextureStrength (strengths[i % 4]);
        for (auto& b : s.colour2)
            b = (uint8_t) rng();
        s.colour2[0] = (uint8_t) (160 + rng() % 96);
        s.setOptions (0.0f, (float) (rng() % 100) / 100.0f, 0.0f);
        stamps.push_back (s);
    }
    return stamps;
}

template <typename Stamp>
inline std::vector<Sprite*> pointersTo (std::vector<Stamp>& stamps)
{
    std::vector<Sprite*> out;
    for (auto& s : stamps)
        out.push_back (&s);
    return out;
}

/** Pixels beyond 2 per colour byte (1 for alpha) of a reference, for straight
    A, R, G, B read-backs. The blend rounds to bytes after every stamp and filters in
    fixed point; where several stamps pile up on one pixel, a few pixels may drift a
    step or two further than the reference. */
inline int countNearMisses (const std::vector<uint32_t>& actual, const std::vector<Rgba>& expected)
{
    return countMismatches (actual, expected, 128, 0, false);
}

/** At most this many such pixels (2 %) per render of a few dozen overlapping stamps. */
constexpr int nearMissAllowance (int pixels) { return pixels / 50; }

//==============================================================================
/** A renderer that records uniforms (by name and float count) and sampler units with
    the texture bound there, once per render after setupExtraUniforms and per stamp
    after setSpriteUniforms. A missing uniform records nothing. */
template <typename Base>
struct UniformProbe : Base
{
    using Base::Base;

    using Record = std::map<std::string, std::vector<float>>;
    std::map<std::string, int> floatUniforms; // name -> count
    std::vector<std::string> samplers;
    std::vector<Record> renders, stamps;

    void setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table) override
    {
        Base::setupExtraUniforms (canvas, resetGl, table);
        renders.push_back (record());
    }

    void setSpriteUniforms (Sprite& stamp, const UniformLocationTable& table) override
    {
        Base::setSpriteUniforms (stamp, table);
        stamps.push_back (record());
    }

    GLuint getProgramIdForTest() const { return this->program->getProgramId(); }
    int getAttributeIndexForTest (const char* name) const { return this->program->getAttributeIndex (name); }

    /** Sampler entries: "<name>.unit" and "<name>.texture" (the name bound there). */
    Record record() const
    {
        Record r;
        const GLuint id = this->program->getProgramId();
        for (const auto& [name, count] : floatUniforms)
        {
            const GLint at = this->program->getUniformIndex (name);
            if (at < 0)
                continue;
            std::vector<float> v (16, 0.0f);
            glGetUniformfv (id, at, v.data());
            v.resize ((size_t) count);
            r[name] = v;
        }
        GLint active = 0;
        glGetIntegerv (GL_ACTIVE_TEXTURE, &active);
        for (const auto& name : samplers)
        {
            const GLint at = this->program->getUniformIndex (name);
            if (at < 0)
                continue;
            GLint unit = -1, bound = -1;
            glGetUniformiv (id, at, &unit);
            glActiveTexture (GL_TEXTURE0 + (GLenum) unit);
            glGetIntegerv (GL_TEXTURE_BINDING_2D, &bound);
            r[name + ".unit"] = { (float) unit };
            r[name + ".texture"] = { (float) bound };
        }
        glActiveTexture ((GLenum) active);
        return r;
    }
};

/** A renderer whose fragment text does not compile. */
template <typename Base>
struct BrokenProgram : Base
{
    using Base::Base;
    juce::String fragmentShaderSource() const override { return "precision highp float; void main() { gl_FragColor = nothing; }"; }
};

/** A render that fails answers false, records the failure, leaves the canvas as it was and
    gives every GL object back. */
inline void expectRenderFailsCleanly (SpriteRenderer& broken, const SxImageRgbaBytes& background,
                                      const std::vector<Sprite*>& stamps, int liveAtStart)
{
    auto canvas = background.clone();
    GLFailureScope failures;
    EXPECT_FALSE (broken.renderStrokes (*canvas, stamps, true, nullptr, true, false, false));
    EXPECT_TRUE (canvas->isEqualTo (background));
    EXPECT_TRUE (failures.hasFailed());
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
}

//==============================================================================
/** The straight tint colours of a stamp with the brush alpha in. */
inline std::pair<Rgba, Rgba> tintColours (const Sprite& s, const Rgba& brush)
{
    Rgba c1 = rgbaOfArgb (s.colour), c2 = rgbaOfArgb (s.colour2);
    c1[3] *= s.opacity * brush[3];
    c2[3] *= s.opacity * brush[3];
    return { c1, c2 };
}

inline Rgba mixRgba (const Rgba& a, const Rgba& b, double t)
{
    return { a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t };
}

/** What the three programs share: atlas, grain and photo of a 40 x 32 canvas. */
struct Scene
{
    TinySheet tiny;
    CanvasTexture grain;
    TexelImage atlas = tiny.atlasTexels(), grainTexels = grain.texels();
    SxImageRgbaBytes background = randomCanvas (40, 32, 14), photo = randomCanvas (40, 32, 15);
    TexelImage photoTexels = TexelImage::of (photo);
    static constexpr double scale = 2.0, spill = 0.6, depth = 0.7;

    double grainAt (const Sprite& s, const ReferenceFramebuffer::Fragment& f, double k) const
    {
        return canvasGrain (grainTexels, scale, s.textureStrength, k, f.x + 0.5, f.y + 0.5, s.x, s.y);
    }

    double spillAt (const ReferenceFramebuffer::Fragment& f, const Rgba& c) const
    {
        return spillFactor (photoTexels, 40, 32, f.x + 0.5, f.y + 0.5, c[0], c[1], c[2], spill);
    }

    template <typename Shade>
    std::vector<Rgba> reference (const std::vector<Sprite*>& stamps, Shade&& shade) const
    {
        ReferenceFramebuffer r (40, 32);
        r.loadStraightArgb (background);
        for (const auto* s : stamps)
            r.drawStampWith (*s, false, [&] (const ReferenceFramebuffer::Fragment& f) { return shade (*s, f); });
        return r.straightArgb();
    }
};

/** A fade sheet: a 16 x 8 atlas whose texel (0, 0) is transparent black; frame 0 ramps
    its red along x, frame 1 along y. */
inline SpriteSheet* makeFadeSheet()
{
    auto* atlas = new SxImageRgbaBytes (16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 1; x < 16; ++x)
        {
            const auto red = (uint8_t) (x < 8 ? x * 36 : y * 36);
            atlas->pixels[y * 16 + x] = memoryBytes (red, 0, 0, 255);
        }
    auto* sheet = new SpriteSheet();
    sheet->setImage (atlas, true);
    for (int frame = 0; frame < 2; ++frame)
    {
        SpriteFrame f;
        f.left = (float) frame * 8;
        f.right = f.left + 7;
        f.bottom = 7;
        sheet->addFrame (f, frame);
    }
    return sheet;
}

/** A normal sheet of the tiny brush sheet's size with varied normals and strengths. */
inline SpriteSheet* makeNormalSheet()
{
    auto* atlas = new SxImageRgbaBytes (20, 10);
    std::mt19937 rng (31);
    for (int i = 0; i < 200; ++i)
        atlas->pixels[i] = memoryBytes ((uint8_t) (64 + rng() % 128), (uint8_t) (64 + rng() % 128), 255, (uint8_t) rng());
    auto* sheet = new SpriteSheet();
    sheet->setImage (atlas, true);
    return sheet;
}

/** Paints the stamps over the canvas (resetGl, no release), uploads it and composes the
    relief lighting into it. */
template <typename ReliefRenderer>
bool paintAndCompose (ReliefRenderer& renderer, const std::vector<Sprite*>& stamps, SxImageRgbaBytes& canvas)
{
    if (! renderer.renderStrokes (canvas, stamps, true, nullptr, true, false, false))
        return false;
    SxBounds all = SxBounds::empty();
    return renderer.uploadColourTexture (canvas, all) && renderer.composeLighting (canvas);
}
