#pragma once

#include <cstdint>
#include <vector>

/** Reads what the X server shows in a rectangle of the screen (root-window coordinates),
    as 0xRRGGBB values row by row, through a display connection of its own. Returns false
    (and leaves the vector empty) when no display or no X library can be reached.
*/
bool readScreenPixels (int x, int y, int width, int height, std::vector<std::uint32_t>& rgb);
