#pragma once

#include "core/geometry/SxGeometry.h"

#include <GLES2/gl2.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

class SxImageRgbaBytes;

//==============================================================================
/** One frame of a sprite sheet: a rectangle of the atlas with inclusive edges
    (right = left + width - 1). */
struct SpriteFrame
{
    juce::String name;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float strokeWidthScale = 1.0f;
    int32_t firstIndex = 0;
    /** The alpha-weighted average of the frame's pixels, bytes A, R, G, B. */
    uint8_t averageColour[4] = { 0, 0, 0, 0 };
    /** [0] as given (0 here); [1..3] L, a, b of averageColour. */
    float averageLab[4] = { 0.0f, 0.0f, 0.0f, 0.0f };

    /** The whole pixels the frame spans: truncate (right - left + 1) and likewise down;
        0 or below for a frame without pixels. */
    int getPixelWidth() const noexcept;
    int getPixelHeight() const noexcept;
};

/** A corner of a frame's quad: position in frame pixels, texture coordinates 0..1. */
struct SpriteVertex
{
    float x, y, u, v;
};

//==============================================================================
/**
    A brush atlas and its frames. Brush renderers pick a frame by index, size a stamp
    from its aspect ratio and draw it with the frame's texture coordinates.

    While it holds an atlas with rgbaOrder set, the sheet keeps the atlas's bytes in
    R, G, B, A order (for GL upload) and turns a borrowed atlas back to A, R, G, B when
    it lets go of it; an owned atlas is deleted then.

    Descriptions are outside data: "count" is limited to maxSpriteFrames (negative or
    not a number gives 0), the XML is sanitised before parsing, and frames reaching
    outside the atlas are read only where they lie inside it.

    Threads: none of its own; one renderer uses a sheet on the thread holding the GL
    context (the GL calls are in SpriteSheetList).
*/
class SpriteSheet
{
public:
    /** The most frames a description may declare. */
    static constexpr int maxSpriteFrames = 4096;

    SpriteSheet();
    virtual ~SpriteSheet();

    SpriteSheet (const SpriteSheet&) = delete;
    SpriteSheet& operator= (const SpriteSheet&) = delete;

    /** Takes the atlas (owned when ownsImage is set); convert turns it from A, R, G, B
        to R, G, B, A order. Without convert an atlas handed to a sheet with rgbaOrder
        set is taken to be in R, G, B, A order already. The previous atlas is let go
        of first, unless it is the same image. */
    virtual void setImage (SxImageRgbaBytes* image, bool convert);

    virtual void setOwnsImage (bool owns) { ownsImage = owns; }

    /** Appends frame number k's quad (four vertices, six indices), sets its firstIndex
        and its average colour, read from the atlas in the byte order it is in now. */
    virtual void addFrame (const SpriteFrame& frame, int frameNumber);

    /** Replaces atlas and frames from a property-list description; frame positions and
        sizes are multiplied by scale. A description that does not parse leaves the
        atlas and no frames. The atlas may be null (frames without average colours). */
    void loadDescription (SxImageRgbaBytes* image, const juce::String& description, float scale);

    /** The frame, or null for an index out of range. */
    SpriteFrame* getFrame (int index) noexcept;
    const SpriteFrame* getFrame (int index) const noexcept;
    int getNumFrames() const noexcept { return (int) frames.size(); }

    /** The frame's corners (left, top), (right, top), (right, bottom), (left, bottom)
        over the atlas size. False (out untouched) for a bad index or without an atlas. */
    bool getFrameTexCoords (int index, float out[8]) const noexcept;

    /** The stamp size for a requested size: the frame's aspect ratio applied to size.y
        (tall frames, with strokeWidthScale on the width) or size.x (wide frames).
        (0, 0) for a bad index or a frame without pixels. */
    void getFrameSize (SxStrokePoint& out, int index, const SxStrokePoint& size) const noexcept;

    /** The smallest side getFrameSize gives over all frames; 50000 without frames. */
    float getSmallestFrameExtent (const SxStrokePoint& size) const noexcept;

    /** Scales every frame's edges to an atlas of width x height. */
    void scaleFrames (float width, float height) noexcept;

    /** A copy of the frame's pixels in A, R, G, B byte order (whatever order the atlas is
        held in), limited to the part of the frame inside the atlas; an empty image for a
        bad index. */
    std::unique_ptr<SxImageRgbaBytes> extractFrameImage (int index) const;

    SxImageRgbaBytes* getImage() const noexcept { return image; }
    bool isAtlasInRgbaOrder() const noexcept { return atlasInRgbaOrder; }

    std::vector<SpriteFrame> frames;
    bool rgbaOrder = true;
    GLuint textureId = 0;
    std::vector<SpriteVertex> vertices;
    std::vector<int32_t> indices;

private:
    friend class SpriteSheetList;
    void letGoOfImage();

    SxImageRgbaBytes* image = nullptr;
    bool ownsImage = true;
    bool atlasInRgbaOrder = false;
};

//==============================================================================
/**
    The sheets one renderer draws with (not owned) and their GL textures (owned by the
    list between createTextures and releaseTextures). Copying copies the sheet pointers
    and sizesUnified, not the textures.

    Threads: GL calls on the thread holding the shared context.
*/
class SpriteSheetList : public std::vector<SpriteSheet*>
{
public:
    SpriteSheetList() = default;
    virtual ~SpriteSheetList();

    SpriteSheetList (const SpriteSheetList& other);
    SpriteSheetList& operator= (const SpriteSheetList& other);

    /** recreate: deletes the list's textures and uploads every sheet's atlas to a new
        one (texture unit 4, linear, clamped). Returns false when a sheet has no atlas,
        GL gives no name or the upload fails (reported to the GLFailureScope); the
        textures made so far stay listed for releaseTextures. Without recreate: gives
        every sheet its listed name again (false when the list has not one per sheet). */
    bool createTextures (bool recreate);

    /** Deletes the list's textures; the sheets keep their old textureId values. */
    void releaseTextures();

    /** Binds the sheet's texture on unit 4 unless it is bound already. False (nothing
        bound) for an index without a texture. */
    bool bindSheetTexture (int index);

    /** Resizes every atlas to the largest width and height among them and scales the
        frames with it. */
    void unifySheetSizes();

    bool sizesUnified = false;
    std::vector<GLuint> textureIds;
    int32_t boundIndex = -1;
};
