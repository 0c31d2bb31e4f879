#pragma once

#include "core/geometry/SxGeometry.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class Sprite;
class SpriteRenderer;
class SpriteSheet;
class SxImageAlphaByte;
class SxImageRgbaBytes;
struct SxHeightMap;

/** One recorded dab: centre in whole mask pixels, recorded size (0.75 x the dab's),
    direction in radians and strength. */
struct MaskStrokePoint
{
    float x = 0.0f, y = 0.0f, size = 0.0f, angle = 0.0f, strength = 0.0f;
};

struct MaskStroke
{
    std::vector<MaskStrokePoint> points;
    bool erase = false;
};

//==============================================================================
/**
    Paints a selection mask with textured brush stamps: each dab becomes a stamp of a
    random frame of the sheet, sized from the dab with a small random enlargement,
    centred on it and turned along the direction field, drawn on the GPU onto an RGBA
    canvas of the mask's size whose alpha becomes the mask. Every dab is recorded, so
    strokes can be stored, rescaled and re-rendered; a fixed seed makes re-rendering
    repeat the frames and sizes.

    Stored strokes ("StrokeCount", "Stroke_<i>": base64 of int32 256, erase, n, then n
    points of five floats) are outside data: counts are limited (the stroke count to
    the set's number of pairs, n to what the blob holds), points with
    non-finite values are dropped.

    Nothing is drawn (false) without a sheet holding a frame or with an empty mask, nor
    (addDab) without a direction field; the mask changes only after a render succeeded.

    Threads: addDab holds a process-wide lock and the GL context for its whole run; the
    other operations belong to the thread that owns the generator.
*/
class BrushMaskGenerator
{
public:
    static constexpr int maxPointsPerStroke = 1 << 22;

    /** The field is not owned; null leaves addDab unable to draw. */
    explicit BrushMaskGenerator (const SxHeightMap* directionField);
    virtual ~BrushMaskGenerator();

    /** Takes the sheet and makes a plain renderer over it. */
    void setSpriteSheet (std::unique_ptr<SpriteSheet> sheet);

    virtual void clearStrokes();

    /** Scales every finished stroke from oldSize to newSize (x and y hold width and
        height): mode 1 stretches, 2 scales by the larger ratio, 3 by the smaller, 4 fits
        and centres; other modes, zero or non-finite sizes change nothing. Returns the
        number of finished strokes. */
    virtual int rescaleStrokes (const SxStrokePoint& newSize, const SxStrokePoint& oldSize, int mode);

    /** Records and draws one dab (strength above 0.01) and copies the canvas's alpha into
        the mask over the touched box (the whole mask when nothing was drawn), which is
        returned in dirty. */
    virtual bool addDab (SxStrokePoint point, SxImageAlphaByte& mask, float size, float strength, bool erase, SxBounds& dirty);

    /** Appends the current stroke (also when empty) and empties its points. */
    virtual void endStroke();

    /** Rebuilds the mask from all finished strokes, starting full (255) or empty. */
    virtual bool renderAllStrokes (SxImageAlphaByte& mask, bool startFull);

    /** The key argument is not used: the keys are fixed. */
    virtual void loadFromPropertySet (const juce::PropertySet& set, const juce::String& key);
    virtual void saveToPropertySet (juce::PropertySet& set, const juce::String& key) const;

    const std::vector<MaskStroke>& getStrokes() const noexcept { return strokes; }
    const MaskStroke& getCurrentStroke() const noexcept { return currentStroke; }
    SpriteRenderer* getRenderer() const noexcept { return renderer.get(); }
    const SxImageRgbaBytes* getCanvas() const noexcept { return canvas.get(); }

    /** The stamps of a stroke's points as they are drawn (the points of strength 0.01
        or less draw no random numbers); each drawable stamp is appended to out. */
    void makeStamps (const std::vector<MaskStrokePoint>& points, std::vector<std::unique_ptr<Sprite>>& out);

    /** Resets the random numbers as a full re-rendering does. */
    void resetRandom() { random.setSeed (0); }

private:
    bool canDraw (const SxImageAlphaByte& mask) const;
    void ensureCanvas (const SxImageAlphaByte& mask);
    std::unique_ptr<Sprite> makeStamp (const MaskStrokePoint& point);

    std::vector<MaskStroke> strokes;
    MaskStroke currentStroke;
    std::unique_ptr<SpriteRenderer> renderer;
    std::unique_ptr<SpriteSheet> sheet;
    const SxHeightMap* directionField = nullptr;
    std::unique_ptr<SxImageRgbaBytes> canvas;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrushMaskGenerator)
};
