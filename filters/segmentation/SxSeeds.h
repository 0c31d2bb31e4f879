#pragma once

#include "core/image/SxImageRgbaBytes.h"
#include "filters/segmentation/SxScratchArray.h"

#include <cstdint>
#include <memory>
#include <vector>

//==============================================================================
/** Fills lab (of the image's size) with the image in the Lab byte layout
    (SxImageRgbaBytes::convertToLabBytes or an equal conversion). */
using SeedsLabStep = void (*) (const SxImageRgbaBytes& image, SxImageRgbaBytes& lab);

/** Replaces the Lab step of every later SEEDS set-up (null: the CPU's convertToLabBytes,
    the default). Any thread. */
void setSeedsLabStep (SeedsLabStep step) noexcept;

//==============================================================================
/**
    SEEDS superpixels (superpixels extracted via energy-driven sampling), revised form.

    The image is cut into a grid of blocks on several levels (level l has blocks of
    2^(l - 1) x the minimum block size; the last column and row absorb the remainder);
    each top-level block starts as one superpixel. A coarse-to-fine hill climb then
    moves whole blocks, and finally single pixels, to a neighbouring superpixel when
    that raises the colour-histogram agreement and a local test shows the move does
    not cut the superpixel apart. Colours are compared in Lab (the Lab byte layout).

    Use: construct, prepareLabels then prepareHistograms (or prepareSegmentation),
    runPasses once, then getLabels. Labels are width x height int32 in row order.

    Limits that make preparation fail (getSuperpixelCount() 0, runPasses does
    nothing): an image smaller than one top-level block, and a block pyramid above
    maxPyramidBytes. Bins are clamped to 1..16, block sizes to at least 1, level
    counts to 1..24. Setters only act before preparation. One thread at a time.
*/
class SEEDSRevised
{
public:
    /** The memory the block histograms may take (2 GiB: a 12-megapixel photo with the
        smallest blocks of a desired count fits, a 24-megapixel one with 2 x 2 blocks does not). */
    static constexpr int64_t maxPyramidBytes = (int64_t) 2 << 30;

    /** Copies the image and converts the copy to Lab bytes. */
    SEEDSRevised (const SxImageRgbaBytes& image, int levelCount, int minimumBlockWidth, int minimumBlockHeight, int binsPerChannel, int neighbourhoodRadius, float confidenceMargin);

    /** Chooses the level count and minimum block size (2..4, 2..12 levels) whose
        superpixel count lies nearest the desired one, then as above. */
    SEEDSRevised (const SxImageRgbaBytes& image, int desiredSuperpixels, int binsPerChannel, int neighbourhoodRadius, float confidenceMargin);

    virtual ~SEEDSRevised();

    SEEDSRevised (const SEEDSRevised&) = delete;
    SEEDSRevised& operator= (const SEEDSRevised&) = delete;

    //==============================================================================
    /** prepareLabels, then prepareHistograms. Returns false when preparation fails. */
    virtual bool prepareSegmentation();

    /** Labels of the top-level grid, active flags, then one step down. Returns false
        (allocating nothing) when there is no superpixel or the pyramid would not fit
        the budget. */
    bool prepareLabels();

    /** Colour bins of every pixel (quantiles of a 1-in-25 sample) and the histogram
        pyramid. Returns false unless prepareLabels succeeded. */
    bool prepareHistograms();

    /** The hill climb: block passes on every level down to 1, then 2 x passes pixel
        passes. Runs once; later calls, and calls before preparation, do nothing. */
    virtual void runPasses (int passes);

    /** One level down: block labels are handed to the child blocks (or pixels). */
    void descendOneLevel();

    //==============================================================================
    /** One label per pixel (0 .. S - 1) after runPasses; on block levels the current
        grid's labels in the top-left cells. Empty before prepareLabels. */
    const std::vector<int32_t>& getLabels() const noexcept { return labels; }

    /** S = superpixel columns x rows; 0 when preparation failed. */
    int getSuperpixelCount() const noexcept { return failed ? 0 : superpixelColumns * superpixelRows; }

    int getCurrentLevel() const noexcept { return currentLevel; }
    int getLevelCount() const noexcept { return levelCount; }
    int getMinimumBlockWidth() const noexcept { return minimumBlockWidth; }
    int getMinimumBlockHeight() const noexcept { return minimumBlockHeight; }
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    /** The working image (Lab bytes). */
    const SxImageRgbaBytes& getWorkingImage() const noexcept { return *workingImage; }

    /** Pixel count of a superpixel (0 for an index out of range or before preparation). */
    int getSuperpixelSize (int label) const noexcept;

    //==============================================================================
    void setLevelCount (int levels);
    void setMinimumBlockSize (int blockWidth, int blockHeight);
    void setBinsPerChannel (int bins);
    void setNeighbourhoodRadius (int radius);
    void setConfidenceMargin (float margin);

    //==============================================================================
    int blockWidthAtLevel (int level) const noexcept;
    int blockHeightAtLevel (int level) const noexcept;
    int blockColumnsAtLevel (int level) const noexcept;
    int blockRowsAtLevel (int level) const noexcept;

    /** The bytes the histogram and pixel-count pyramid would take with the current
        settings, every level counted with full histograms (an upper bound: with more
        than one level the level-1 blocks keep pixel counts only). */
    int64_t pyramidBytes() const noexcept;

    /** For tests: keep full level-1 histograms (the form the compact one must equal)
        for objects prepared while set. Not thread-safe; set before preparing. */
    static void forceDenseFirstLevel (bool dense) noexcept;

protected:
    //==============================================================================
    virtual void refineBlock (int row, int column);
    virtual void refinePixel (int row, int column);
    virtual void activateAll();
    virtual float blockOwnIntersection (int row, int column, int superpixel);
    virtual float blockNeighbourIntersection (int row, int column, int superpixel);
    virtual void reassignBlock (int row, int column, int sourceRow, int sourceColumn, int own, int target);
    virtual float pixelOwnTerm (int row, int column, int superpixel);
    virtual float pixelNeighbourTerm (int row, int column, int superpixel);
    virtual float pixelReassignGain (int row, int column, int candidateRow, int candidateColumn, float own, float value);
    virtual void reassignPixel (int row, int column, int sourceRow, int sourceColumn, int own, int target);

    /** The block passes of every level and the step down to pixels. */
    void runBlockPasses (int passes);

    /** 2 x passes pixel passes over the whole image. */
    void runPixelPasses (int passes);

    /** In the window of the neighbourhood radius around a pixel and its candidate: how
        many cells carry the pixel's label and how many the candidate's. */
    void countWindowLabels (int row, int column, int candidateRow, int candidateColumn, int& own, int& candidate) const noexcept;

    bool isPrepared() const noexcept { return labelsReady && histogramsReady && ! failed; }

    int32_t& labelAt (int row, int column) noexcept { return labels[(size_t) row * (size_t) width + (size_t) column]; }
    int32_t labelAt (int row, int column) const noexcept { return labels[(size_t) row * (size_t) width + (size_t) column]; }

    //==============================================================================
    std::unique_ptr<SxImageRgbaBytes> workingImage;
    int height = 0, width = 0;
    int levelCount = 1;
    int minimumBlockWidth = 1, minimumBlockHeight = 1;
    int minimumShare = 1;
    int neighbourhoodRadius = 0;
    float confidenceMargin = 0.0f;
    int binsPerChannel = 5;

    std::vector<int32_t> labels;
    int currentLevel = 0;
    int currentBlockWidth = 0, currentBlockHeight = 0;
    int gridColumns = 0, gridRows = 0;
    int superpixelColumns = 0, superpixelRows = 0;
    bool labelsReady = false;

    /** Per level 1..L (index 0 unused): histograms (blocks x B^3) and pixel counts. */
    std::vector<SxScratchArray<int32_t>> histograms, pixelCounts;
    int channelCount = 3;
    int histogramSize = 0;
    SxScratchArray<int32_t> pixelBins;
    bool histogramsReady = false;
    SxScratchArray<uint8_t> active;

    bool anyActive() const noexcept;

    bool failed = false;
    bool passesRun = false;

private:
    /** The block's histogram against the superpixel's, or against the rest of it. */
    float histogramIntersection (int row, int column, int superpixel, bool withoutBlock) noexcept;

    /** The non-empty bins of a level-1 block in ascending order, with their counts. */
    struct SparseBlock
    {
        size_t index = SIZE_MAX;
        std::vector<int32_t> bins, counts, scratch;
    };
    const SparseBlock& firstLevelBlock (int row, int column);

    SparseBlock sparseBlock;
    bool sparseFirstLevel = false;
    static bool denseFirstLevelForced;
    bool splitsIfTaking (int direction, int row, int column, int label) const noexcept;
    void tryBestNeighbour (int row, int column, bool pixels);
    void setNeighbourFlags (int row, int column);
    bool isConfigurable() const noexcept { return ! labelsReady && ! histogramsReady && ! failed; }
};

//==============================================================================
/**
    SEEDS with pixel moves decided by the distance to the superpixels' mean colour and
    mean position (blocks move as in SEEDSRevised). The spatial weight w (0..1) mixes
    position into the distance; 0 or less leaves colour alone.
*/
class SEEDSRevisedMeanPixels : public SEEDSRevised
{
public:
    SEEDSRevisedMeanPixels (const SxImageRgbaBytes& image, int minimumBlockWidth, int minimumBlockHeight, int binsPerChannel, int levelCount, int neighbourhoodRadius, float confidenceMargin, float spatialWeight);

    SEEDSRevisedMeanPixels (const SxImageRgbaBytes& image, int desiredSuperpixels, int binsPerChannel, int neighbourhoodRadius, float confidenceMargin, float spatialWeight);

    ~SEEDSRevisedMeanPixels() override;

    /** Block passes, prepareMeans, then the pixel passes. Runs once. */
    void runPasses (int passes) override;

    /** Sums of colour (c3, c2, c1) and position (x, y) of every superpixel. Returns
        false (nothing to do) before preparation or without superpixels. */
    virtual bool prepareMeans();

    void setSpatialWeight (float weight);

protected:
    float pixelOwnTerm (int row, int column, int superpixel) override;
    float pixelNeighbourTerm (int row, int column, int superpixel) override;
    float pixelReassignGain (int row, int column, int candidateRow, int candidateColumn, float own, float value) override;
    void reassignPixel (int row, int column, int sourceRow, int sourceColumn, int own, int target) override;

private:
    float meanDistance (int row, int column, int superpixel) const noexcept;
    void addFeatures (int row, int column, int superpixel, double sign) noexcept;

    int featureLength = 5;
    /** Per superpixel: sums of c3, c2, c1, x, y (doubles, so incremental moves do not drift). */
    std::vector<double> featureSums;
    /** The sums over the superpixel's pixel count, kept with every move. */
    std::vector<double> featureMeans;
    void updateMeans (int superpixel) noexcept;
    bool meansReady = false;
    float colourNormaliser = 3.0f * 65025.0f;
    float spatialWeight = 0.0f;
    float spatialNormaliser = 1.0f;
};
