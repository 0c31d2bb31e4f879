/*
 * Turns dabs into rotated sprites, renders them onto a canvas kept between calls and copies the
 * low byte of each canvas pixel into an 8-bit mask. A sheet must be set first, since it brings the
 * renderer that both drawing paths need. addDab draws at once and records into the current stroke;
 * endStroke files that stroke, and only filed strokes are rescaled, saved or replayed. Replaying
 * matches the live painting only while both take random numbers in the same order.
 */
#include "brushes/masks/BrushMaskGenerator.h"

#include "brushes/renderer/SpriteRenderer.h"
#include "brushes/sheets/SpriteSheet.h"
#include "brushes/sprites/Sprite.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxBase64.h"
#include "core/properties/SxPropertySet.h"
#include "gpu/GPUImageOpenGLESContext.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
/** Keeps dabs from several threads apart; used by nothing else. */
std::mutex& dabLock()
{
    static std::mutex lock;
    return lock;
}

bool isUsableSize (const SxStrokePoint& s) noexcept
{
    // Old sizes become divisors in rescaleStrokes, and a zero new size would collapse the strokes
    // beyond recovery.
    return std::isfinite (s.x) && std::isfinite (s.y) && s.x != 0.0f && s.y != 0.0f;
}

int truncateToInt (float v) noexcept
{
    // Casting a float outside int's range is undefined, hence the clamp to a billion either way.
    // Fractions drop towards zero, so -0.7 becomes 0.
    return std::isfinite (v) ? (int) std::clamp (v, -1.0e9f, 1.0e9f) : 0;
}
} // namespace

BrushMaskGenerator::BrushMaskGenerator (const SxHeightMap* field)
    : directionField (field)
{
    // The same seed as renderAllStrokes uses, so a replay from the first dab picks the same frames
    // and sizes.
    random.setSeed (0);
}

BrushMaskGenerator::~BrushMaskGenerator()
{
    // The renderer was given a raw pointer to the sheet, so it must go first. Left to the members'
    // reverse declaration order, the sheet would be destroyed before it.
    canvas.reset();
    renderer.reset();
    sheet.reset();
}

void BrushMaskGenerator::setSpriteSheet (std::unique_ptr<SpriteSheet> newSheet)
{
    // Dropped before the assignment below destroys the old sheet it was built on. With a null
    // sheet it stays null, and canDraw then refuses to draw.
    renderer.reset();
    sheet = std::move (newSheet);

    if (sheet == nullptr)
        return;

    SpriteSheetList list;
    list.push_back (sheet.get());
    renderer = std::make_unique<SpriteRenderer> (list);
}

void BrushMaskGenerator::clearStrokes()
{
    strokes.clear();
}

int BrushMaskGenerator::rescaleStrokes (const SxStrokePoint& newSize, const SxStrokePoint& oldSize, int mode)
{
    if (! isUsableSize (newSize) || ! isUsableSize (oldSize))
        return (int) strokes.size();

    // From 100 x 200 to 200 x 300, rx is 2 and ry 1.5, so larger is 2 and smaller 1.5. Angles and
    // strengths are kept in each mode, and the stroke still being painted is not touched.
    const float rx = newSize.x / oldSize.x, ry = newSize.y / oldSize.y;
    const double larger = std::max (rx, ry), smaller = std::min (rx, ry);

    for (auto& stroke : strokes)
    {
        for (auto& p : stroke.points)
        {
            switch (mode)
            {
                case 1:
                    p.x = (float) ((double) p.x * rx);
                    p.y = (float) ((double) p.y * ry);
                    // A dab has one size, so under an uneven stretch it follows the larger ratio.
                    p.size = (float) ((double) p.size * larger);
                    break;
                case 2:
                case 3:
                {
                    const double s = mode == 2 ? larger : smaller;
                    p.x = (float) ((double) p.x * s);
                    p.y = (float) ((double) p.y * s);
                    p.size = (float) ((double) p.size * s);
                    break;
                }
                case 4:
                    // Half the space left over goes in front. With 100 x 200 fitted into 200 x
                    // 300, x shifts by (200 - 150) / 2 = 25 and y by 0, so the old centre (50,
                    // 100) lands on the new one, (100, 150).
                    p.x = (float) (((double) newSize.x - (double) oldSize.x * smaller) * 0.5 + (double) p.x * smaller);
                    p.y = (float) (((double) newSize.y - (double) oldSize.y * smaller) * 0.5 + (double) p.y * smaller);
                    p.size = (float) ((double) p.size * smaller);
                    break;
                default:
                    break;
            }
        }
    }

    return (int) strokes.size();
}

bool BrushMaskGenerator::canDraw (const SxImageAlphaByte& mask) const
{
    // A sheet without frames must be refused here: makeStamp would otherwise pick frame -1.
    return sheet != nullptr && renderer != nullptr && sheet->getNumFrames() > 0 && ! mask.isEmpty();
}

void BrushMaskGenerator::ensureCanvas (const SxImageAlphaByte& mask)
{
    // A canvas of the right size keeps its pixels, which is how successive dabs build up. A change
    // of mask size starts a new one.
    if (canvas == nullptr || canvas->width != mask.width || canvas->height != mask.height)
        canvas = std::make_unique<SxImageRgbaBytes> (mask.width, mask.height);
}

std::unique_ptr<Sprite> BrushMaskGenerator::makeStamp (const MaskStrokePoint& point)
{
    auto stamp = std::make_unique<Sprite>();
    stamp->setTextureStrength (0.0f);
    const int frames = sheet->getNumFrames();
    // Each call takes exactly two random numbers, the frame and then the enlargement, even if the
    // stamp is rejected at the end; changing their number or order changes how stored strokes
    // replay. With 4 frames, 0.6 gives 2.4, so frame 2; the min guards against rounding up to the
    // frame count.
    const int k = std::min (frames - 1, (int) (random.nextFloat() * (float) frames));
    // The recorded size already carries one factor of 0.75, so a dab of size 100 is recorded as 75
    // and gives a base of 56.25.
    const float base = point.size * 0.75f;
    SxStrokePoint dims;
    sheet->getFrameSize (dims, k, { base, base });
    const float jitter = 1.0f + 0.2f * random.nextFloat();
    stamp->setFrame (*sheet, k);
    stamp->setSize (dims.x * jitter, dims.y * jitter);
    // Needs the width and height just set: the position is a corner, so a stamp 60 wide centred on
    // x = 100 starts at 70.
    stamp->setPosition (point.x - stamp->width * 0.5f, point.y - stamp->height * 0.5f);
    stamp->setColour (0xffffffffu);
    stamp->setOpacity (point.strength);
    stamp->setRotation ((float) ((double) point.angle + 1.5707963267948966));
    stamp->setTextureStrength (0.0f);

    // Nearly transparent stamps and those under one pixel yield null, which callers skip.
    if (stamp->opacity > 0.01f && stamp->width >= 1.0f && stamp->height >= 1.0f)
        return stamp;

    return {};
}

void BrushMaskGenerator::makeStamps (const std::vector<MaskStrokePoint>& points, std::vector<std::unique_ptr<Sprite>>& out)
{
    // Weak points are passed over before makeStamp, since addDab takes no random numbers for them
    // either.
    for (const auto& point : points)
        if (point.strength > 0.01f)
            if (auto stamp = makeStamp (point))
                out.push_back (std::move (stamp));
}

bool BrushMaskGenerator::addDab (SxStrokePoint point, SxImageAlphaByte& mask, float size, float strength, bool erase, SxBounds& dirty)
{
    // Reset first, so that a call that fails reports an empty box.
    dirty = SxBounds::empty();

    if (! canDraw (mask) || directionField == nullptr || directionField->data == nullptr
        || directionField->width <= 0 || directionField->height <= 0)
        return false;

    // Declared before the context scope and so released after it: no other dab can start while
    // this one still holds the context.
    const std::lock_guard<std::mutex> guard (dabLock());
    const GPUContextScope context;

    if (! context.isCurrent())
        return false;

    ensureCanvas (mask);
    std::vector<std::unique_ptr<Sprite>> stamps;

    if (strength > 0.01f)
    {
        // The recorded centre may lie outside the mask. Only cx and cy are clamped, so such a dab
        // takes the direction of the nearest edge pixel.
        const int x = truncateToInt (point.x), y = truncateToInt (point.y);
        const float s = size * 0.75f;
        const int cx = x < 0 ? 0 : std::min (mask.width - 1, x);
        const int cy = y < 0 ? 0 : std::min (mask.height - 1, y);
        const auto& field = *directionField;
        // Scales mask pixels to field cells: row 99 of a 100-row mask over a 50-row field gives
        // 49.5, so row 49.
        const int row = std::clamp ((int) ((float) cy * (float) field.height / (float) mask.height), 0, field.height - 1);
        const int column = std::clamp ((int) ((float) cx * (float) field.width / (float) mask.width), 0, field.width - 1);
        const float angle = field.data[(size_t) row * (size_t) field.width + (size_t) column];
        const MaskStrokePoint recorded { (float) x, (float) y, s, angle, strength };

        if (auto stamp = makeStamp (recorded))
            stamps.push_back (std::move (stamp));

        // Recorded even when makeStamp gave nothing, because that call used up random numbers and
        // a replay must do the same. The point also stays if the render below fails.
        currentStroke.points.push_back (recorded);
        currentStroke.erase = erase;
    }

    // The renderer gets plain pointers; stamps keeps the sprites alive until the function returns.
    std::vector<Sprite*> toDraw;
    for (auto& stamp : stamps)
        toDraw.push_back (stamp.get());

    SxBounds touched;
    if (! renderer->renderTile (*canvas, toDraw, true, nullptr, touched, false, false, erase, { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f }))
        return false;

    // Nothing drawn refreshes the whole mask from the canvas.
    touched.clipTo ({ 0.0f, 0.0f, (float) mask.width - 1, (float) mask.height - 1 });
    // The clip ends at width - 1 and height - 1 because the loops below include the right and
    // bottom edges.
    dirty = touched;

    for (int row = (int) touched.top; (float) row <= touched.bottom; ++row)
        for (int column = (int) touched.left; (float) column <= touched.right; ++column)
            mask.pixels[(size_t) row * (size_t) mask.width + (size_t) column] = (uint8_t) canvas->getLinePointer (row)[column];

    return true;
}

void BrushMaskGenerator::endStroke()
{
    // Copied, so the erase flag stays in currentStroke until the next recorded dab sets it.
    strokes.push_back (currentStroke);
    currentStroke.points.clear();
}

bool BrushMaskGenerator::renderAllStrokes (SxImageAlphaByte& mask, bool startFull)
{
    if (! canDraw (mask))
        return false;

    ensureCanvas (mask);

    if (startFull)
        canvas->fill (0xffffffffu);
    else
        canvas->fill (0u);

    if (! renderer->renderStrokes (*canvas, {}, true, canvas.get(), true, false, false))
        return false;

    // Seeded once for the whole replay, not per stroke, so removing a stroke changes the random
    // picks of those after it.
    random.setSeed (0);

    for (const auto& stroke : strokes)
    {
        std::vector<std::unique_ptr<Sprite>> stamps;
        makeStamps (stroke.points, stamps);
        std::vector<Sprite*> toDraw;
        for (auto& stamp : stamps)
            toDraw.push_back (stamp.get());

        // One pass per stroke, because erase applies to a whole pass and later strokes must act on
        // the result of earlier ones.
        if (! renderer->renderStrokes (*canvas, toDraw, true, nullptr, false, false, stroke.erase))
            return false;
    }

    // The canvas's alpha becomes the mask, only now that everything succeeded.
    for (int row = 0; row < mask.height; ++row)
    {
        const uint32_t* from = canvas->getLinePointer (row);
        uint8_t* to = mask.getLinePointer (row);

        for (int column = 0; column < mask.width; ++column)
            to[column] = (uint8_t) from[column];
    }

    return true;
}

void BrushMaskGenerator::saveToPropertySet (juce::PropertySet& set, const juce::String&) const
{
    setPropertyInt (set, "StrokeCount", (int32_t) strokes.size());

    for (size_t i = 0; i < strokes.size(); ++i)
    {
        juce::MemoryBlock block;
        {
            // The inner scope matters: the stream trims the block to the written size only when it
            // is destroyed, which must precede the encoding.
            juce::MemoryOutputStream output (block, false);
            // Three ints make a 12-byte header and each point adds 20 bytes, so 3 points take 72.
            // Loading reads the first int and ignores it.
            output.writeInt (256);
            output.writeInt (strokes[i].erase ? 1 : 0);
            output.writeInt ((int) strokes[i].points.size());

            for (const auto& p : strokes[i].points)
                for (float v : { p.x, p.y, p.size, p.angle, p.strength })
                    output.writeFloat (v);
        }
        // Entries left from an earlier, longer save are not removed; StrokeCount tells loading
        // where to stop.
        set.setValue ("Stroke_" + juce::String ((int) i), block.toBase64Encoding());
    }
}

void BrushMaskGenerator::loadFromPropertySet (const juce::PropertySet& set, const juce::String&)
{
    strokes.clear();
    // A stroke needs an entry of its own to hold anything: no more strokes than the set
    // has pairs (a missing entry in between still loads as an empty stroke). No fixed cap:
    // a long painting session's strokes all come back.
    const int pairs = const_cast<juce::PropertySet&> (set).getAllProperties().size(); // a read: JUCE offers no const getter
    const int count = std::clamp (set.getIntValue ("StrokeCount", 0), 0, pairs);

    for (int i = 0; i < count; ++i)
    {
        MaskStroke stroke;
        const auto text = set.getValue ("Stroke_" + juce::String (i));
        juce::MemoryBlock block;

        // The blob's byte count is outside data: decoded without trusting it.
        if (text.isNotEmpty())
            decodeJuceBase64 (text, block);

        // A blob too short for its header still yields an empty stroke, so later strokes keep
        // their index.
        if (block.getSize() >= 12)
        {
            juce::MemoryInputStream input (block, false);
            input.readInt();
            stroke.erase = input.readInt() != 0;
            const juce::int64 declared = input.readInt();
            // No more points than the bytes hold (a cut point ends the read).
            const juce::int64 fits = input.getNumBytesRemaining() / 20;
            // With 45 bytes left, 45 / 20 allows 2 points, whatever number is declared. This also
            // bounds the reserve below.
            const auto n = (int) std::clamp<juce::int64> (declared, 0, std::min<juce::int64> (fits, maxPointsPerStroke));
            stroke.points.reserve ((size_t) n);

            for (int j = 0; j < n; ++j)
            {
                MaskStrokePoint p;
                p.x = input.readFloat();
                p.y = input.readFloat();
                p.size = input.readFloat();
                p.angle = input.readFloat();
                p.strength = input.readFloat();

                // Its 20 bytes are already read, so dropping a bad point leaves the next one
                // aligned.
                if (std::isfinite (p.x) && std::isfinite (p.y) && std::isfinite (p.size) && std::isfinite (p.angle) && std::isfinite (p.strength))
                    stroke.points.push_back (p);
            }
        }

        strokes.push_back (std::move (stroke));
    }
}
