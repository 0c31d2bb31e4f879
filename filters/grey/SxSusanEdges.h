#pragma once

#include <cstdint>
#include <memory>

//==============================================================================
/*
    SUSAN edges (Smallest Univalue Segment Assimilating Nucleus) on grey planes, and
    look-up-table thinning. SxImageAlphaByte::susanEdges and
    SxImageAlphaByte::thinBinary are declared with the image and defined in
    filters/grey/SxSusanEdges.cpp; these are their stages.

    Planes are row-major with stride = width. The USAN plane R holds one int32 per
    pixel (zeroed by the caller); the marker plane M one byte per pixel, 100 for "no
    edge" (1 gradient edge, 2 symmetry edge, 3 moved into line, 4..7 line extensions;
    any value below 8 is an edge point). Pure functions of their arguments: any thread.
*/

/** The brightness similarity table: entries for differences -256..256 reached through
    centre (the entry for 0). Entry d = trunc (100 exp (-(d/t)^6)) for form 6, else
    trunc (100 exp (-(d/t)^2)); entry 0 is 100.
*/
struct SusanBrightnessLut
{
    std::unique_ptr<uint8_t[]> block; // 516 bytes; centre is 258 bytes in
    const uint8_t* centre = nullptr;
};

/** Builds the table for threshold t and form (6 or anything else for the Gaussian form). */
SusanBrightnessLut susanBrightnessLut (int threshold, int form);

/** The 3 x 3 USAN and edge markers (geometric threshold 730; the fifth argument is
    ignored). Planes smaller than 5 x 5 get no edge points.
*/
void susanEdgesSmall (const uint8_t* image, int32_t* R, uint8_t* M, const uint8_t* lutCentre, int ignored, int width, int height);

/** The same with the 37-pixel circular mask and geometric threshold g. */
void susanEdgesFull (const uint8_t* image, int32_t* R, uint8_t* M, const uint8_t* lutCentre, int g, int width, int height);

/** Thins the marker plane to one-pixel lines: removes isolated points, extends line
    ends, straightens steps and corners. Centres at least 4 pixels from the border are
    visited. Steps back in the scan are bounded (a budget in proportion to the pixels),
    so no plane can make it cycle.
*/
void susanThin (const int32_t* R, uint8_t* M, int width, int height);

/** Mode 0 first whitens the 3 x 3 surroundings of every edge point (as the original
    drawing did: the row below shifted one pixel left); in every mode each edge
    point's pixel becomes 0. Pixels outside the plane are skipped.
*/
void susanEdgeDraw (uint8_t* image, const uint8_t* M, int width, int height, int mode);

/** The 512-entry deletion table of thinBinary (1 = the 9-bit neighbourhood code may be
    deleted).
*/
const uint8_t* thinningDeletionTable() noexcept;
