/*
 * Divides an image into superpixels by moving blocks, then single pixels, between neighbouring
 * regions. A constructor copies the image into Lab bytes and fixes the settings;
 * prepareSegmentation lays out the coarsest blocks as labels and counts a pyramid of colour
 * histograms; runPasses then refines from coarse blocks down to pixels, once. Both stages go
 * through tryBestNeighbour, which scores the four neighbours and has the reassign methods update
 * labels, pixel counts and histograms together. The derived class swaps the histogram score of the
 * pixel stage for distances to mean colour and position, built after the block stage.
 */
#include "filters/segmentation/SxSeeds.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int maxLevels = 24;

void cpuLabBytes (const SxImageRgbaBytes& image, SxImageRgbaBytes& lab)
{
    image.convertToLabBytes (lab);
}

// Shared by the whole process and read once per construction, so a new step affects objects made
// after it is set. Being atomic, it can be set while another thread is building an object.
std::atomic<SeedsLabStep> labStep { cpuLabBytes };

/** The working colours: a copy of the image in the Lab byte layout, whose three
        channels lie in 0..255 as the histogram bins and mean distances expect. */
std::unique_ptr<SxImageRgbaBytes> makeWorkingColours (const SxImageRgbaBytes& image)
{
    if (image.isEmpty())
        return std::make_unique<SxImageRgbaBytes>();
    auto working = std::make_unique<SxImageRgbaBytes> (image.width, image.height);
    labStep.load() (image, *working);
    return working;
}

// The three colour bytes in memory order: c1 at bits 8..15, c2 at 16..23, c3 at 24..31.
inline int channel1 (uint32_t p) noexcept { return (int) ((p >> 8) & 0xffu); }
inline int channel2 (uint32_t p) noexcept { return (int) ((p >> 16) & 0xffu); }
inline int channel3 (uint32_t p) noexcept { return (int) (p >> 24); }

// The order must match the candidate arrays in tryBestNeighbour, whose index is passed to
// splitsIfTaking as the direction: 0 is r + 1, 1 is r - 1, 2 is c + 1 and 3 is c - 1.
enum Direction
{
    below,
    above,
    right,
    left
};
} // namespace

//==============================================================================
void setSeedsLabStep (SeedsLabStep step) noexcept
{
    labStep.store (step != nullptr ? step : cpuLabBytes);
}

//==============================================================================
SEEDSRevised::SEEDSRevised (const SxImageRgbaBytes& image, int levels, int blockWidth, int blockHeight, int bins, int radius, float margin)
    : workingImage (makeWorkingColours (image))
    , height (workingImage->height)
    , width (workingImage->width)
{
    setLevelCount (levels);
    setMinimumBlockSize (blockWidth, blockHeight);
    setBinsPerChannel (bins);
    setNeighbourhoodRadius (radius);
    setConfidenceMargin (margin);
}

SEEDSRevised::SEEDSRevised (const SxImageRgbaBytes& image, int desiredSuperpixels, int bins, int radius, float margin)
    : SEEDSRevised (image, 2, 2, 2, bins, radius, margin)
{
    // The delegated 2, 2, 2 holds just until the search below has tried its 77 combinations: 7
    // block shapes whose sides differ by at most 1, each with 11 level counts.
    int64_t bestDifference = INT64_MAX;
    for (int bw = 2; bw <= 4; ++bw)
        for (int bh = 2; bh <= 4; ++bh)
        {
            if (std::abs (bw - bh) > 1)
                continue;
            for (int l = 2; l <= 12; ++l)
            {
                const double scale = std::ldexp (1.0, l - 1);
                // The whole blocks of the top level that fit. A 640 x 480 image with 2 x 2 blocks
                // and 5 levels has 32-pixel blocks in 15 rows of 20, so 300 superpixels.
                const auto count = (int64_t) (std::floor (height / (bh * scale)) * std::floor (width / (bw * scale)));
                const int64_t difference = std::llabs ((int64_t) desiredSuperpixels - count);
                if (difference < bestDifference)
                {
                    bestDifference = difference;
                    minimumBlockWidth = bw;
                    minimumBlockHeight = bh;
                    levelCount = l;
                }
            }
        }
}

SEEDSRevised::~SEEDSRevised() = default;

//==============================================================================
void SEEDSRevised::setLevelCount (int levels)
{
    if (isConfigurable())
        levelCount = std::clamp (levels, 1, maxLevels);
}

void SEEDSRevised::setMinimumBlockSize (int blockWidth, int blockHeight)
{
    if (! isConfigurable())
        return;
    minimumBlockWidth = std::max (blockWidth, 1);
    minimumBlockHeight = std::max (blockHeight, 1);
}

void SEEDSRevised::setBinsPerChannel (int bins)
{
    if (isConfigurable())
        binsPerChannel = std::clamp (bins, 1, 16);
}

void SEEDSRevised::setNeighbourhoodRadius (int radius)
{
    if (isConfigurable())
        neighbourhoodRadius = radius;
}

void SEEDSRevised::setConfidenceMargin (float margin)
{
    if (isConfigurable())
        confidenceMargin = margin;
}

bool SEEDSRevised::denseFirstLevelForced = false;

void SEEDSRevised::forceDenseFirstLevel (bool dense) noexcept { denseFirstLevelForced = dense; }

int SEEDSRevised::blockWidthAtLevel (int level) const noexcept
{
    if (level < 1)
        return 1;
    // Doubles per level above 1: a minimum width of 2 is 16 at level 4. The shift is done in 64
    // bits and capped at INT_MAX, so with up to 24 levels a huge size cannot wrap; it gives a
    // narrower image 0 columns, which prepareLabels rejects.
    return (int) std::min ((int64_t) minimumBlockWidth << std::min (level - 1, 40), (int64_t) INT_MAX);
}

int SEEDSRevised::blockHeightAtLevel (int level) const noexcept
{
    if (level < 1)
        return 1;
    return (int) std::min ((int64_t) minimumBlockHeight << std::min (level - 1, 40), (int64_t) INT_MAX);
}

// Whole blocks that fit, rounded down; the last column and row take the remainder. A width of 100
// with 16-pixel blocks gives 6 columns, the last covering 80 to 99.
int SEEDSRevised::blockColumnsAtLevel (int level) const noexcept { return width / blockWidthAtLevel (level); }
int SEEDSRevised::blockRowsAtLevel (int level) const noexcept { return height / blockHeightAtLevel (level); }

int64_t SEEDSRevised::pyramidBytes() const noexcept
{
    // One histogram plus one pixel count per block, 504 bytes with 5 bins. Level 1 is counted in
    // full even though prepareHistograms may leave its histograms out, so the total can exceed
    // what is stored.
    const int64_t perBlock = ((int64_t) binsPerChannel * binsPerChannel * binsPerChannel + 1) * (int64_t) sizeof (int32_t);
    int64_t total = 0;
    for (int l = 1; l <= levelCount; ++l)
        total += (int64_t) blockRowsAtLevel (l) * blockColumnsAtLevel (l) * perBlock;
    return total;
}

int SEEDSRevised::getSuperpixelSize (int label) const noexcept
{
    if (! histogramsReady || failed || label < 0 || label >= getSuperpixelCount())
        return 0;
    return pixelCounts[(size_t) levelCount][(size_t) label];
}

//==============================================================================
bool SEEDSRevised::prepareSegmentation()
{
    return prepareLabels() && prepareHistograms();
}

bool SEEDSRevised::prepareLabels()
{
    if (labelsReady || failed)
        return labelsReady && ! failed;

    superpixelColumns = blockColumnsAtLevel (levelCount);
    superpixelRows = blockRowsAtLevel (levelCount);
    // Tested before the tables are allocated. An image smaller than one top-level block has no
    // superpixel to start from, and pyramidBytes is worked out from the sizes alone.
    if (superpixelColumns < 1 || superpixelRows < 1 || pyramidBytes() > maxPyramidBytes)
    {
        failed = true;
        return false;
    }

    currentLevel = levelCount;
    currentBlockWidth = blockWidthAtLevel (levelCount);
    currentBlockHeight = blockHeightAtLevel (levelCount);
    gridColumns = superpixelColumns;
    gridRows = superpixelRows;

    labels.assign ((size_t) width * (size_t) height, -1);
    for (int r = 0; r < superpixelRows; ++r)
        for (int c = 0; c < superpixelColumns; ++c)
            labelAt (r, c) = r * superpixelColumns + c;
    active = SxScratchArray<uint8_t> (labels.size());
    std::fill_n (active.data(), active.size(), (uint8_t) 1);

    // Moving starts one level below the superpixels: a top-level block is a whole superpixel and
    // has no smaller part to give away yet. With one level this goes straight to pixels.
    descendOneLevel();
    labelsReady = true;
    return true;
}

bool SEEDSRevised::prepareHistograms()
{
    if (! labelsReady || failed)
        return false;
    if (histogramsReady)
        return true;

    const int bins = binsPerChannel;
    channelCount = 3;
    histogramSize = bins * bins * bins;

    // Quantiles of one pixel in 25 make the bins adapt to the colour encoding.
    int cumulative[3][256] = {};
    int64_t samples = 0;
    for (int y = 0; y < height; y += 5)
    {
        const uint32_t* row = workingImage->getLinePointer (y);
        for (int x = 0; x < width; x += 5)
        {
            ++cumulative[0][channel3 (row[x])];
            ++cumulative[1][channel2 (row[x])];
            ++cumulative[2][channel1 (row[x])];
            ++samples;
        }
    }
    for (auto& channel : cumulative)
        for (int v = 1; v < 256; ++v)
            channel[v] += channel[v - 1];

    // The + 1 keeps the top value inside the last bin. 640 x 480 gives 12288 samples, so with 5
    // bins the step is ceil (12289 / 5) = 2458 and the full count lands in 12288 / 2458 = 4.
    const int step = std::max (1, (int) std::ceil ((double) (samples + 1) / bins));
    int level[3][256];
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v)
            level[k][v] = std::min (cumulative[k][v] / step, bins - 1);

    pixelBins = SxScratchArray<int32_t> ((size_t) width * (size_t) height);
    for (int y = 0; y < height; ++y)
    {
        const uint32_t* row = workingImage->getLinePointer (y);
        // Each pixel's three bin levels are packed into one index below bins cubed: with 5 bins,
        // levels 3, 0 and 4 give (3 * 5 + 0) * 5 + 4 = 79. The indices stay fixed from here on,
        // which the cache in firstLevelBlock depends on.
        int32_t* out = pixelBins.data() + (size_t) y * (size_t) width;
        for (int x = 0; x < width; ++x)
            out[x] = (level[2][channel1 (row[x])] * bins + level[1][channel2 (row[x])]) * bins + level[0][channel3 (row[x])];
    }

    // Pooled, so that a second segmentation of a similar image reuses mapped memory.
    histograms.clear();
    pixelCounts.clear();
    histograms.resize ((size_t) levelCount + 1);
    pixelCounts.resize ((size_t) levelCount + 1);
    const auto hs = (size_t) histogramSize;

    // With more than one level the level-1 blocks (a few pixels each) keep no
    // histogram: level 2 is counted from the pixels, and a level-1 block's few bins
    // are gathered when it is compared or moved.
    sparseFirstLevel = levelCount >= 2 && ! denseFirstLevelForced;
    {
        const int rows = blockRowsAtLevel (1), columns = blockColumnsAtLevel (1);
        const int parentRows = blockRowsAtLevel (2), parentColumns = blockColumnsAtLevel (2);
        pixelCounts[1] = SxScratchArray<int32_t> ((size_t) rows * (size_t) columns, true);
        auto& counts = pixelCounts[1];
        SxScratchArray<int32_t>* target = &histograms[1];
        size_t targetColumns = (size_t) columns;
        if (sparseFirstLevel)
        {
            target = &histograms[2];
            targetColumns = (size_t) parentColumns;
            pixelCounts[2] = SxScratchArray<int32_t> ((size_t) parentRows * (size_t) parentColumns, true);
        }
        *target = SxScratchArray<int32_t> ((sparseFirstLevel ? (size_t) parentRows : (size_t) rows) * targetColumns * hs, true);
        auto& hist = *target;

        std::vector<size_t> blockOfColumn ((size_t) width), targetOfColumn ((size_t) width);
        for (int x = 0; x < width; ++x)
        {
            const int bc = std::min (x / minimumBlockWidth, columns - 1);
            blockOfColumn[(size_t) x] = (size_t) bc;
            // A parent count is half the child count rounded down, so an odd child is left over
            // and joins the last parent: of 25 columns, child 24 would give 12 and is held at 11.
            targetOfColumn[(size_t) x] = sparseFirstLevel ? (size_t) std::min (bc / 2, parentColumns - 1) : (size_t) bc;
        }

        for (int y = 0; y < height; ++y)
        {
            const int br = std::min (y / minimumBlockHeight, rows - 1);
            const int tr = sparseFirstLevel ? std::min (br / 2, parentRows - 1) : br;
            const int32_t* bin = pixelBins.data() + (size_t) y * (size_t) width;
            int32_t* countRow = counts.data() + (size_t) br * (size_t) columns;
            int32_t* histRow = hist.data() + (size_t) tr * targetColumns * hs;
            for (int x = 0; x < width; ++x)
            {
                ++countRow[blockOfColumn[(size_t) x]];
                ++histRow[targetOfColumn[(size_t) x] * hs + (size_t) bin[x]];
            }
        }

        if (sparseFirstLevel)
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    pixelCounts[2][(size_t) std::min (r / 2, parentRows - 1) * (size_t) parentColumns + (size_t) std::min (c / 2, parentColumns - 1)] += counts[(size_t) r * (size_t) columns + (size_t) c];
    }

    // Each level is summed from the one below; with a sparse first level, level 2 has been counted
    // from the pixels already and has no child histograms to add.
    for (int l = sparseFirstLevel ? 3 : 2; l <= levelCount; ++l)
    {
        const int rows = blockRowsAtLevel (l), columns = blockColumnsAtLevel (l);
        const int childRows = blockRowsAtLevel (l - 1), childColumns = blockColumnsAtLevel (l - 1);
        auto& hist = histograms[(size_t) l];
        auto& counts = pixelCounts[(size_t) l];
        hist = SxScratchArray<int32_t> ((size_t) rows * (size_t) columns * hs, true);
        counts = SxScratchArray<int32_t> ((size_t) rows * (size_t) columns, true);
        const auto& childHist = histograms[(size_t) l - 1];
        const auto& childCounts = pixelCounts[(size_t) l - 1];

        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
            {
                // Children 2r, 2r + 1 (and 2r + 2 under the last row), likewise columns.
                const int rowEnd = r == rows - 1 ? std::min (2 * r + 3, childRows) : 2 * r + 2;
                const int columnEnd = c == columns - 1 ? std::min (2 * c + 3, childColumns) : 2 * c + 2;
                const auto block = (size_t) r * (size_t) columns + (size_t) c;
                for (int cr = 2 * r; cr < rowEnd; ++cr)
                    for (int cc = 2 * c; cc < columnEnd; ++cc)
                    {
                        const auto child = (size_t) cr * (size_t) childColumns + (size_t) cc;
                        counts[block] += childCounts[child];
                        for (size_t b = 0; b < hs; ++b)
                            hist[block * hs + b] += childHist[child * hs + b];
                    }
            }
    }

    // From now on the top level holds the superpixels' live histograms and counts, which the moves
    // change; the lower levels keep describing fixed blocks of pixels, whatever label those carry.
    histogramsReady = true;
    return true;
}

void SEEDSRevised::descendOneLevel()
{
    if (currentLevel <= 0)
    {
        // At pixel level there is no grid to expand, so further calls just count the level down,
        // stopping at INT_MIN before it would overflow.
        if (currentLevel > INT_MIN)
            --currentLevel;
        return;
    }
    if (labels.empty() || gridRows < 1 || gridColumns < 1)
        return;

    const int newLevel = currentLevel - 1;
    if (newLevel >= 1)
    {
        const int rows = gridRows, columns = gridColumns;
        const int newRows = blockRowsAtLevel (newLevel), newColumns = blockColumnsAtLevel (newLevel);

        // Every child lies at or after its parent in row order, so walking the parents
        // backwards expands the grid inside the one table.
        for (int r = rows - 1; r >= 0; --r)
            for (int c = columns - 1; c >= 0; --c)
            {
                const int32_t label = labelAt (r, c);
                const int rowEnd = r == rows - 1 ? newRows : 2 * r + 2;
                const int columnEnd = c == columns - 1 ? newColumns : 2 * c + 2;
                for (int rr = 2 * r; rr < rowEnd; ++rr)
                    for (int cc = 2 * c; cc < columnEnd; ++cc)
                        labelAt (rr, cc) = label;
            }

        gridRows = newRows;
        gridColumns = newColumns;
        currentBlockWidth = blockWidthAtLevel (newLevel);
        currentBlockHeight = blockHeightAtLevel (newLevel);
    }
    else
    {
        const int rows = gridRows, columns = gridColumns;
        // Copied out first, because the pixel loop overwrites the table from its start and would
        // destroy block labels it still has to read.
        std::vector<int32_t> blockLabels ((size_t) rows * (size_t) columns);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                blockLabels[(size_t) r * (size_t) columns + (size_t) c] = labelAt (r, c);

        for (int y = 0; y < height; ++y)
        {
            const int br = std::min (y / minimumBlockHeight, rows - 1);
            for (int x = 0; x < width; ++x)
                labelAt (y, x) = blockLabels[(size_t) br * (size_t) columns + (size_t) std::min (x / minimumBlockWidth, columns - 1)];
        }

        gridRows = height;
        gridColumns = width;
        currentBlockWidth = currentBlockHeight = 1;
    }
    currentLevel = newLevel;
}

//==============================================================================
void SEEDSRevised::runPasses (int passes)
{
    if (passesRun || ! isPrepared())
        return;
    passesRun = true;
    runBlockPasses (passes);
    runPixelPasses (passes);
}

void SEEDSRevised::runBlockPasses (int passes)
{
    while (currentLevel > 0)
    {
        // The finer grid has more cells than the last, and a flag's position stands for a
        // different block now, so the old flags cannot be kept.
        activateAll();
        for (int p = 0; p < passes; ++p)
        {
            // A pass that finds no active cell leaves every later one idle too.
            if (! anyActive())
                break;
            // Moves take effect at once, so a cell sees the labels left by the cells before it.
            // The result depends on this row order, and the sweep cannot simply be split over
            // threads.
            for (int r = 0; r < gridRows; ++r)
                for (int c = 0; c < gridColumns; ++c)
                    refineBlock (r, c);
        }
        // Also reached when passes is 0 or negative, so the loop ends at pixel level, where
        // prepareMeans and runPixelPasses expect the grid to be.
        descendOneLevel();
    }
}

void SEEDSRevised::runPixelPasses (int passes)
{
    activateAll();
    const int64_t total = 2 * (int64_t) std::max (passes, 0);
    for (int64_t p = 0; p < total; ++p)
    {
        if (! anyActive())
            break;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                refinePixel (y, x);
    }
}

bool SEEDSRevised::anyActive() const noexcept
{
    return std::any_of (active.data(), active.data() + active.size(), [] (uint8_t a)
                        { return a == 1; });
}

void SEEDSRevised::activateAll()
{
    for (int r = 0; r < gridRows; ++r)
        std::fill_n (active.data() + (size_t) r * (size_t) width, gridColumns, (uint8_t) 1);
}

void SEEDSRevised::refineBlock (int row, int column) { tryBestNeighbour (row, column, false); }
void SEEDSRevised::refinePixel (int row, int column) { tryBestNeighbour (row, column, true); }

// Tells whether handing cell r, c to the neighbour in the given direction could cut its superpixel
// k apart. It looks at the 3 x 3 surroundings: two side neighbours of label k that have no k cell
// joining them around the centre depend on the cell itself. A refusal may be cautious, as the
// parts could still meet further away.
bool SEEDSRevised::splitsIfTaking (int direction, int r, int c, int k) const noexcept
{
    // Clamped to the grid, so on the last row of a block grid the row below can read as that row
    // itself; at the image's own border the value becomes -1 further down, which no label equals.
    const int rowAbove = std::max (r - 1, 0), rowBelow = std::min (r + 1, gridRows - 1);
    const int colLeft = std::max (c - 1, 0), colRight = std::min (c + 1, gridColumns - 1);
    const int rows[3] = { rowAbove, r, rowBelow };
    const int cols[3] = { colLeft, c, colRight };

    // The image's border, not the grid's, marks a neighbour as outside.
    int a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            const bool outside = (i == 0 && r == 0) || (i == 2 && r == height - 1) || (j == 0 && c == 0) || (j == 2 && c == width - 1);
            a[i][j] = outside ? -1 : labelAt (rows[i], cols[j]);
        }

    const int a11 = a[0][0], a12 = a[0][1], a13 = a[0][2];
    const int a21 = a[1][0], a23 = a[1][2];
    const int a31 = a[2][0], a32 = a[2][1], a33 = a[2][2];
    switch (direction)
    {
        case below:
            // The neighbour below does not carry k, so just left, above and right matter. Left and
            // right need the cell when above is not k; left and above need it when the corner a11
            // between them is not k, and likewise a13 for above and right. The other cases are
            // this one turned round.
            return (a12 != k && a21 == k && a23 == k) || (a11 != k && a21 == k && a12 == k) || (a13 != k && a12 == k && a23 == k);
        case above:
            return (a32 != k && a21 == k && a23 == k) || (a31 != k && a21 == k && a32 == k) || (a33 != k && a32 == k && a23 == k);
        case right:
            return (a21 != k && a12 == k && a32 == k) || (a11 != k && a12 == k && a21 == k) || (a31 != k && a21 == k && a32 == k);
        default:
            return (a23 != k && a12 == k && a32 == k) || (a13 != k && a12 == k && a23 == k) || (a33 != k && a23 == k && a32 == k);
    }
}

void SEEDSRevised::tryBestNeighbour (int r, int c, bool pixels)
{
    uint8_t& flag = active[(size_t) r * (size_t) width + (size_t) c];
    if (flag != 1)
        return;
    // Cleared before the trial: a cell that stays put is skipped until a changed neighbour wakes
    // it or the level changes, while a cell that moves sets its flag again in the reassign step.
    flag = 0;

    const int candidateRows[4] = { std::min (r + 1, gridRows - 1), std::max (r - 1, 0), r, r };
    const int candidateCols[4] = { c, c, std::min (c + 1, gridColumns - 1), std::max (c - 1, 0) };
    const int k = labelAt (r, c);

    bool allSame = true;
    for (int d = 0; d < 4; ++d)
        allSame = allSame && labelAt (candidateRows[d], candidateCols[d]) == k;
    if (allSame)
        return;

    const int superpixelSize = pixelCounts[(size_t) levelCount][(size_t) k];
    if (pixels)
    {
        if (! (superpixelSize > minimumShare))
            return;
    }
    else
    {
        const int blockSize = pixelCounts[(size_t) currentLevel][(size_t) r * (size_t) gridColumns + (size_t) c];
        // Integer division: a superpixel of 150 pixels holds 2 whole blocks of 64. If the quotient
        // does not exceed minimumShare, the block stays, however well a neighbour fits.
        if (! (superpixelSize / blockSize > minimumShare))
            return;
    }

    const float own = pixels ? pixelOwnTerm (r, c, k) : blockOwnIntersection (r, c, k);
    float best = 0.0f;
    int bestDirection = -1;

    for (int d = 0; d < 4; ++d)
    {
        const int label = labelAt (candidateRows[d], candidateCols[d]);
        if (label == k || splitsIfTaking (d, r, c, k))
            continue;

        if (pixels)
        {
            const float value = pixelNeighbourTerm (r, c, label);
            const float gain = pixelReassignGain (r, c, candidateRows[d], candidateCols[d], own, value);
            if (gain > 0.0f && gain > best)
            {
                best = gain;
                bestDirection = d;
            }
        }
        else
        {
            const float value = blockNeighbourIntersection (r, c, label);
            // Scores are similarities here, so a neighbour must beat the cell's own by the margin.
            // With a strict comparison to best, a tie goes to the earlier direction.
            if (value > own + confidenceMargin && value > best)
            {
                best = value;
                bestDirection = d;
            }
        }
    }

    if (best > 0.0f && bestDirection >= 0)
    {
        const int sr = candidateRows[bestDirection], sc = candidateCols[bestDirection];
        if (pixels)
            reassignPixel (r, c, sr, sc, k, labelAt (sr, sc));
        else
            reassignBlock (r, c, sr, sc, k, labelAt (sr, sc));
    }
}

const SEEDSRevised::SparseBlock& SEEDSRevised::firstLevelBlock (int r, int c)
{
    const auto block = (size_t) r * (size_t) gridColumns + (size_t) c;
    // One block is cached, because a block is scored against its own superpixel, then up to four
    // neighbours, and then perhaps moved, all with the same bins. The returned reference points
    // into this object and is overwritten when another block is asked for.
    if (sparseBlock.index == block)
        return sparseBlock;

    // The block's rectangle; the last column and row reach the image's edges.
    const int y0 = r * minimumBlockHeight, y1 = r == gridRows - 1 ? height : y0 + minimumBlockHeight;
    const int x0 = c * minimumBlockWidth, x1 = c == gridColumns - 1 ? width : x0 + minimumBlockWidth;
    auto& bins = sparseBlock.scratch;
    bins.clear();
    for (int y = y0; y < y1; ++y)
        bins.insert (bins.end(), pixelBins.data() + (size_t) y * (size_t) width + (size_t) x0, pixelBins.data() + (size_t) y * (size_t) width + (size_t) x1);
    // Sorting brings equal bins together for counting, so 7, 7, 12, 7 becomes bins 7 and 12 with
    // counts 3 and 1, and it gives the ascending order that the dense form walks in.
    std::sort (bins.begin(), bins.end());

    sparseBlock.bins.clear();
    sparseBlock.counts.clear();
    for (size_t i = 0; i < bins.size(); ++i)
    {
        if (i == 0 || bins[i] != bins[i - 1])
        {
            sparseBlock.bins.push_back (bins[i]);
            sparseBlock.counts.push_back (0);
        }
        ++sparseBlock.counts.back();
    }
    sparseBlock.index = block;
    return sparseBlock;
}

// Sums, over the bins, the smaller of the block's share and the superpixel's share, so 1 means the
// same colour mix and 0 no common bin. A block with 3 and 1 pixels in two bins, against a
// superpixel of 20 with 10 and 0 there, scores min (0.75, 0.5) = 0.5. withoutBlock first takes the
// block out of its own superpixel, so that it is not compared with itself.
float SEEDSRevised::histogramIntersection (int r, int c, int superpixel, bool withoutBlock) noexcept
{
    const auto hs = (size_t) histogramSize;
    const auto block = (size_t) r * (size_t) gridColumns + (size_t) c;
    const int32_t* H = histograms[(size_t) levelCount].data() + (size_t) superpixel * hs;
    const auto n = (float) pixelCounts[(size_t) currentLevel][block];
    const auto N = (float) pixelCounts[(size_t) levelCount][(size_t) superpixel];

    // Only bins the block holds add anything, in ascending order either way, so both
    // forms sum the same floats in the same order.
    const auto term = [&] (size_t b, int32_t h)
    {
        return withoutBlock ? std::min ((float) h / n, (float) (H[b] - h) / (N - n)) : std::min ((float) h / n, (float) H[b] / N);
    };

    float sum = 0.0f;
    if (currentLevel == 1 && sparseFirstLevel)
    {
        const auto& sparse = firstLevelBlock (r, c);
        for (size_t i = 0; i < sparse.bins.size(); ++i)
        {
            const auto b = (size_t) sparse.bins[i];
            const int32_t h = sparse.counts[i];
            // With the block taken out, a bin must hold pixels beyond the block's own; that also
            // proves N > n, so the division in term has a non-zero divisor.
            if (withoutBlock ? H[b] > h : H[b] > 0)
                sum += term (b, h);
        }
        return sum;
    }

    const int32_t* h = histograms[(size_t) currentLevel].data() + block * hs;
    for (size_t b = 0; b < hs; ++b)
        if (h[b] > 0 && (withoutBlock ? H[b] > h[b] : H[b] > 0))
            sum += term (b, h[b]);
    return sum;
}

float SEEDSRevised::blockOwnIntersection (int r, int c, int superpixel) { return histogramIntersection (r, c, superpixel, true); }

float SEEDSRevised::blockNeighbourIntersection (int r, int c, int superpixel) { return histogramIntersection (r, c, superpixel, false); }

void SEEDSRevised::setNeighbourFlags (int r, int c)
{
    const int label = labelAt (r, c);
    const int rows[4] = { std::min (r + 1, gridRows - 1), std::max (r - 1, 0), r, r };
    const int cols[4] = { c, c, std::min (c + 1, gridColumns - 1), std::max (c - 1, 0) };
    for (int d = 0; d < 4; ++d)
    {
        uint8_t& flag = active[(size_t) rows[d] * (size_t) width + (size_t) cols[d]];
        // Cells of the new label are left asleep; those of another label now face a changed border
        // and get another trial. A clamped position is the cell itself and so has the same label.
        if (flag == 0 && labelAt (rows[d], cols[d]) != label)
            flag = 1;
    }
}

void SEEDSRevised::reassignBlock (int r, int c, int sourceRow, int sourceColumn, int own, int target)
{
    const auto hs = (size_t) histogramSize;
    const auto block = (size_t) r * (size_t) gridColumns + (size_t) c;
    labelAt (r, c) = labelAt (sourceRow, sourceColumn);

    const int n = pixelCounts[(size_t) currentLevel][block];
    auto& sizes = pixelCounts[(size_t) levelCount];
    // Counts and histograms move together, which keeps each superpixel's count equal to the sum of
    // its bins; histogramIntersection divides one by the other.
    sizes[(size_t) own] -= n;
    sizes[(size_t) target] += n;

    int32_t* ownHist = histograms[(size_t) levelCount].data() + (size_t) own * hs;
    int32_t* targetHist = histograms[(size_t) levelCount].data() + (size_t) target * hs;
    if (currentLevel == 1 && sparseFirstLevel)
    {
        const auto& sparse = firstLevelBlock (r, c);
        for (size_t i = 0; i < sparse.bins.size(); ++i)
        {
            ownHist[sparse.bins[i]] -= sparse.counts[i];
            targetHist[sparse.bins[i]] += sparse.counts[i];
        }
    }
    else
    {
        const int32_t* h = histograms[(size_t) currentLevel].data() + block * hs;
        for (size_t b = 0; b < hs; ++b)
        {
            ownHist[b] -= h[b];
            targetHist[b] += h[b];
        }
    }

    active[(size_t) r * (size_t) width + (size_t) c] = 1;
    setNeighbourFlags (r, c);
}

float SEEDSRevised::pixelOwnTerm (int r, int c, int superpixel)
{
    const auto hs = (size_t) histogramSize;
    const int32_t bin = pixelBins[(size_t) r * (size_t) width + (size_t) c];
    return (float) histograms[(size_t) levelCount][(size_t) superpixel * hs + (size_t) bin]
           / (float) pixelCounts[(size_t) levelCount][(size_t) superpixel];
}

// The qualified name calls this class's formula directly, even where a derived class overrides
// pixelOwnTerm.
float SEEDSRevised::pixelNeighbourTerm (int r, int c, int superpixel) { return SEEDSRevised::pixelOwnTerm (r, c, superpixel); }

void SEEDSRevised::countWindowLabels (int r, int c, int candidateRow, int candidateColumn, int& own, int& candidate) const noexcept
{
    const int n = neighbourhoodRadius;
    const int k = labelAt (r, c), other = labelAt (candidateRow, candidateColumn);
    // The window is the box around both cells, widened by n and cut at the grid: for a horizontal
    // pair and n = 1 it is 4 wide and 3 high. The upper ends are formed in 64 bits, since a large
    // radius could overflow int.
    const int y0 = std::max (0, std::min (r, candidateRow) - n), y1 = (int) std::min<int64_t> (gridRows, (int64_t) std::max (r, candidateRow) + n + 1);
    const int x0 = std::max (0, std::min (c, candidateColumn) - n), x1 = (int) std::min<int64_t> (gridColumns, (int64_t) std::max (c, candidateColumn) + n + 1);
    own = candidate = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const int label = labelAt (y, x);
            own += label == k;
            candidate += label == other;
        }
}

float SEEDSRevised::pixelReassignGain (int r, int c, int candidateRow, int candidateColumn, float own, float value)
{
    const int n = neighbourhoodRadius;
    if (n < 1)
        return value - own;

    int o = 0, t = 0;
    countWindowLabels (r, c, candidateRow, candidateColumn, o, t);
    // Each score is weighted by how many window pixels carry its label, which favours smooth
    // borders. Own 0.2 with 8 pixels against 0.3 with 4 gives 1.2 - 1.6 = -0.4, so the pixel stays
    // although the neighbour fits better.
    return value * (float) t - own * (float) o;
}

void SEEDSRevised::reassignPixel (int r, int c, int sourceRow, int sourceColumn, int own, int target)
{
    const auto hs = (size_t) histogramSize;
    labelAt (r, c) = labelAt (sourceRow, sourceColumn);

    auto& sizes = pixelCounts[(size_t) levelCount];
    --sizes[(size_t) own];
    ++sizes[(size_t) target];

    const auto bin = (size_t) pixelBins[(size_t) r * (size_t) width + (size_t) c];
    auto& hist = histograms[(size_t) levelCount];
    --hist[(size_t) own * hs + bin];
    ++hist[(size_t) target * hs + bin];

    active[(size_t) r * (size_t) width + (size_t) c] = 1;
    setNeighbourFlags (r, c);
}

//==============================================================================
SEEDSRevisedMeanPixels::SEEDSRevisedMeanPixels (const SxImageRgbaBytes& image, int blockWidth, int blockHeight, int bins, int levels, int radius, float margin, float weight)
    : SEEDSRevised (image, levels, blockWidth, blockHeight, bins, radius, margin)
    , spatialWeight (weight)
{
}

SEEDSRevisedMeanPixels::SEEDSRevisedMeanPixels (const SxImageRgbaBytes& image, int desiredSuperpixels, int bins, int radius, float margin, float weight)
    : SEEDSRevised (image, desiredSuperpixels, bins, radius, margin)
    , spatialWeight (weight)
{
}

SEEDSRevisedMeanPixels::~SEEDSRevisedMeanPixels() = default;

void SEEDSRevisedMeanPixels::setSpatialWeight (float weight)
{
    if (! meansReady && ! isPrepared())
        spatialWeight = weight;
}

void SEEDSRevisedMeanPixels::runPasses (int passes)
{
    if (passesRun || ! isPrepared())
        return;
    passesRun = true;
    // The means are built from the labels the blocks end up with, and prepareMeans refuses to run
    // above pixel level, so the block passes must come first.
    runBlockPasses (passes);
    if (prepareMeans())
        runPixelPasses (passes);
}

bool SEEDSRevisedMeanPixels::prepareMeans()
{
    if (meansReady)
        return true;
    const int count = getSuperpixelCount();
    if (! isPrepared() || count < 1 || currentLevel > 0)
        return false;

    featureLength = channelCount + 2;
    featureSums.assign ((size_t) count * (size_t) featureLength, 0.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (labelAt (y, x) >= 0)
                addFeatures (y, x, labelAt (y, x), 1.0);

    featureMeans.assign (featureSums.size(), 0.0);
    for (int k = 0; k < count; ++k)
        updateMeans (k);

    // 65025 is 255 squared, so three channels at full difference give a colour distance of 1. The
    // squared diagonal does the same for position, 640000 for 640 x 480, and the two can be
    // blended on one scale.
    colourNormaliser = (float) channelCount * 65025.0f;
    spatialNormaliser = (float) ((int64_t) width * width + (int64_t) height * height);
    meansReady = true;
    return true;
}

void SEEDSRevisedMeanPixels::addFeatures (int r, int c, int superpixel, double sign) noexcept
{
    const uint32_t p = workingImage->getLinePointer (r)[c];
    // Bytes and coordinates are whole numbers, so the sums in double stay exact and a pixel
    // removed with sign -1 cancels what its addition put in, without drift over many moves.
    double* sums = featureSums.data() + (size_t) superpixel * (size_t) featureLength;
    sums[0] += sign * channel3 (p);
    sums[1] += sign * channel2 (p);
    sums[2] += sign * channel1 (p);
    sums[3] += sign * c;
    sums[4] += sign * r;
}

void SEEDSRevisedMeanPixels::updateMeans (int superpixel) noexcept
{
    const double n = pixelCounts[(size_t) levelCount][(size_t) superpixel];
    const size_t at = (size_t) superpixel * (size_t) featureLength;
    for (size_t j = 0; j < (size_t) featureLength; ++j)
        featureMeans[at + j] = featureSums[at + j] / n;
}

float SEEDSRevisedMeanPixels::meanDistance (int r, int c, int superpixel) const noexcept
{
    const double* m = featureMeans.data() + (size_t) superpixel * (size_t) featureLength;
    const uint32_t p = workingImage->getLinePointer (r)[c];
    const double f[5] = { (double) channel3 (p), (double) channel2 (p), (double) channel1 (p), (double) c, (double) r };
    const auto sq = [] (double v)
    { return v * v; };

    const double colour = (sq (m[0] - f[0]) + sq (m[1] - f[1]) + sq (m[2] - f[2])) / colourNormaliser;
    if (spatialWeight <= 0.0f)
        return (float) colour;
    // With weight 0.25, a position distance of 0.1 and a colour distance of 0.02 give 0.025 +
    // 0.015 = 0.04. A weight of 0 or less has already returned colour alone.
    const double position = (sq (m[3] - f[3]) + sq (m[4] - f[4])) / spatialNormaliser;
    return (float) (spatialWeight * position + (1.0 - spatialWeight) * colour);
}

// These are distances, so smaller is better, the reverse of the histogram scores in the base
// class; pixelReassignGain below subtracts the other way round to match.
float SEEDSRevisedMeanPixels::pixelOwnTerm (int r, int c, int superpixel) { return meanDistance (r, c, superpixel); }
float SEEDSRevisedMeanPixels::pixelNeighbourTerm (int r, int c, int superpixel) { return meanDistance (r, c, superpixel); }

float SEEDSRevisedMeanPixels::pixelReassignGain (int r, int c, int candidateRow, int candidateColumn, float own, float value)
{
    const int n = neighbourhoodRadius;
    if (n < 1)
        return own - value;

    int o = 0, t = 0;
    countWindowLabels (r, c, candidateRow, candidateColumn, o, t);
    // Dividing by the label count makes a label common in the window cheaper. Own 0.04 with 8
    // pixels against 0.03 with 3 gives 0.005 - 0.01 = -0.005, so the pixel stays though the other
    // mean is nearer.
    return own / (float) std::max (o, 1) - value / (float) std::max (t, 1);
}

void SEEDSRevisedMeanPixels::reassignPixel (int r, int c, int sourceRow, int sourceColumn, int own, int target)
{
    // The base call has to come before updateMeans, which divides by the pixel counts it adjusts.
    // Just the two superpixels involved are recomputed, so later pixels in the same pass compare
    // against the new means.
    SEEDSRevised::reassignPixel (r, c, sourceRow, sourceColumn, own, target);
    addFeatures (r, c, own, -1.0);
    addFeatures (r, c, target, 1.0);
    updateMeans (own);
    updateMeans (target);
}
