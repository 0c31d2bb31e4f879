#pragma once

#include "core/geometry/SxGeometry.h"

#include <GLES2/gl2.h>

#include <cstdint>

class SxImageAlphaByte;
class SxImageRgbaBytes;

//==============================================================================
// Tile geometry, pastes and small GL helpers of the GPU image operations. An operation
// cuts its image into square tiles of side T (a texture can be no larger than GL allows),
// numbered from 0 at the left and at the top; tile rectangles are SxBounds with
// inclusive edges (width = right - left + 1). Sizes are SxStrokePoint records
// (x = width, y = height). Any thread unless said otherwise.

/** columns = ceil (width / T), rows = ceil (height / T); both 0 for a tile side below 1. */
void getTileCounts (const SxStrokePoint& size, int tileSize, int& columns, int& rows) noexcept;

/** The tile (column, row): {T c, T r, min (T (c + 1) - 1, width - 1), min (T (r + 1) - 1,
    height - 1)}; tiles at the right and bottom keep their real, smaller extent. */
void getTileRect (SxBounds& rect, const SxStrokePoint& size, int tileSize, int column, int row) noexcept;

/** The tile grown by overlap on every side and clipped to the image (outer), and the
    margins {left, top, right, bottom}: how far outer reaches beyond the tile proper on
    each side (0 at the image's border). */
void getOverlappedTileRect (SxBounds& outer, const SxStrokePoint& size, int tileSize, int column, int row, int overlap, SxBounds& margins) noexcept;

/** Copies read-back bytes covering rect (rows of stride bytes, first row = rect.top) into
    the destination at rect. Rows and columns outside the destination are skipped. */
void pasteTile (SxImageRgbaBytes& destination, const uint8_t* bytes, int stride, const SxBounds& rect) noexcept;

/** Copies only the tile proper out of an overlapped read-back: the bytes cover outer (row 0
    and column 0 are outer.top and outer.left); the part inside the margins goes to the
    destination at the same place. Rows and columns outside the destination are skipped. */
void pasteTileInner (SxImageRgbaBytes& destination, const uint8_t* bytes, int stride, const SxBounds& outer, const SxBounds& margins) noexcept;

/** The single-channel twin of pasteTile: mask[y][x] takes byte 1 (the first colour byte)
    of the read-back pixel of (x, y). Rows and columns outside the mask are skipped. */
void pasteTileToMask (SxImageAlphaByte& mask, const uint8_t* bytes, int stride, const SxBounds& rect) noexcept;

/** The single-channel twin of pasteTileInner (byte 1 of each pixel). */
void pasteTileInnerToMask (SxImageAlphaByte& mask, const uint8_t* bytes, int stride, const SxBounds& outer, const SxBounds& margins) noexcept;

/** Rows first..last (inclusive, clipped to the image) of the image, each width x 4 bytes
    from bytes + row x stride (the buffer covers the whole image). */
void copyRowsFromReadBuffer (SxImageRgbaBytes& image, const uint8_t* bytes, int stride, int firstRow, int lastRow) noexcept;

/** A framebuffer with a width x height RGBA texture (linear filtering, clamped edges)
    attached, cleared to transparent black and left unbound. Returns whether it is
    complete (a failure is reported to the thread's GLFailureScope). The caller holds the
    shared context (GPUContextScope) and deletes both objects. */
bool createFramebufferTexture (GLuint& framebuffer, GLuint& texture, float width, float height);

/** Takes the shared context and gives it back at once (the context is made on first use).
    Not on the message thread. */
void cycleGpuContext();
