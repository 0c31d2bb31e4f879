/*
 * Turns an atlas image and an XML description into frames with quads, indices and average colours,
 * and uploads the atlases of a list of sheets as GL textures. loadDescription sets the image first
 * and then passes each frame to addFrame, which needs the atlas size and pixels. atlasInRgbaOrder
 * records how the atlas bytes lie, and the pixel reads and conversions depend on it. In a list,
 * unifySheetSizes changes the atlases, so it belongs before createTextures, whose textures
 * bindSheetTexture then binds on unit 4. The GL methods need a current context.
 */
#include "brushes/sheets/SpriteSheet.h"

#include "brushes/gl/BrushGlObjects.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxImageRgbaFloat.h"
#include "core/properties/SxPropertySet.h"
#include "core/properties/SxXmlSanitiser.h"
#include "filters/colour/SxColourSpaces.h"
#include "gpu/GLFailureScope.h"

#include <algorithm>
#include <cmath>

namespace
{
/** truncate (v) for any float: not a number gives 0, the rest is held to +-2^30. */
int truncateSafely (double v) noexcept
{
    // Only not a number differs from itself. It is caught first because clamp would pass it on,
    // and converting it to int is undefined.
    if (! (v == v))
        return 0;
    // The cast drops the fraction towards zero: 12.9 gives 12 and -0.5 gives 0.
    return (int) std::clamp (v, -1073741824.0, 1073741824.0);
}

/** The atlas's byte b (0..3 in memory) of a pixel. */
uint8_t byteOf (uint32_t pixel, int b) noexcept { return (uint8_t) (pixel >> (8 * b)); }
} // namespace

// right and bottom are inclusive, hence the + 1: left 10 and right 29 make 20 pixels.
int SpriteFrame::getPixelWidth() const noexcept { return truncateSafely ((double) (right - left + 1.0f)); }
int SpriteFrame::getPixelHeight() const noexcept { return truncateSafely ((double) (bottom - top + 1.0f)); }

//==============================================================================
SpriteSheet::SpriteSheet() = default;

SpriteSheet::~SpriteSheet()
{
    letGoOfImage();
}

void SpriteSheet::letGoOfImage()
{
    if (image == nullptr)
        return;

    // An owned image is deleted. A borrowed one outlives the sheet, so a conversion to RGBA order
    // is undone before it is let go.
    if (ownsImage)
        delete image;
    else if (atlasInRgbaOrder)
        image->convertToArgbOrder();

    image = nullptr;
    atlasInRgbaOrder = false;
}

void SpriteSheet::setImage (SxImageRgbaBytes* newImage, bool convert)
{
    // The image already held must not be let go here, or an owned one would be deleted and then
    // used again below.
    if (newImage != image)
        letGoOfImage();

    image = newImage;

    if (image == nullptr)
        return;

    if (convert && ! atlasInRgbaOrder)
        image->convertToRgbaOrder();

    // Without convert, rgbaOrder decides alone: when it is set, the image is taken to be in RGBA
    // order already.
    atlasInRgbaOrder = convert || rgbaOrder;
}

// k has to be the number of frames added so far, because the new quad's vertices start at 4 * k
// and its indices at 6 * k. For k = 2 the indices are 8, 9, 10, 10, 11, 8: two triangles sharing a
// diagonal.
void SpriteSheet::addFrame (const SpriteFrame& source, int k)
{
    SpriteFrame frame = source;
    const float w = image != nullptr ? (float) image->width : 1.0f;
    const float h = image != nullptr ? (float) image->height : 1.0f;
    const float s0 = frame.left / w, t0 = frame.top / h, s1 = frame.right / w, t1 = frame.bottom / h;
    const float fw = (float) frame.getPixelWidth(), fh = (float) frame.getPixelHeight();

    vertices.push_back ({ 0.0f, 0.0f, s0, t0 });
    vertices.push_back ({ fw, 0.0f, s1, t0 });
    vertices.push_back ({ fw, fh, s1, t1 });
    vertices.push_back ({ 0.0f, fh, s0, t1 });

    for (int i : { 0, 1, 2, 2, 3, 0 })
        indices.push_back (4 * k + i);

    frame.firstIndex = 6 * k;

    // The alpha-weighted average over the frame's pixels inside the atlas, read in the
    // byte order the atlas is in now.
    float count = 0.0f, weightSum = 0.0f;
    int64_t alphaSum = 0;
    int sums[3] = { 0, 0, 0 };

    if (image != nullptr && ! image->isEmpty() && fw > 0.0f && fh > 0.0f)
    {
        // In ARGB order alpha is byte 0 and the colours start at byte 1; in RGBA order the colours
        // start at byte 0 and alpha is byte 3.
        const int alphaByte = atlasInRgbaOrder ? 3 : 0;
        const int firstColourByte = atlasInRgbaOrder ? 0 : 1;
        const int row0 = std::max (0, truncateSafely (frame.top));
        const int col0 = std::max (0, truncateSafely (frame.left));
        // Rounded up so that a partly covered last row counts: top 2.5 and height 3 read rows 2 to
        // 5, if the atlas reaches that far.
        const int rowEnd = std::min (image->height, truncateSafely (std::ceil ((double) frame.top + fh)));
        const int colEnd = std::min (image->width, truncateSafely (std::ceil ((double) frame.left + fw)));

        for (int row = row0; row < rowEnd && (float) row < frame.top + fh; ++row)
        {
            const uint32_t* line = image->getLinePointer (row);

            for (int column = col0; column < colEnd && (float) column < frame.left + fw; ++column)
            {
                const uint32_t pixel = line[column];
                const uint8_t a = byteOf (pixel, alphaByte);
                // Counted before clear pixels are skipped, so they lower the average alpha but not
                // the colour. An opaque pixel of red 200 beside a clear one gives alpha 255 / 2 =
                // 127 and red 200 / 1 = 200.
                count += 1.0f;
                alphaSum += a;

                if (a == 0)
                    continue;

                const float weight = (float) a / 255.0f;
                weightSum += weight;

                for (int c = 0; c < 3; ++c)
                    sums[c] = (int) ((float) byteOf (pixel, firstColourByte + c) * weight + (float) sums[c]);
            }
        }
    }

    // No pixel was read or all were clear; the divisions below would be by zero.
    if (weightSum == 0.0f)
    {
        std::fill (std::begin (frame.averageColour), std::end (frame.averageColour), (uint8_t) 0);
    }
    else
    {
        frame.averageColour[0] = (uint8_t) std::clamp (truncateSafely ((float) alphaSum / count), 0, 255);
        for (int c = 0; c < 3; ++c)
            frame.averageColour[1 + c] = (uint8_t) std::clamp (truncateSafely ((float) sums[c] / weightSum), 0, 255);
    }

    // averageColour runs A, R, G, B. A goes into the lowest byte, the place byteOf finds it in an
    // ARGB atlas.
    const uint32_t packed = (uint32_t) frame.averageColour[0] | ((uint32_t) frame.averageColour[1] << 8)
                          | ((uint32_t) frame.averageColour[2] << 16) | ((uint32_t) frame.averageColour[3] << 24);
    SxRgbaFloatPixel lab;
    // Element 0 is only handed in; the loop below takes back elements 1 to 3 and leaves
    // averageLab[0] as it was.
    lab.c[0] = frame.averageLab[0];
    pixelToLab (packed, lab);
    for (int i = 1; i < 4; ++i)
        frame.averageLab[i] = lab.c[i];

    frames.push_back (std::move (frame));
}

// Replaces the image and all frames. When the text is refused or has no usable count, the sheet
// still holds the image but no frames.
void SpriteSheet::loadDescription (SxImageRgbaBytes* newImage, const juce::String& description, float scale)
{
    if (newImage != image)
        letGoOfImage();

    frames.clear();
    vertices.clear();
    indices.clear();
    // Set before the first addFrame call, which divides by the atlas size and samples its pixels.
    image = newImage;
    // The frames read their average colours from the atlas as given: A, R, G, B.
    atlasInRgbaOrder = false;

    // Outside text: made valid UTF-8 before anything walks it, refused with a malformed
    // reference, stripped of what the parser must not see.
    const auto parsable = makeParsableXmlText (description);
    const auto xml = hasMalformedXmlReference (parsable) ? nullptr : parsePropertySetXml (sanitiseXmlForParsing (parsable));

    if (xml != nullptr)
    {
        SxPropertySet set;
        set.restoreFromPlistXml (*xml);
        const double declared = set.getDoubleValue ("count", 0.0);
        // Capped before the conversion, so a huge count cannot drive the loop. A missing or
        // negative count, or not a number, gives 0.
        const int count = declared > 0.0 ? truncateSafely (std::min (declared, (double) maxSpriteFrames)) : 0;
        const double s = scale;

        for (int i = 0; i < count; ++i)
        {
            // Keys count from 1 and frames from 0: frame 0 reads 1_name, 1_x and so on.
            const juce::String n (i + 1);
            SpriteFrame frame;
            frame.name = set.getValue (n + "_name");
            frame.strokeWidthScale = (float) set.getDoubleValue (n + "_strokeWidthScale", 1.0);
            const float x = (float) (set.getDoubleValue (n + "_x", 0.0) * s);
            const float y = (float) (set.getDoubleValue (n + "_y", 0.0) * s);
            const float w = (float) (set.getDoubleValue (n + "_width", 0.0) * s);
            const float h = (float) (set.getDoubleValue (n + "_height", 0.0) * s);
            frame.left = x;
            frame.top = y;
            // Inclusive edge: x 10 and width 20 at scale 2 give left 20, w 40 and right 59, which
            // getPixelWidth turns back into 40.
            frame.right = w + x - 1.0f;
            frame.bottom = h + y - 1.0f;
            addFrame (frame, i);
        }
    }

    // Converted only after the last frame is in, because the averages above were read as ARGB.
    if (rgbaOrder && image != nullptr)
    {
        image->convertToRgbaOrder();
        atlasInRgbaOrder = true;
    }
}

SpriteFrame* SpriteSheet::getFrame (int index) noexcept
{
    // The pointer aims into frames, so it must not be kept across loadDescription, which clears
    // them.
    return index >= 0 && index < (int) frames.size() ? &frames[(size_t) index] : nullptr;
}

const SpriteFrame* SpriteSheet::getFrame (int index) const noexcept
{
    return index >= 0 && index < (int) frames.size() ? &frames[(size_t) index] : nullptr;
}

// Writes four corner pairs clockwise from the top left, the order of addFrame's vertices. When it
// returns false, out is untouched.
bool SpriteSheet::getFrameTexCoords (int index, float out[8]) const noexcept
{
    const auto* frame = getFrame (index);

    if (frame == nullptr || image == nullptr)
        return false;

    const float w = (float) image->width, h = (float) image->height;
    const float l = frame->left / w, t = frame->top / h, r = frame->right / w, b = frame->bottom / h;
    const float corners[8] = { l, t, r, t, r, b, l, b };
    std::copy (std::begin (corners), std::end (corners), out);
    return true;
}

// out is overwritten before size is read, so the two must be different objects. A missing frame,
// or one without pixels, leaves out at its preset values.
void SpriteSheet::getFrameSize (SxStrokePoint& out, int index, const SxStrokePoint& size) const noexcept
{
    out = { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f };
    const auto* frame = getFrame (index);

    if (frame == nullptr)
        return;

    const int pw = frame->getPixelWidth(), ph = frame->getPixelHeight();

    if (pw <= 0 || ph <= 0)
        return;

    const float aspect = (float) pw / (float) ph;

    // The longer side takes its length from size and the other follows the aspect. With size 100
    // by 80 and strokeWidthScale 1, a 20 by 40 frame gives 40 by 80, and a 40 by 20 frame gives
    // 100 by 50.
    if (aspect < 1.0f)
    {
        out.y = size.y;
        out.x = size.y * aspect * frame->strokeWidthScale;
    }
    else
    {
        out.x = size.x * frame->strokeWidthScale;
        out.y = size.x / aspect;
    }
}

float SpriteSheet::getSmallestFrameExtent (const SxStrokePoint& size) const noexcept
{
    // Also the result for a sheet without frames, and the upper limit of any result.
    float smallest = 50000.0f;

    for (int i = 0; i < (int) frames.size(); ++i)
    {
        SxStrokePoint s;
        getFrameSize (s, i, size);
        smallest = std::min (smallest, std::min (s.x, s.y));
    }

    return smallest;
}

void SpriteSheet::scaleFrames (float width, float height) noexcept
{
    if (image == nullptr || image->width <= 0 || image->height <= 0)
        return;

    // Divides by the present atlas size, so this has to run before the image is resized. Going
    // from 100 to 200 wide gives fx = 2, and left 10 becomes 20.
    const float fx = width / (float) image->width, fy = height / (float) image->height;

    for (auto& frame : frames)
    {
        frame.left *= fx;
        frame.right *= fx;
        frame.top *= fy;
        frame.bottom *= fy;
    }
}

std::unique_ptr<SxImageRgbaBytes> SpriteSheet::extractFrameImage (int index) const
{
    const auto* frame = getFrame (index);

    if (frame == nullptr || image == nullptr || image->isEmpty())
        return std::make_unique<SxImageRgbaBytes>();

    // The part of the frame inside the atlas.
    const int left = std::max (0, truncateSafely (frame->left));
    const int top = std::max (0, truncateSafely (frame->top));
    // right and bottom are exclusive here: left -5 with a pixel width of 20 ends at 15, so 15
    // columns remain inside the atlas.
    const int right = std::min (image->width, truncateSafely (frame->left) + frame->getPixelWidth());
    const int bottom = std::min (image->height, truncateSafely (frame->top) + frame->getPixelHeight());

    if (right <= left || bottom <= top)
        return std::make_unique<SxImageRgbaBytes>();

    auto result = std::make_unique<SxImageRgbaBytes> (right - left, bottom - top);
    // The source region has inclusive edges, hence the - 1 on right and bottom.
    result->copyRegionFrom (*image, { (float) left, (float) top, (float) right - 1, (float) bottom - 1 }, { 0.0f, 0.0f });

    if (atlasInRgbaOrder)
        result->convertToArgbOrder(); // an image of the image model's own byte order

    return result;
}

//==============================================================================
SpriteSheetList::~SpriteSheetList() = default;

// The copy points to the same sheets but takes over no texture names, so it needs its own
// createTextures (true) before it can bind one.
SpriteSheetList::SpriteSheetList (const SpriteSheetList& other)
    : std::vector<SpriteSheet*> (other), sizesUnified (other.sizesUnified)
{
}

SpriteSheetList& SpriteSheetList::operator= (const SpriteSheetList& other)
{
    if (this != &other)
    {
        std::vector<SpriteSheet*>::operator= (other);
        sizesUnified = other.sizesUnified;
        textureIds.clear();
        boundIndex = -1;
    }

    return *this;
}

bool SpriteSheetList::createTextures (bool recreate)
{
    // Without recreate nothing is uploaded: the stored names are written back into the sheets,
    // which another list sharing them may have overwritten. Resetting boundIndex makes the next
    // bind reach GL.
    if (! recreate)
    {
        boundIndex = -1;

        if (textureIds.size() != size())
            return false;

        for (size_t j = 0; j < size(); ++j)
            (*this)[j]->textureId = textureIds[j];

        return true;
    }

    releaseTextures();
    glActiveTexture (GL_TEXTURE4);
    bool ok = true;

    for (auto* sheet : *this)
    {
        const auto* atlas = sheet->getImage();

        if (atlas == nullptr || atlas->isEmpty())
        {
            GLFailureScope::report ("Sprite sheet without an atlas");
            ok = false;
            break;
        }

        GLuint texture = createBrushGlTexture();

        if (texture == 0)
        {
            GLFailureScope::report ("Sprite sheet texture: no GL name");
            ok = false;
            break;
        }

        // Stored before the upload, so that releaseTextures also deletes a texture whose upload
        // failed.
        textureIds.push_back (texture);
        sheet->textureId = texture;
        glBindTexture (GL_TEXTURE_2D, texture);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The bytes go up as they lie, so the atlas must already be in RGBA order; nothing here
        // converts it.
        glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, atlas->width, atlas->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas->pixels);

        if (! checkGLErrors ("Sprite sheet upload"))
        {
            ok = false;
            break;
        }
    }

    // Unit 4 now holds no texture, and boundIndex has to say so or a later bind would be skipped.
    glBindTexture (GL_TEXTURE_2D, 0);
    boundIndex = -1;
    return ok;
}

void SpriteSheetList::releaseTextures()
{
    for (auto& texture : textureIds)
        deleteBrushGlTexture (texture);

    textureIds.clear();
    boundIndex = -1;
}

bool SpriteSheetList::bindSheetTexture (int index)
{
    // Skips the GL calls, and leaves the active unit alone, when the sheet is already bound. This
    // relies on nothing else binding to unit 4 in between.
    if (index == boundIndex)
        return true;

    if (index < 0 || index >= (int) textureIds.size())
        return false;

    glActiveTexture (GL_TEXTURE4);
    glBindTexture (GL_TEXTURE_2D, textureIds[(size_t) index]);
    boundIndex = index;
    return true;
}

// Brings each usable atlas to the largest width and height found: 100 by 200 and 300 by 50 both
// become 300 by 200. Textures uploaded earlier keep their old size until createTextures (true).
void SpriteSheetList::unifySheetSizes()
{
    int maxW = 0, maxH = 0;

    for (const auto* sheet : *this)
    {
        if (const auto* atlas = sheet->getImage())
        {
            maxW = std::max (maxW, atlas->width);
            maxH = std::max (maxH, atlas->height);
        }
    }

    for (auto* sheet : *this)
    {
        auto* atlas = sheet->getImage();

        if (atlas == nullptr || atlas->width <= 0 || atlas->height <= 0)
            continue;

        // Frames first: after the resize the old size would be gone and the factors would come out
        // as 1.
        sheet->scaleFrames ((float) maxW, (float) maxH);
        atlas->resize (maxW, maxH, 1);
    }

    sizesUnified = true;
}
