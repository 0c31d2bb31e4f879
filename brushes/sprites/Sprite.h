#pragma once

#include "core/geometry/SxGeometry.h"

#include <GLES2/gl2.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GLProgram;
class SpriteRenderer;
class SpriteSheet;
class SpriteSheetList;
class SxImageRgbaBytes;

//==============================================================================
/** The GL locations a render looks up once for all its stamps, by key ("a_pos",
    "a_tc", "u_model_matrix", "u_opacity", "u_color", "u_color2", "u_color3", "u_pos",
    "u_options", and whatever a renderer adds). */
class UniformLocationTable
{
public:
    void set (const std::string& key, GLint location) { locations[key] = location; }

    /** The location, or -1 (which GL ignores) for a key not in the table. */
    GLint get (const std::string& key) const
    {
        const auto found = locations.find (key);
        return found != locations.end() ? found->second : -1;
    }

    bool isEmpty() const noexcept { return locations.empty(); }

private:
    std::map<std::string, GLint> locations;
};

//==============================================================================
/**
    One brush stamp: a frame of a sprite sheet drawn as a quad, placed at (x, y) on the
    canvas, sized, turned about its pivot and tinted.

    Colours are bytes A, R, G, B (as image pixels); uploaded as (R, G, B, A) / 255.

    The stamp record (stream form, little-endian) holds geometry, colour, colour2 (from
    version 256), opacity, texture strength, stroke point x and y, options, sheetIndex
    (257) and frameIndex (258). Reading is outside data: colours are clamped to
    0..255, a record cut short makes readFromStream answer false.

    Threads: a value object; one thread at a time.
*/
class Sprite
{
public:
    Sprite() = default;
    virtual ~Sprite() = default;

    Sprite (const Sprite&) = default;
    Sprite& operator= (const Sprite&) = default;

    /** The newest stamp record layout; writing always uses it. */
    static constexpr int currentVersion = 258;

    virtual juce::String getTypeName() const { return "Sprite"; }

    /** Multiplies width, height, x and y by the factor. */
    virtual void scale (float factor) noexcept;

    virtual void setTextureStrength (float strength) noexcept { textureStrength = strength; }
    virtual float getTextureStrength() const noexcept { return textureStrength; }
    virtual void setStrokePoint (const SxStrokePoint& point) noexcept { strokePoint = point; }
    virtual void setOptions (float a, float b, float c) noexcept { options[0] = a; options[1] = b; options[2] = c; }

    /** Writes the stamp record of version 258 (the version argument is ignored). */
    virtual void writeToStream (juce::OutputStream& output, int version) const;

    /** Reads a record of the version. False when the stream ends inside it; the stamp
        keeps what was read. */
    virtual bool readFromStream (juce::InputStream& input, int version);

    void setPivotOffset (float px, float py) noexcept { pivotX = px; pivotY = py; }
    void setSize (float w, float h) noexcept { width = w; height = h; }
    void setRotation (float radians) noexcept { rotation = radians; }
    void setOpacity (float o) noexcept { opacity = o; }
    void setPosition (float px, float py) noexcept { x = px; y = py; }
    void setOrigin (float ox, float oy) noexcept { originX = ox; originY = oy; }

    /** Colour from a packed pixel value (bytes A, R, G, B in memory). */
    void setColour (uint32_t argbPixel) noexcept;

    /** Stores the frame index and that frame's texture coordinates (a bad index stores
        the index only; the renderer skips such a stamp). */
    void setFrame (const SpriteSheet& sheet, int frame) noexcept;

    /** Whether the stamp can be drawn against a sheet of frameCount frames with sides up
        to maxSide: finite geometry, a frame in range, sides within the limit. */
    bool isDrawable (int frameCount, float maxSide) const noexcept;

    /** One draw call for this stamp (program in use, framebuffer bound, the two
        attribute arrays enabled). bindSheet: bind the stamp's sheet texture first. */
    void draw (GLProgram& program, SpriteRenderer& renderer, SxImageRgbaBytes& canvas, SpriteSheetList& sheets,
               const UniformLocationTable& table, const SxStrokePoint& offset, bool bindSheet = true);

    /** The model matrix for a render offset: translate (pivot + position + offset) x
        rotate z x translate (-pivot); no rotation while |rotation| <= 0.00001. */
    void getModelMatrix (float out[16], const SxStrokePoint& offset) const noexcept;

    float pivotX = 0.0f, pivotY = 0.0f;
    float x = 0.0f, y = 0.0f;
    float rotation = 0.0f;
    float originX = 0.0f, originY = 0.0f;
    float width = 0.0f, height = 0.0f;
    uint8_t colour[4] = { 255, 0, 0, 0 };
    uint8_t colour2[4] = { 255, 0, 0, 0 };
    uint8_t colour3[4] = { 255, 0, 0, 0 };
    float opacity = 1.0f;
    float textureStrength = 0.0f;
    SxStrokePoint strokePoint;
    float options[3] = { 0.0f, 0.0f, 0.0f };
    float texCoords[8] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    int32_t sheetIndex = 0;
    int32_t frameIndex = 0;
};

//==============================================================================
/** The stamp of the two-colour brushes: two frames of a fade sheet besides its own. */
class Sprite3Color : public Sprite
{
public:
    juce::String getTypeName() const override { return "Sprite3Color"; }
    void writeToStream (juce::OutputStream& output, int version) const override;
    bool readFromStream (juce::InputStream& input, int version) override;

    virtual void setFadeFrame1 (int frame) noexcept { fadeFrame1 = frame; }
    virtual void setFadeFrame2 (int frame) noexcept { fadeFrame2 = frame; }
    virtual int getFadeFrame1() const noexcept { return fadeFrame1; }
    virtual int getFadeFrame2() const noexcept { return fadeFrame2; }

    int32_t fadeFrame1 = 0, fadeFrame2 = 0;
    float fadeTexCoords1[8] = {}, fadeTexCoords2[8] = {};
};

//==============================================================================
/**
    A named stamp list that stores itself in a property set (base64 of: int32 version
    258, name, three floats, flag, count, then per stamp its type name and record). The
    list owns its stamps.

    Loading is outside data: an empty or missing key, or a version above 258, loads an
    empty list; the count is limited to maxStamps and to what the bytes can hold, and a
    record cut short ends the read, keeping the whole stamps before it.
*/
class SpriteList
{
public:
    static constexpr int version = 258;
    static constexpr int maxStamps = 1 << 20;

    void saveToPropertySet (juce::PropertySet& set, const juce::String& key) const;
    void loadFromPropertySet (const juce::PropertySet& set, const juce::String& key);

    /** The stamps as the renderers take them. */
    std::vector<Sprite*> getStamps() const;

    std::vector<std::unique_ptr<Sprite>> stamps;
    juce::String name;
    bool flag = false;
    float parameters[3] = { 0.0f, 0.0f, 0.0f };
};
