#pragma once

#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

//==============================================================================
/** A point of a region's pixel list. */
struct SxRegionPoint
{
    int x = 0, y = 0;
    bool operator== (const SxRegionPoint&) const = default;
};

/** One flat-coloured region of a region map: its identifier, its pixels in the order
    they were added, and a colour (zero until a painter sets it). */
struct ColourRegion
{
    /** Appends the point. */
    void addPixel (int x, int y) { pixels.push_back ({ x, y }); }

    /** The box of the pixels (width = max x - min x + 1, likewise height). Returns
        false, with an all-zero box, for a region without pixels. */
    bool getBounds (int& x, int& y, int& width, int& height) const noexcept;

    float colour[3] = { 0.0f, 0.0f, 0.0f };
    int identifier = 0;
    std::vector<SxRegionPoint> pixels;
};

//==============================================================================
/**
    The regions of a region-map image (every region painted in one flat colour, as a
    segmentation or superpixel picture is) with the 8-neighbour adjacency between them.

    A pixel's identifier is (R << 16 | G << 8 | B) + 1, white first counted as
    (254, 254, 254), so identifiers lie in 1 .. 0xFEFEFF. The set keeps a plane of the
    identifiers; the caller's map is only read, and writeIdentifiersInto paints the
    identifiers into an image on request.

    Operations visit regions in the order of the identifier list (ascending after a
    build), so every result is repeatable. Copies are deep. One thread at a time.
*/
class ColourRegionSet
{
public:
    //==============================================================================
    struct OutputFirst
    {
    };
    struct SourceFirst
    {
    };
    static constexpr OutputFirst outputFirst {};
    static constexpr SourceFirst sourceFirst {};

    /** An empty set. */
    ColourRegionSet() = default;

    /** The region palette painter: builds the set from the region map, clears the
        output, seeds the C library's generator with seed and, when the palette has
        entries, gives every region the palette colour nearest to its mean colour in
        colourSource, regroups the regions by palette colour when asked and paints the
        output when asked (A = 255). Only the parts of the output and the colour source
        that exist are touched or read. */
    ColourRegionSet (OutputFirst, SxImageRgbaBytes& output, const SxImageRgbaBytes& colourSource, const SxImageRgbaBytes& regionMap, const std::vector<uint32_t>& palette, bool paint, bool groupByColour, int seed);

    /** The same painter with the images in the order colour source, map, output. */
    ColourRegionSet (SourceFirst, const SxImageRgbaBytes& colourSource, const SxImageRgbaBytes& regionMap, SxImageRgbaBytes& output, const std::vector<uint32_t>& palette, bool paint, bool groupByColour, int seed);

    ColourRegionSet (const ColourRegionSet& other);
    ColourRegionSet& operator= (const ColourRegionSet& other);
    ColourRegionSet (ColourRegionSet&&) noexcept = default;
    ColourRegionSet& operator= (ColourRegionSet&&) noexcept = default;
    ~ColourRegionSet() = default;

    //==============================================================================
    /** The identifier of a pixel value (A, R, G, B in memory). */
    static int identifierOf (uint32_t pixel) noexcept;

    /** Replaces the set by the regions of the map: identifiers, pixel lists in row
        order, the ascending identifier list and the adjacency. Returns false (and leaves
        the set empty) for an empty map. */
    bool buildFromImage (const SxImageRgbaBytes& regionMap);

    /** Rebuilds the adjacency from the kept identifier plane: each identifier's list
        holds the identifiers of its 8-neighbour pixels, ascending, without repeats. */
    void buildAdjacency();

    /** Writes every identifier's three bytes into R, G, B of the image (alpha kept),
        over the part of the image that overlaps the map. */
    void writeIdentifiersInto (SxImageRgbaBytes& image) const noexcept;

    //==============================================================================
    /** The region, or null when the identifier is not in the set. */
    ColourRegion* findRegion (int identifier) noexcept;
    const ColourRegion* findRegion (int identifier) const noexcept;

    /** Merges the pair's smaller region into the larger (equal sizes: the first keeps);
        neighbour lists stay sorted and symmetric. Returns false, changing nothing, when
        either identifier is missing or both are the same. */
    bool mergeRegions (std::pair<int, int> identifiers);

    /** Merges each region whose pixels share one colour in the image with neighbours
        of exactly that colour. Pixels outside the image read as 0. */
    void mergeUniformNeighbours (const SxImageRgbaBytes& colourImage);

    /** True when every pixel of the region has the R, G, B of its first pixel in the
        image; false for a missing or empty region. */
    bool isRegionUniform (const SxImageRgbaBytes& image, int identifier) const;

    /** True when every pixel of the region has the R, G, B of the other region's first
        pixel; false when the identifier is missing or either region is empty. */
    bool isRegionUniformColourOf (const SxImageRgbaBytes& image, const ColourRegion& other, int identifier) const;

    /** Reorders the identifier list: larger regions first, then smaller identifiers. */
    void sortIdsBySize();

    //==============================================================================
    // The region palette painter's steps.

    /** Each region's colour becomes the mean R, G, B (floats) of the source at its
        pixels that lie inside the source; regions with none keep their colour. */
    void computeMeanColours (const SxImageRgbaBytes& colourSource);

    /** Each region's colour becomes the nearest palette entry's R, G, B (Euclidean;
        the first of equally near entries wins). An empty palette changes nothing. */
    void snapColoursToPalette (const std::vector<uint32_t>& palette);

    /** With groupByColour, the regions of each palette colour become one region (the
        first in identifier-list order gives its identifier; pixel lists joined in that
        order; regions of no palette colour are dropped; the adjacency stays). With
        paint, every region's pixels are set in the output to A = 255 and its colour,
        where the output exists. */
    void groupAndPaint (SxImageRgbaBytes& output, const std::vector<uint32_t>& palette, bool paint, bool groupByColour);

    //==============================================================================
    const std::vector<int>& getIdentifiers() const noexcept { return identifiers; }
    const std::vector<int>& getNeighbours (int identifier) const noexcept;
    size_t getNumRegions() const noexcept { return regions.size(); }
    int getMapWidth() const noexcept { return mapWidth; }
    int getMapHeight() const noexcept { return mapHeight; }

    /** The identifier plane (row-major, map width x height). */
    const std::vector<int32_t>& getIdentifierPlane() const noexcept { return identifierPlane; }

private:
    void paintRegions (SxImageRgbaBytes& output, const std::vector<uint32_t>& palette, bool paint, bool groupByColour, const SxImageRgbaBytes& colourSource, const SxImageRgbaBytes& regionMap, int seed);
    void removeNeighbour (int identifier, int neighbour);
    void addNeighbour (int identifier, int neighbour);

    std::unordered_map<int, std::unique_ptr<ColourRegion>> regions;
    std::vector<int> identifiers;
    std::unordered_map<int, std::vector<int>> adjacency;
    std::vector<int32_t> identifierPlane;
    int mapWidth = 0, mapHeight = 0;
};

//==============================================================================
/** True when a has more pixels, or as many and a smaller identifier. */
bool regionLargerFirst (const ColourRegion& a, const ColourRegion& b) noexcept;

/** True when a's colour is strictly brighter: sqrt (0.241 R'^2 + 0.691 G'^2 + 0.068 B'^2)
    with R' = R / 255 and so on. */
bool regionBrighterFirst (const ColourRegion& a, const ColourRegion& b) noexcept;

/** (smaller, larger). */
void makeOrderedPair (std::pair<int, int>& out, int a, int b) noexcept;

/** True when every point's R << 16 | G << 8 | B in the image equals key (true for no
    points); points outside the image read as 0. */
bool arePointsColour (const SxImageRgbaBytes& image, uint32_t key, const std::vector<SxRegionPoint>& points) noexcept;

/** The box of a point list; false with an all-zero box for an empty list. */
bool getPointListBounds (const std::vector<SxRegionPoint>& points, int& x, int& y, int& width, int& height) noexcept;

/** Entry i minus entry i - 1 (the first minus 0). */
std::vector<float> floatDifferences (const std::vector<float>& values);

/** The 8 neighbours of a packed point (x in the low 16 bits, y in the high) that lie
    inside width x height, in the order (+1, 0), (0, -1), (-1, 0), (0, +1), (+1, -1),
    (-1, -1), (-1, +1), (+1, +1). Nothing when the size cannot be addressed in 16 bits
    (width or height above 65536). */
std::vector<uint32_t> neighbourPoints8 (uint32_t packedPoint, int width, int height);

/** The mean column and row of the mask's set bytes (unsigned integer division).
    Returns false, leaving x and y alone, when no byte is set. */
bool maskCentroid (const uint8_t* mask, int width, int height, unsigned& x, unsigned& y) noexcept;

/** Sorted by the first member (descending when asked); equal first members keep their order. */
void sortPairsByFirst (std::vector<std::pair<int, int>>& pairs, bool descending);

/** Adler-32 of the bytes continued from start (zlib's); 1 without a buffer, start for
    length 0. With avoidZero a result of 0 becomes 0xFFFFFFFF. */
uint32_t adlerChecksum (uint32_t start, const uint8_t* bytes, size_t length, bool avoidZero) noexcept;
