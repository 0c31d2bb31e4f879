#pragma once

#include "core/geometry/SxGeometry.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class GPUImageOutput;
class SxImageRgbaBytes;
struct GPUTile;

//==============================================================================
// What the two watercolour renders share: their tiles, colour count and per-tile crops.

/** Pixels a watercolour tile reaches into its neighbours on every side. */
inline constexpr int watercolourTileOverlap = 150;

/** The tile side for a GL limit: truncate (min (3000, (limit - 300) x 0.95)); 0 (reported)
    when that leaves no pixel. */
int getWatercolourTileSize (int maxTextureSize);

/** The colours that can carry an index (1..255): at most the first 255. */
int getWatercolourColourCount (const std::vector<uint32_t>& colours) noexcept;

/** The rect of the image (inclusive edges, inside it), the image itself when that is the
    whole of it. */
std::shared_ptr<const SxImageRgbaBytes> cropWatercolourImage (const std::shared_ptr<const SxImageRgbaBytes>& image, const SxBounds& rect);

/** cropWatercolourImage at the tile's outer rect. */
std::shared_ptr<const SxImageRgbaBytes> cropWatercolourTile (const std::shared_ptr<const SxImageRgbaBytes>& image, const GPUTile& tile);

/** Releases the GL resources of each stage (nulls skipped), in the order given. */
void releaseWatercolourStages (std::initializer_list<GPUImageOutput*> stages);
