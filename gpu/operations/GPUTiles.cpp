/*
 * Works out tile rectangles, pastes read-back pixels into an image or a mask, and makes cleared
 * framebuffer textures. The rectangle functions answer inclusive edges, and the paste functions
 * take the same form back. Every paste ends in one row walker that clips the box to the
 * destination and finds each row's source address, so the pastes differ only in the box, the
 * buffer pixel that belongs at its corner, and how a row is copied. Geometry and pastes touch no
 * GL and keep no state.
 */
#include "gpu/operations/GPUTiles.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/** Calls copyRow (destination row, first column, source bytes of that column, count) for
    each row of the destination box x0..x1, y0..y1 (inclusive) clipped to a destination of
    width x height; the buffer's byte (sourceX, sourceY) belongs at (x0, y0). */
template <typename CopyRow>
void forEachPastedRow (int width, int height, const uint8_t* bytes, int stride, int x0, int x1, int y0, int y1, int sourceX, int sourceY, CopyRow&& copyRow) noexcept
{
    if (bytes == nullptr)
        return;

    // Clipping moves the start of the box but not its origin: with x0 = -3 and sourceX = 0, left
    // becomes 0 and the first byte read below is that of buffer column 3, so the picture does not
    // shift.
    const int left = std::max (x0, 0), right = std::min (x1, width - 1);
    const int top = std::max (y0, 0), bottom = std::min (y1, height - 1);

    if (left > right || top > bottom)
        return;

    // The offsets are widened before they are multiplied by the stride, so the products are not
    // computed in int.
    for (int y = top; y <= bottom; ++y)
        copyRow (y, left, bytes + (ptrdiff_t) (sourceY + y - y0) * stride + (ptrdiff_t) (sourceX + left - x0) * 4, right - left + 1);
}

/** Copies the destination box x0..x1, y0..y1 (inclusive) from the buffer, whose byte
    (sourceX, sourceY) lands at (x0, y0); the box is clipped to the destination first. */
void pasteBox (SxImageRgbaBytes& destination, const uint8_t* bytes, int stride, int x0, int x1, int y0, int y1, int sourceX, int sourceY) noexcept
{
    if (destination.pixels == nullptr)
        return;

    forEachPastedRow (destination.width, destination.height, bytes, stride, x0, x1, y0, y1, sourceX, sourceY,
                      [&] (int y, int left, const uint8_t* from, int count)
                      { std::memcpy (destination.getLinePointer (y) + left, from, (size_t) count * 4); });
}

/** As pasteBox into a mask: each mask byte takes byte 1 of its four-byte pixel. */
void pasteMaskBox (SxImageAlphaByte& mask, const uint8_t* bytes, int stride, int x0, int x1, int y0, int y1, int sourceX, int sourceY) noexcept
{
    if (mask.pixels == nullptr)
        return;

    forEachPastedRow (mask.width, mask.height, bytes, stride, x0, x1, y0, y1, sourceX, sourceY,
                      [&] (int y, int left, const uint8_t* from, int count)
                      {
                          auto* row = mask.getLinePointer (y) + left;

                          for (int x = 0; x < count; ++x)
                              row[x] = from[x * 4 + 1];
                      });
}
} // namespace

void getTileCounts (const SxStrokePoint& size, int tileSize, int& columns, int& rows) noexcept
{
    // Guards the divisions below; with both counts 0, a caller's tile loops do not run.
    if (tileSize < 1)
    {
        columns = rows = 0;
        return;
    }

    // Rounding up gives the remainder a tile of its own: a width of 4100 with side 2000 is 2.05
    // tiles, hence 3 columns. A zero width gives 0.
    columns = (int) std::ceil (size.x / (float) tileSize);
    rows = (int) std::ceil (size.y / (float) tileSize);
}

void getTileRect (SxBounds& rect, const SxStrokePoint& size, int tileSize, int column, int row) noexcept
{
    rect.left = (float) (tileSize * column);
    rect.top = (float) (tileSize * row);
    // For width 4100 and side 2000, column 2 starts at 4000 and ends at min (5999, 4099) = 4099,
    // so it is 100 pixels wide.
    rect.right = (float) std::min (tileSize * (column + 1) - 1, (int) (size.x - 1.0f));
    rect.bottom = (float) std::min (tileSize * (row + 1) - 1, (int) (size.y - 1.0f));
}

void getOverlappedTileRect (SxBounds& outer, const SxStrokePoint& size, int tileSize, int column, int row, int overlap, SxBounds& margins) noexcept
{
    SxBounds inner;
    getTileRect (inner, size, tileSize, column, row);

    // Width 4100, side 2000 and overlap 16 give column 1 the range 1984 to 4015, and column 2 the
    // range 3984 to 4099.
    outer.left = (float) std::max (tileSize * column - overlap, 0);
    outer.top = (float) std::max (tileSize * row - overlap, 0);
    outer.right = (float) std::min (tileSize * (column + 1) - 1 + overlap, (int) (size.x - 1.0f));
    outer.bottom = (float) std::min (tileSize * (row + 1) - 1 + overlap, (int) (size.y - 1.0f));

    // Taken from the clipped edges rather than from overlap, so a side cut off at the image border
    // gets its true margin: column 2 of the example has 16 on the left and 0 on the right.
    margins = { inner.left - outer.left, inner.top - outer.top, outer.right - inner.right, outer.bottom - inner.bottom };
}

void pasteTile (SxImageRgbaBytes& destination, const uint8_t* bytes, int stride, const SxBounds& rect) noexcept
{
    pasteBox (destination, bytes, stride, (int) rect.left, (int) rect.right, (int) rect.top, (int) rect.bottom, 0, 0);
}

void pasteTileInner (SxImageRgbaBytes& destination, const uint8_t* bytes, int stride, const SxBounds& outer, const SxBounds& margins) noexcept
{
    // Adding the margins back recovers the tile proper, and they are also its position in the
    // buffer: outer.left 1984 with margin 16 writes from image column 2000 and reads from buffer
    // column 16.
    pasteBox (destination, bytes, stride, (int) (outer.left + margins.left), (int) (outer.right - margins.right), (int) (outer.top + margins.top), (int) (outer.bottom - margins.bottom), (int) margins.left, (int) margins.top);
}

void pasteTileToMask (SxImageAlphaByte& mask, const uint8_t* bytes, int stride, const SxBounds& rect) noexcept
{
    pasteMaskBox (mask, bytes, stride, (int) rect.left, (int) rect.right, (int) rect.top, (int) rect.bottom, 0, 0);
}

void pasteTileInnerToMask (SxImageAlphaByte& mask, const uint8_t* bytes, int stride, const SxBounds& outer, const SxBounds& margins) noexcept
{
    pasteMaskBox (mask, bytes, stride, (int) (outer.left + margins.left), (int) (outer.right - margins.right), (int) (outer.top + margins.top), (int) (outer.bottom - margins.bottom), (int) margins.left, (int) margins.top);
}

void copyRowsFromReadBuffer (SxImageRgbaBytes& image, const uint8_t* bytes, int stride, int firstRow, int lastRow) noexcept
{
    // The buffer starts at image row 0, while pasteBox expects its first byte to belong at the top
    // of the box, so the pointer moves down to the first row. Both places clamp firstRow alike;
    // otherwise the rows would be shifted.
    pasteBox (image, bytes + (ptrdiff_t) std::max (firstRow, 0) * stride, stride, 0, image.width - 1, std::max (firstRow, 0), lastRow, 0, 0);
}

void SxImageRgbaBytes::copyFromReadBuffer (const uint8_t* bytes, int stride) noexcept
{
    copyRowsFromReadBuffer (*this, bytes, stride, 0, height - 1);
}

bool createFramebufferTexture (GLuint& framebuffer, GLuint& texture, float width, float height)
{
    // Zeroed first, so that a caller who deletes both names after an early return passes 0, which
    // GL ignores.
    framebuffer = texture = 0;
    const GPUContextScope context;

    if (! context.isCurrent())
        return false;

    glGenFramebuffers (1, &framebuffer);
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    glGenTextures (1, &texture);
    glBindTexture (GL_TEXTURE_2D, texture);
    // GL's default minifying filter needs mipmaps, and only level 0 is given here. Without a
    // filter such as this one the texture would be incomplete when sampled.
    glTexParameterf (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLfloat) GL_LINEAR);
    glTexParameterf (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLfloat) GL_LINEAR);
    glTexParameterf (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLfloat) GL_CLAMP_TO_EDGE);
    glTexParameterf (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLfloat) GL_CLAMP_TO_EDGE);
    // A null pointer reserves storage with undefined contents, which is why the clear below is
    // needed.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, (int) width, (int) height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    bool complete = checkGLErrors ("framebuffer texture");
    glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
    glClear (GL_COLOR_BUFFER_BIT);

    if (glCheckFramebufferStatus (GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        GLFailureScope::report ("framebuffer texture incomplete at " + juce::String ((int) width) + " x " + juce::String ((int) height));
        complete = false;
    }

    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    return complete;
}

void cycleGpuContext()
{
    const GPUContextScope context;
}
