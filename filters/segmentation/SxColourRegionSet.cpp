/*
 * Turns a flat-coloured map into a set of regions and merges, groups or paints them.
 * buildFromImage gives each identifier found in the map one region and fills the identifier plane
 * and the neighbour lists. A merge must then change regions, identifier list, plane and adjacency
 * together, because each repeats part of the others. The constructors that take images run a fixed
 * chain: build, mean colour per region, nearest palette colour, then optional grouping and
 * painting. Grouping compares colours exactly, so it depends on the palette step before it. The
 * free functions at the end are helpers on regions, point lists, masks, pairs and bytes.
 */
#include "filters/segmentation/SxColourRegionSet.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Reorders a pixel with alpha in its lowest byte to R << 16 | G << 8 | B and drops alpha:
// 0x332211ff becomes 0x112233.
inline uint32_t keyOf (uint32_t pixel) noexcept
{
    return ((pixel >> 8) & 0xffu) << 16 | ((pixel >> 16) & 0xffu) << 8 | (pixel >> 24);
}

// Unlike identifierOf, this does not fold white into 0xfefefe, so colour comparisons still tell
// the two apart.
inline uint32_t keyAt (const SxImageRgbaBytes& image, const SxRegionPoint& p) noexcept
{
    return keyOf (image.getPixel (p.x, p.y));
}

// The binary search needs a list that is already ascending. A value that is present is not added
// again, so mergeRegions may add the same neighbour twice.
void insertSorted (std::vector<int>& list, int value)
{
    const auto it = std::lower_bound (list.begin(), list.end(), value);
    if (it == list.end() || *it != value)
        list.insert (it, value);
}

void eraseSorted (std::vector<int>& list, int value)
{
    // lower_bound can stop at the next larger value, so without the equality test a different
    // neighbour would be erased.
    const auto it = std::lower_bound (list.begin(), list.end(), value);
    if (it != list.end() && *it == value)
        list.erase (it);
}
} // namespace

//==============================================================================
bool ColourRegion::getBounds (int& x, int& y, int& width, int& height) const noexcept
{
    return getPointListBounds (pixels, x, y, width, height);
}

//==============================================================================
ColourRegionSet::ColourRegionSet (OutputFirst, SxImageRgbaBytes& output, const SxImageRgbaBytes& colourSource, const SxImageRgbaBytes& regionMap, const std::vector<uint32_t>& palette, bool paint, bool groupByColour, int seed)
{
    paintRegions (output, palette, paint, groupByColour, colourSource, regionMap, seed);
}

// The tag tells the two constructors apart: with three non-const images both parameter orders
// would match equally well and the call would be ambiguous.
ColourRegionSet::ColourRegionSet (SourceFirst, const SxImageRgbaBytes& colourSource, const SxImageRgbaBytes& regionMap, SxImageRgbaBytes& output, const std::vector<uint32_t>& palette, bool paint, bool groupByColour, int seed)
{
    paintRegions (output, palette, paint, groupByColour, colourSource, regionMap, seed);
}

ColourRegionSet::ColourRegionSet (const ColourRegionSet& other)
    : identifiers (other.identifiers)
    , adjacency (other.adjacency)
    , identifierPlane (other.identifierPlane)
    , mapWidth (other.mapWidth)
    , mapHeight (other.mapHeight)
{
    // The regions sit behind unique_ptr, so each one is cloned.
    for (const auto& [id, region] : other.regions)
        regions.emplace (id, std::make_unique<ColourRegion> (*region));
}

ColourRegionSet& ColourRegionSet::operator= (const ColourRegionSet& other)
{
    // The right side is a temporary, so this calls the move assignment and not itself. The copy is
    // finished before anything here changes, so a failed allocation leaves this set as it was.
    if (this != &other)
        *this = ColourRegionSet (other);
    return *this;
}

void ColourRegionSet::paintRegions (SxImageRgbaBytes& output, const std::vector<uint32_t>& palette, bool paint, bool groupByColour, const SxImageRgbaBytes& colourSource, const SxImageRgbaBytes& regionMap, int seed)
{
    // The map is read before the output is cleared, so these two may share pixels. The colour
    // source is read after the clear and must not share pixels with the output.
    buildFromImage (regionMap);
    output.clear();
    std::srand ((unsigned) seed);

    if (palette.empty())
        return;

    computeMeanColours (colourSource);
    snapColoursToPalette (palette);
    groupAndPaint (output, palette, paint, groupByColour);
}

//==============================================================================
int ColourRegionSet::identifierOf (uint32_t pixel) noexcept
{
    // Adding 1 keeps 0 free for plane cells without a region. White is lowered first because
    // 0xffffff + 1 needs a 25th bit, which writeIdentifiersInto cannot store in three bytes. White
    // and (254, 254, 254) therefore fall into one region.
    uint32_t key = keyOf (pixel);
    if (key == 0xffffffu)
        key = 0xfefefeu;
    return (int) key + 1;
}

// Regions are formed by colour, not by connection: two separate patches of one colour become a
// single region.
bool ColourRegionSet::buildFromImage (const SxImageRgbaBytes& regionMap)
{
    regions.clear();
    identifiers.clear();
    adjacency.clear();
    identifierPlane.clear();
    mapWidth = mapHeight = 0;

    if (regionMap.isEmpty())
        return false;

    mapWidth = regionMap.width;
    mapHeight = regionMap.height;
    identifierPlane.resize ((size_t) mapWidth * (size_t) mapHeight);

    // Remembering the previous pixel's region saves a hash lookup for each further pixel of a run.
    // The pointer stays valid while the map grows, because the regions are separate heap objects.
    ColourRegion* last = nullptr;
    for (int y = 0; y < mapHeight; ++y)
    {
        const uint32_t* row = regionMap.getLinePointer (y);
        int32_t* ids = identifierPlane.data() + (size_t) y * (size_t) mapWidth;
        for (int x = 0; x < mapWidth; ++x)
        {
            const int id = identifierOf (row[x]);
            ids[x] = id;
            if (last == nullptr || last->identifier != id)
            {
                auto& slot = regions[id];
                if (slot == nullptr)
                {
                    slot = std::make_unique<ColourRegion>();
                    slot->identifier = id;
                    identifiers.push_back (id);
                }
                last = slot.get();
            }
            last->addPixel (x, y);
        }
    }

    std::sort (identifiers.begin(), identifiers.end());
    buildAdjacency();
    return true;
}

// Collects packed pairs, sorts them once and deals them out, which gives the ascending lists
// without repeats that insertSorted and eraseSorted rely on. In a noisy map the buffer can reach
// eight 8-byte entries per pixel before repeats are removed.
void ColourRegionSet::buildAdjacency()
{
    adjacency.clear();

    // The 8-neighbourhood is symmetric: visiting four directions and recording both
    // orders finds every neighbouring pair.
    std::vector<uint64_t> pairs;
    const auto idAt = [this] (int x, int y)
    { return identifierPlane[(size_t) y * (size_t) mapWidth + (size_t) x]; };
    for (int y = 0; y < mapHeight; ++y)
        for (int x = 0; x < mapWidth; ++x)
        {
            const int c = idAt (x, y);
            const auto note = [&] (int nx, int ny)
            {
                // Cast to unsigned, nx = -1 becomes a huge value, so one test covers both sides.
                // ny is y or y + 1 and can leave the map only at the bottom.
                if ((unsigned) nx >= (unsigned) mapWidth || ny >= mapHeight)
                    return;
                const int t = idAt (nx, ny);
                if (t != c)
                {
                    // With the owner in the upper half, one sort groups the pairs by owner and
                    // orders the neighbours within each group. Touching identifiers 5 and 9 give 5
                    // << 32 | 9 and 9 << 32 | 5.
                    pairs.push_back ((uint64_t) (uint32_t) c << 32 | (uint32_t) t);
                    pairs.push_back ((uint64_t) (uint32_t) t << 32 | (uint32_t) c);
                }
            };
            note (x + 1, y);
            note (x - 1, y + 1);
            note (x, y + 1);
            note (x + 1, y + 1);
        }

    std::sort (pairs.begin(), pairs.end());
    pairs.erase (std::unique (pairs.begin(), pairs.end()), pairs.end());

    // Gives a region that touches no other an empty list.
    for (const int id : identifiers)
        adjacency[id];
    for (const uint64_t p : pairs)
    {
        const auto id = (int) (p >> 32);
        // After a regrouping the plane can hold 0 where no region is left; such an owner gets no
        // list.
        if (regions.count (id) != 0)
            adjacency[id].push_back ((int) (uint32_t) p);
    }
}

void ColourRegionSet::writeIdentifiersInto (SxImageRgbaBytes& image) const noexcept
{
    const int w = std::min (mapWidth, image.width), h = std::min (mapHeight, image.height);
    if (image.pixels == nullptr)
        return;
    for (int y = 0; y < h; ++y)
    {
        uint32_t* row = image.getLinePointer (y);
        const int32_t* ids = identifierPlane.data() + (size_t) y * (size_t) mapWidth;
        for (int x = 0; x < w; ++x)
        {
            const auto id = (uint32_t) ids[x];
            // This writes the identifier, not the map colour: the colour (0x11, 0x22, 0x33) has
            // identifier 0x112234 and is written as (0x11, 0x22, 0x34).
            row[x] = (row[x] & 0xffu) | ((id >> 16) & 0xffu) << 8 | ((id >> 8) & 0xffu) << 16 | (id & 0xffu) << 24;
        }
    }
}

//==============================================================================
ColourRegion* ColourRegionSet::findRegion (int identifier) noexcept
{
    const auto it = regions.find (identifier);
    return it == regions.end() ? nullptr : it->second.get();
}

const ColourRegion* ColourRegionSet::findRegion (int identifier) const noexcept
{
    const auto it = regions.find (identifier);
    return it == regions.end() ? nullptr : it->second.get();
}

// The reference is to the live list, or to a shared empty one. A merge can change or erase that
// list, so a caller that merges while looping needs a copy.
const std::vector<int>& ColourRegionSet::getNeighbours (int identifier) const noexcept
{
    static const std::vector<int> none;
    const auto it = adjacency.find (identifier);
    return it == adjacency.end() ? none : it->second;
}

void ColourRegionSet::removeNeighbour (int identifier, int neighbour) { eraseSorted (adjacency[identifier], neighbour); }
void ColourRegionSet::addNeighbour (int identifier, int neighbour) { insertSorted (adjacency[identifier], neighbour); }

// The two regions need not be neighbours. The keeper retains its identifier, colour and place in
// the identifier list; the absorbed region is destroyed, so pointers to it become invalid.
bool ColourRegionSet::mergeRegions (std::pair<int, int> pair)
{
    ColourRegion* a = findRegion (pair.first);
    ColourRegion* b = findRegion (pair.second);
    if (a == nullptr || b == nullptr || a == b)
        return false;

    ColourRegion& keeper = b->pixels.size() > a->pixels.size() ? *b : *a;
    ColourRegion& absorbed = &keeper == a ? *b : *a;
    const int keep = keeper.identifier, gone = absorbed.identifier;

    for (const auto& p : absorbed.pixels)
        if ((unsigned) p.x < (unsigned) mapWidth && (unsigned) p.y < (unsigned) mapHeight)
            identifierPlane[(size_t) p.y * (size_t) mapWidth + (size_t) p.x] = keep;
    keeper.pixels.insert (keeper.pixels.end(), absorbed.pixels.begin(), absorbed.pixels.end());
    absorbed.pixels.clear();

    // A linear search, because sortIdsBySize may have left the list in an order that is not
    // ascending.
    if (const auto it = std::find (identifiers.begin(), identifiers.end(), gone); it != identifiers.end())
        identifiers.erase (it);

    // Example: A lists {B, C}, B lists {A, D}, D lists {B}, and B goes into A. A drops B, D swaps
    // B for A and A gains D, which leaves A with {C, D} and D with {A}.
    removeNeighbour (keep, gone);
    const auto goneNeighbours = getNeighbours (gone);
    for (const int d : goneNeighbours)
    {
        if (d == keep)
            continue;
        removeNeighbour (d, gone);
        addNeighbour (d, keep);
        addNeighbour (keep, d);
    }

    adjacency.erase (gone);
    regions.erase (gone);
    return true;
}

void ColourRegionSet::mergeUniformNeighbours (const SxImageRgbaBytes& colourImage)
{
    // The candidates are collected first because mergeRegions erases from identifiers, which would
    // break a loop over that list.
    std::vector<int> uniform;
    for (const int id : identifiers)
        if (isRegionUniform (colourImage, id))
            uniform.push_back (id);

    for (const int a : uniform)
    {
        const ColourRegion* region = findRegion (a);
        if (region == nullptr || region->pixels.empty())
            continue;

        const uint32_t colour = keyAt (colourImage, region->pixels.front());
        // A copy, since each merge edits or erases the original. Neighbours gained by a merge are
        // not visited in this turn.
        const auto neighbours = getNeighbours (a);
        for (const int g : neighbours)
        {
            const ColourRegion* other = findRegion (g);
            if (other == nullptr || ! arePointsColour (colourImage, colour, other->pixels))
                continue;

            std::pair<int, int> pair;
            // With equal sizes the first of the pair keeps, so ordering makes the smaller
            // identifier survive whichever region found the other.
            makeOrderedPair (pair, a, g);
            mergeRegions (pair);
            if (findRegion (a) == nullptr)
                break;
        }
    }
}

bool ColourRegionSet::isRegionUniform (const SxImageRgbaBytes& image, int identifier) const
{
    const ColourRegion* region = findRegion (identifier);
    if (region == nullptr || region->pixels.empty())
        return false;
    return arePointsColour (image, keyAt (image, region->pixels.front()), region->pixels);
}

bool ColourRegionSet::isRegionUniformColourOf (const SxImageRgbaBytes& image, const ColourRegion& other, int identifier) const
{
    const ColourRegion* region = findRegion (identifier);
    if (region == nullptr || region->pixels.empty() || other.pixels.empty())
        return false;
    // One pixel of the other region sets the colour, so that region need not be uniform itself.
    return arePointsColour (image, keyAt (image, other.pixels.front()), region->pixels);
}

void ColourRegionSet::sortIdsBySize()
{
    // The hash map yields regions in no fixed order; the identifier tie-break in regionLargerFirst
    // still makes the result repeatable.
    std::vector<const ColourRegion*> sorted;
    for (const auto& [id, region] : regions)
        sorted.push_back (region.get());
    std::sort (sorted.begin(), sorted.end(), [] (const ColourRegion* a, const ColourRegion* b)
               { return regionLargerFirst (*a, *b); });

    identifiers.clear();
    for (const auto* r : sorted)
        identifiers.push_back (r->identifier);
}

//==============================================================================
void ColourRegionSet::computeMeanColours (const SxImageRgbaBytes& colourSource)
{
    for (const int id : identifiers)
    {
        ColourRegion* region = findRegion (id);
        if (region == nullptr)
            continue;

        // Double sums: a float sum stops growing by whole values past 2^24 and would
        // give large regions a wrong mean.
        double sum[3] = {};
        size_t count = 0;
        for (const auto& p : region->pixels)
        {
            if (! colourSource.isInside (p.x, p.y) || colourSource.pixels == nullptr)
                continue;
            const uint32_t v = colourSource.getLinePointer (p.y)[p.x];
            sum[0] += (double) ((v >> 8) & 0xffu);
            sum[1] += (double) ((v >> 16) & 0xffu);
            sum[2] += (double) (v >> 24);
            ++count;
        }

        // Avoids a division by zero. The mean stays fractional: red values 10 and 13 give 11.5.
        if (count > 0)
            for (int c = 0; c < 3; ++c)
                region->colour[c] = (float) (sum[c] / (double) count);
    }
}

void ColourRegionSet::snapColoursToPalette (const std::vector<uint32_t>& palette)
{
    if (palette.empty())
        return;

    for (const int id : identifiers)
    {
        ColourRegion* region = findRegion (id);
        if (region == nullptr)
            continue;

        // Two 8-bit colours are at most about 441.7 apart (sqrt (3) x 255), so the first entry
        // beats this start value.
        float best = 65535.0f;
        size_t bestIndex = 0;
        for (size_t i = 0; i < palette.size(); ++i)
        {
            const float dr = region->colour[0] - (float) ((palette[i] >> 8) & 0xffu);
            const float dg = region->colour[1] - (float) ((palette[i] >> 16) & 0xffu);
            const float db = region->colour[2] - (float) (palette[i] >> 24);
            const float d = std::sqrt (dr * dr + dg * dg + db * db);
            // From (100, 100, 100) the entries (90, 100, 100) and (100, 100, 110) are both 10
            // away; the strict test takes the earlier one.
            if (d < best)
            {
                best = d;
                bestIndex = i;
            }
        }

        const uint32_t e = palette[bestIndex];
        // Whole numbers up to 255 are exact in a float, which lets groupAndPaint compare with !=.
        region->colour[0] = (float) ((e >> 8) & 0xffu);
        region->colour[1] = (float) ((e >> 16) & 0xffu);
        region->colour[2] = (float) (e >> 24);
    }
}

void ColourRegionSet::groupAndPaint (SxImageRgbaBytes& output, const std::vector<uint32_t>& palette, bool paint, bool groupByColour)
{
    if (groupByColour)
    {
        std::unordered_map<int, std::unique_ptr<ColourRegion>> grouped;
        std::vector<int> groupedIds;
        std::vector<uint32_t> seen;
        // Cleared first, so that cells of dropped regions end at 0 and do not name a region that
        // is gone.
        std::fill (identifierPlane.begin(), identifierPlane.end(), 0);

        for (const uint32_t entry : palette)
        {
            // A repeated palette colour would gather the same regions twice.
            const uint32_t rgb = entry & 0xffffff00u;
            if (std::find (seen.begin(), seen.end(), rgb) != seen.end())
                continue;
            seen.push_back (rgb);

            const float colour[3] = { (float) ((entry >> 8) & 0xffu), (float) ((entry >> 16) & 0xffu), (float) (entry >> 24) };
            std::unique_ptr<ColourRegion> group;
            for (const int id : identifiers)
            {
                const ColourRegion* region = findRegion (id);
                // An exact test: an unsnapped mean such as 11.5 equals no palette channel, and its
                // region would be dropped.
                if (region == nullptr || region->colour[0] != colour[0] || region->colour[1] != colour[1]
                    || region->colour[2] != colour[2])
                    continue;
                if (group == nullptr)
                {
                    group = std::make_unique<ColourRegion>();
                    group->identifier = region->identifier;
                    std::copy_n (region->colour, 3, group->colour);
                }
                group->pixels.insert (group->pixels.end(), region->pixels.begin(), region->pixels.end());
            }

            if (group != nullptr)
            {
                for (const auto& p : group->pixels)
                    if ((unsigned) p.x < (unsigned) mapWidth && (unsigned) p.y < (unsigned) mapHeight)
                        identifierPlane[(size_t) p.y * (size_t) mapWidth + (size_t) p.x] = group->identifier;
                // Listed before the move leaves group null. Identifiers cannot clash, since a
                // region has one colour and repeated palette colours are skipped.
                groupedIds.push_back (group->identifier);
                grouped.emplace (group->identifier, std::move (group));
            }
        }

        // Replaced only now, because the loop looks up the old regions for every palette entry.
        // The identifier list follows palette order from here on.
        regions = std::move (grouped);
        identifiers = std::move (groupedIds);
    }

    if (! paint || output.pixels == nullptr)
        return;

    for (const int id : identifiers)
    {
        const ColourRegion* region = findRegion (id);
        if (region == nullptr)
            continue;
        // The conversion cuts the fraction, so an unsnapped 11.7 paints as 11.
        const auto channel = [region] (int c)
        { return (uint32_t) std::clamp ((int) region->colour[c], 0, 255); };
        const uint32_t pixel = 0xffu | channel (0) << 8 | channel (1) << 16 | channel (2) << 24;
        for (const auto& p : region->pixels)
            if (output.isInside (p.x, p.y))
                output.getLinePointer (p.y)[p.x] = pixel;
    }
}

//==============================================================================
bool regionLargerFirst (const ColourRegion& a, const ColourRegion& b) noexcept
{
    if (a.pixels.size() != b.pixels.size())
        return a.pixels.size() > b.pixels.size();
    return a.identifier < b.identifier;
}

bool regionBrighterFirst (const ColourRegion& a, const ColourRegion& b) noexcept
{
    // The weights add up to 1, so white scores 1, pure green about 0.83, red 0.49 and blue 0.26.
    // Equally bright regions have no tie-break.
    const auto brightness = [] (const float* c)
    {
        const float r = c[0] / 255.0f, g = c[1] / 255.0f, b = c[2] / 255.0f;
        return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    };
    return brightness (a.colour) > brightness (b.colour);
}

void makeOrderedPair (std::pair<int, int>& out, int a, int b) noexcept
{
    out = { std::min (a, b), std::max (a, b) };
}

bool arePointsColour (const SxImageRgbaBytes& image, uint32_t key, const std::vector<SxRegionPoint>& points) noexcept
{
    return std::all_of (points.begin(), points.end(), [&] (const SxRegionPoint& p)
                        { return keyAt (image, p) == key; });
}

bool getPointListBounds (const std::vector<SxRegionPoint>& points, int& x, int& y, int& width, int& height) noexcept
{
    x = y = width = height = 0;
    if (points.empty())
        return false;

    int minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (const auto& p : points)
    {
        minX = std::min (minX, p.x);
        maxX = std::max (maxX, p.x);
        minY = std::min (minY, p.y);
        maxY = std::max (maxY, p.y);
    }
    x = minX;
    y = minY;
    // Both ends belong to the box, so x from 3 to 7 gives width 5. Taking the difference in 64
    // bits keeps the subtraction from overflowing int.
    width = (int) ((int64_t) maxX - minX + 1);
    height = (int) ((int64_t) maxY - minY + 1);
    return true;
}

std::vector<float> floatDifferences (const std::vector<float>& values)
{
    std::vector<float> out (values.size());
    // {2, 5, 4} gives {2, 3, -1}; a running sum leads back to the input, up to float rounding.
    float previous = 0.0f;
    for (size_t i = 0; i < values.size(); ++i)
    {
        out[i] = values[i] - previous;
        previous = values[i];
    }
    return out;
}

std::vector<uint32_t> neighbourPoints8 (uint32_t packedPoint, int width, int height)
{
    std::vector<uint32_t> out;
    if (width > 65536 || height > 65536)
        return out;

    const int x = (int) (packedPoint & 0xffffu), y = (int) (packedPoint >> 16);
    constexpr int offsets[8][2] = { { 1, 0 }, { 0, -1 }, { -1, 0 }, { 0, 1 }, { 1, -1 }, { -1, -1 }, { -1, 1 }, { 1, 1 } };
    for (const auto& o : offsets)
    {
        // Signed coordinates let -1 be rejected before packing. Point (0, 0) in 3 x 3 gives 0x1,
        // 0x10000 and 0x10001.
        const int nx = x + o[0], ny = y + o[1];
        if (nx >= 0 && nx < width && ny >= 0 && ny < height)
            out.push_back ((uint32_t) nx | (uint32_t) ny << 16);
    }
    return out;
}

bool maskCentroid (const uint8_t* mask, int width, int height, unsigned& x, unsigned& y) noexcept
{
    if (mask == nullptr || width <= 0 || height <= 0)
        return false;

    uint64_t sumX = 0, sumY = 0, count = 0;
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* m = mask + (size_t) row * (size_t) width;
        for (int col = 0; col < width; ++col)
            if (m[col] != 0)
            {
                sumX += (uint64_t) col;
                sumY += (uint64_t) row;
                ++count;
            }
    }

    if (count == 0)
        return false;
    // Set columns 1 and 4 give 5 / 2 = 2, so the result need not be a set pixel.
    x = (unsigned) (sumX / count);
    y = (unsigned) (sumY / count);
    return true;
}

void sortPairsByFirst (std::vector<std::pair<int, int>>& pairs, bool descending)
{
    // Reversing an ascending result would also reverse entries with equal first members, so
    // descending has its own comparison.
    if (descending)
        std::stable_sort (pairs.begin(), pairs.end(), [] (const auto& a, const auto& b)
                          { return a.first > b.first; });
    else
        std::stable_sort (pairs.begin(), pairs.end(), [] (const auto& a, const auto& b)
                          { return a.first < b.first; });
}

uint32_t adlerChecksum (uint32_t start, const uint8_t* bytes, size_t length, bool avoidZero) noexcept
{
    // For data in chunks, pass each result as the next start and leave avoidZero off until the
    // last chunk, since the substitute would alter the continued sum. Both halves of an Adler-32
    // are below 65521, so 0xffffffff cannot be mistaken for a real result.
    const auto sum = (uint32_t) adler32_z (start, bytes, bytes == nullptr ? 0 : length);
    return avoidZero && sum == 0 ? 0xffffffffu : sum;
}
