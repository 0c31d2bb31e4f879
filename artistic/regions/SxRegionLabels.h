#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageAlphaByte.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    Connected regions of grey masks: scanline flood fills that label one region and
    report its box, a labelling pass over every region above a threshold, a clean-up
    that binarises a mask and accepts it only with a limited number of regions, and an
    edge-table polygon fill into a mask (the painterly strokes fill their polygons
    with it).

    Regions are 4-connected. Boxes are SxBounds with inclusive edges: (min x, min y,
    max x, max y). A fill never stops before its region is complete (it pops at most
    2 w h + 1 points, more than any region needs), and a seed outside the image does
    nothing and reports the empty box (SxBounds::empty()). Maps and outputs of another
    size than the image are used over the overlap only.

    Plain functions without shared state: any thread, one writer per image and map.
*/

/** The labels of a w x h image: 16-bit, 0 = unlabelled, regions numbered from 1. */
struct RegionLabelMap
{
    RegionLabelMap (int w, int h);

    int width = 0;
    int height = 0;
    std::vector<uint16_t> labels;

    uint16_t* getLinePointer (int row) noexcept { return labels.data() + (size_t) row * (size_t) width; }
    const uint16_t* getLinePointer (int row) const noexcept { return labels.data() + (size_t) row * (size_t) width; }

    /** Every label becomes 0. */
    void clear() noexcept;
};

/** Labels the region of bytes >= threshold that holds (x, y) and has no label yet,
    writing label into the map; box receives the region's box. */
void floodLabel (const SxImageAlphaByte& image, RegionLabelMap& map, uint8_t threshold, SxBounds& box, int x, int y, int16_t label);

/** Fills the region of source bytes >= threshold holding (x, y), over output bytes
    still 0, with a ramp: w = trunc ((v - threshold) / (255 - threshold) x 255) is
    stored as w + 1, or 255 when w is 255 (threshold 255 stores 255), so every filled
    byte is at least 1. box receives the region's box. */
void floodLabelRamp (const SxImageAlphaByte& source, SxImageAlphaByte& output, uint8_t threshold, SxBounds& box, int x, int y);

/**
    Finds the regions of bytes >= threshold inside the area (whole-number inclusive
    edges, clipped to the image; null: the whole image). A given map is cleared first.

    separate: scanning rows top to bottom and columns left to right, every unlabelled
    pixel >= threshold starts a region (floodLabel with labels 1, 2, ..., through the
    whole image; a temporary map when none is given), whose box is appended to regions
    and whose pixel to seeds (pressure 1); at most 1000 regions are collected.
    Not separate: one box over all pixels >= threshold in the area is appended (nothing
    when none qualifies) and, with a map, each such pixel gets label 1; no seed.
*/
void labelRegions (const SxImageAlphaByte& image, RegionLabelMap* map, std::vector<SxBounds>& regions,
                   std::vector<SxStrokePoint>& seeds, uint8_t threshold, bool separate, const SxBounds* area = nullptr);

/**
    Binarises the mask at 128 on a copy (inverted when its bytes above 200 span the
    whole image), labels the regions >= 200 and, with more than maxRegions, median
    filters the copy (radius max (w, h) / 1024 x 5) and labels again. With more than
    maxRegions or no region the mask is left and false returned; otherwise the 0/255
    copy is written into the mask and true returned.
*/
bool binariseMaskRegions (SxImageAlphaByte& mask, int maxRegions);

/**
    Scan-converts the polygon (closed when its ends differ) into the mask with an edge
    table: edges between different whole-number rows step x in integers with an error
    term (rounding to the nearest column), and on each row the bytes strictly between
    each pair of active edges (left + 1 .. right - 1) become trunc (value x 255) for
    value <= 1, else trunc (value), limited to 0..255. Only rows and columns inside the
    mask are touched and no memory is taken for rows outside it. Points or a value that
    are not finite fill nothing.
*/
void fillPolygonAlpha (SxImageAlphaByte& mask, const std::vector<SxStrokePoint>& points, float value);
