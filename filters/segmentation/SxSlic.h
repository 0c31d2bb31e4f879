#pragma once

#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

//==============================================================================
/** The cluster centres of SLIC: five parallel vectors, one entry per seed; a seed's
    index is the label of its cluster. */
struct SlicSeeds
{
    size_t size() const noexcept { return x.size(); }
    void resize (size_t n);
    void push (double l, double a, double b, double x, double y);

    std::vector<double> L, a, b, x, y;
};

//==============================================================================
/**
    SLIC superpixels (simple linear iterative clustering) with a per-cluster colour
    normaliser, so no compactness parameter is needed: centres on a grid, moved off
    strong edges, refined by k-means over CIE Lab and position in which each centre
    competes only for a window around it; a final pass relabels 4-connected pieces
    and merges the small ones into a neighbour.

    Pixel words hold red in bits 16..23, green in 8..15 and blue in 0..7 (the top byte
    is ignored). Labels are caller-owned width x height int32 arrays.

    Arguments out of range never fail: a step below 1 or one that fits no seed, and a
    count below 1 or so small that no seed lands in the image, give one centre seed
    whose window covers the image; counts above the pixel count act as the pixel count.
    Results are identical for any thread count. One segmentation at a time per object.
*/
class SLIC
{
public:
    SLIC() = default;
    virtual ~SLIC() = default;

    //==============================================================================
    /** Square seed grid with the given spacing, 10 clustering iterations, then the
        connectivity pass. labels receives 0 .. labelCount - 1 without gaps. */
    void segmentWithStep (const uint32_t* pixels, int width, int height, int32_t* labels, int& labelCount, int step);

    /** Hexagonal seed grid for about desiredCount superpixels, 5 clustering iterations
        (window 5 x (int) (sqrt (w h / K) + 2)), then the connectivity pass. */
    void segmentIntoCount (const uint32_t* pixels, int width, int height, int32_t* labels, int& labelCount, int desiredCount);

    //==============================================================================
    /** Stores the image size and converts the pixels into this object's Lab planes
        (replacing those of an earlier image): the first step of both segmentations. */
    void loadImage (const uint32_t* pixels, int width, int height);

    /** Half the side of a seed's window: 1.5 x step below a step of 10, else the step. */
    static int clusterWindowOffset (int step) noexcept { return step < 10 ? (int) (1.5 * step) : step; }

    /** The clustering step of segmentIntoCount: 5 x (int) (sqrt (w h / K) + 2). */
    static int clusterStepForCount (int width, int height, int desiredCount) noexcept;

    //==============================================================================
    /** Fills the three planes (width x height doubles each, using this object's size)
        with the Lab of every pixel. */
    void convertToLabPlanes (const uint32_t* pixels, std::vector<double>& L, std::vector<double>& a, std::vector<double>& b) const;

    /** The same conversion for each of the frame-count frames into the caller's planes. */
    void convertFramesToLabPlanes (const uint32_t* const* framePixels, double* const* L, double* const* a, double* const* b) const;

    /** One colour (0..255 per channel) to XYZ, sRGB primaries and D65. */
    static void colourToXyz (int red, int green, int blue, double& X, double& Y, double& Z) noexcept;

    /** One colour to CIE Lab (white point 0.950456, 1, 1.088754). */
    static void colourToLab (int red, int green, int blue, double& L, double& a, double& b) noexcept;

    /** Per pixel, the squared Lab differences above-below plus left-right; 0 on the border. */
    static void computeEdgeMagnitudes (const std::vector<double>& L, const std::vector<double>& a, const std::vector<double>& b, int width, int height, std::vector<double>& edges);

    /** Seeds on a square grid of the given step (squeezed to fit the image). */
    void placeSeedsOnGrid (SlicSeeds& seeds, int step, bool perturb, const std::vector<double>& edges) const;

    /** Seeds on a hexagonal grid for the desired count. */
    void placeSeedsOnHexGrid (SlicSeeds& seeds, int desiredCount, bool perturb, const std::vector<double>& edges) const;

    /** Moves each seed to the pixel of strictly lowest edge magnitude among itself and
        its eight neighbours. */
    void moveSeedsToLowestEdge (SlicSeeds& seeds, const std::vector<double>& edges) const;

    /** The k-means iterations; labels must start at -1. A pixel that no window covers
        keeps its label. */
    void clusterPixels (SlicSeeds& seeds, int32_t* labels, int step, int iterations) const;

    /** Relabels 4-connected pieces in scan order; pieces of at most
        (width x height / K) / 4 pixels take the label of a neighbour met first. */
    static void enforceConnectivity (const int32_t* labels, int width, int height, int32_t* newLabels, int& labelCount, int desiredCount);

    //==============================================================================
    /** Pixels with more than one untaken neighbour of another label (8-neighbourhood)
        take the colour. */
    static void drawContoursInColour (uint32_t* pixels, const int32_t* labels, int width, int height, uint32_t colour);

    /** Border pixels (more than one neighbour of another label) become 0xFFFFFF and
        their neighbours off the border 0. */
    static void drawContoursBlackAndWhite (uint32_t* pixels, const int32_t* labels, int width, int height);

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

private:
    void prepare (const uint32_t* pixels, int w, int h, int32_t* labels, std::vector<double>& edges);
    bool hasPlanes() const noexcept { return width > 0 && height > 0 && planeL.size() == (size_t) width * (size_t) height; }
    void addCentreSeedIfNone (SlicSeeds& seeds) const;
    void finish (int32_t* labels, int& labelCount, int desiredCount) const;

    int width = 0, height = 0;
    int frameCount = 0;
    std::vector<double> planeL, planeA, planeB;
};

//==============================================================================
/** Segments the image into about desiredCount SLIC superpixels and paints each in a
    random opaque colour (randomFloat, three draws per label in label order); every
    pixel's alpha becomes 255. Caller's thread. */
void paintRandomSuperpixels (SLIC& slic, SxImageRgbaBytes& image, int desiredCount);
