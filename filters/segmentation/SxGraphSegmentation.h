#pragma once

#include "core/image/SxImageRgbaBytes.h"
#include "filters/segmentation/SxScratchArray.h"

#include <cstdint>
#include <memory>
#include <vector>

//==============================================================================
/*
    Graph-based segmentation (Felzenszwalb and Huttenlocher, 2004): the image is
    smoothed with a Gaussian, every pixel is joined to four of its eight neighbours
    by an edge weighted with the colour distance, and the edges are merged in order
    of ascending weight while the weight stays within each segment's adaptive
    threshold (k / size); a last pass absorbs segments below a minimum size.

    Rules shared by every form:
    - sigma below 0.01 (or NaN) acts as 0.01; the mask never reaches past the image.
    - Edges of equal weight keep the order they were made in (row order), so results
      are repeatable.
    - Images of more than 2^29 pixels are refused: the forms return null or leave the
      image unchanged.
    - The painting forms change R, G, B only; alpha is kept.
    - The caller's thread runs the merge; smoothing and edge weights use all cores.
      The random forms draw from the C library's rand() or the shared generator of
      the effects, so they belong on one thread at a time.
*/

//==============================================================================
/** Three bytes per pixel, row after row (channel 0, 1, 2 = R, G, B from an image). */
struct RgbPlane
{
    RgbPlane() = default;

    /** width x height zero pixels. Throws std::bad_alloc for an impossible size. */
    RgbPlane (int width, int height);

    /** The R, G, B bytes of an image. */
    static RgbPlane fromImage (const SxImageRgbaBytes& image);

    uint8_t* getRow (int y) noexcept { return data.data() + (size_t) y * (size_t) width * 3; }
    const uint8_t* getRow (int y) const noexcept { return data.data() + (size_t) y * (size_t) width * 3; }

    int width = 0, height = 0;
    std::vector<uint8_t> data;
};

/** One float per pixel, row after row. */
struct FloatPlane
{
    FloatPlane() = default;
    FloatPlane (int width, int height);

    float* getRow (int y) noexcept { return data.data() + (size_t) y * (size_t) width; }
    const float* getRow (int y) const noexcept { return data.data() + (size_t) y * (size_t) width; }

    int width = 0, height = 0;
    std::vector<float> data;
};

/** An edge between the vertices a and b (a pixel's vertex is y * width + x). */
struct GraphEdge
{
    float weight;
    int a, b;
};

//==============================================================================
/** The disjoint-set forest of a segmentation: union by rank with a one-step path
    update. Each root may carry its segment's colour. */
class SegmentForest
{
public:
    struct Element
    {
        int rank = 0;
        int parent = 0;
        int size = 1;
        uint8_t colour[4] = {}; // marker (255 for a mean colour, 0 otherwise), channel 0, 1, 2
    };

    /** numElements single-element sets. */
    explicit SegmentForest (int numElements);

    /** The root of x's set; x's parent becomes the root. */
    int find (int x) noexcept;

    /** Unites the sets of the roots a and b (by rank). */
    void join (int a, int b) noexcept;

    int getSize (int root) const noexcept { return elements[(size_t) root].size; }
    int getNumSets() const noexcept { return numSets; }
    int getNumElements() const noexcept { return (int) elements.size(); }

    Element& element (int x) noexcept { return elements[(size_t) x]; }
    const Element& element (int x) const noexcept { return elements[(size_t) x]; }

private:
    SxScratchArray<Element> elements;
    int numSets = 0;
};

//==============================================================================
/** Segments the image; each root of the returned forest carries its segment's mean
    colour (marker 255). minSize is truncated (NaN acts as 1). Null for an empty or
    refused image. */
std::unique_ptr<SegmentForest> segmentImageForest (const SxImageRgbaBytes& image, float sigma, float k, float minSize);

/** R, G, B of every pixel become its segment's mean colour (integer division). */
void segmentImageMeanColours (SxImageRgbaBytes& image, float sigma, float k, float minSize);

/** R, G, B of every pixel become the palette colour drawn for its segment (one draw of
    the shared generator per pixel, in pixel order). An empty palette leaves the image
    unchanged. */
void segmentImagePaletteColours (SxImageRgbaBytes& image, float sigma, float k, float minSize, const std::vector<uint32_t>& palette);

/** The watershed form: the image's watershed fill with threshold 10 and the given
    sigma (SxImageRgbaBytes::watershedFill); alpha kept. */
void segmentImageWatershed (SxImageRgbaBytes& image, float sigma);

/** Segments the plane; every root carries a colour: random bytes (three rand() draws
    per vertex in vertex order, each root taking its own index's) or the mean of its
    pixels. segmentCount receives the number of segments. Null for an empty or refused
    plane (segmentCount 0). */
std::unique_ptr<SegmentForest> segmentRgbPlane (const RgbPlane& plane, float sigma, float k, int minSize, int& segmentCount, bool randomColours);

/** A new plane painted by segment: mean colours, or a second, independent set of
    random colours. Null for an empty or refused plane. */
std::unique_ptr<RgbPlane> segmentRgbPlaneToColours (const RgbPlane& plane, float sigma, float k, int minSize, int& segmentCount, bool randomColours);

/** A new plane painted with palette colours: one palette entry is drawn per vertex
    (int (nextRandomFloat() * size)), and each pixel takes the one drawn at its root.
    Null for an empty palette or an empty or refused plane. */
std::unique_ptr<RgbPlane> segmentRgbPlaneToPalette (const RgbPlane& plane, float sigma, float k, int minSize, int& segmentCount, const std::vector<uint32_t>& palette);

/** Sorts the edges in place by ascending weight (equal weights keep their order; a NaN
    weight sorts last and joins nothing) and merges under the adaptive threshold.
    Edges naming a vertex outside 0 .. vertexCount - 1 are skipped. */
std::unique_ptr<SegmentForest> segmentEdgeGraph (int vertexCount, int edgeCount, GraphEdge* edges, float k);

/** The Gaussian of sigma (at least 0.01): entry 0 at the centre, ceil (4 sigma) + 1
    entries but no more than maxLength, normalised so that the full two-sided mask sums
    to 1. */
std::vector<float> makeGaussianMask (float sigma, int maxLength);

/** A new plane smoothed along x and then along y with the mask of sigma, edge pixels
    repeated. */
std::unique_ptr<FloatPlane> smoothPlane (const FloatPlane& plane, float sigma);
