#pragma once

#include "filters/brush/SxBrush.h"

//==============================================================================
/**
    A brush with a harder edge for pencil strokes: the tip of SxBrush, except that
    without a pattern its fall-off between the inner radius r and the radius R is
    g^4 x opacity, g = (R - d) / (R - r), in place of the smoothstep. With a pattern
    it is the pattern times the smoothstep, as for SxBrush.

    Threads: as SxBrush, one thread at a time.
*/
class SxPencilBrush : public SxBrush
{
public:
    using SxBrush::SxBrush;

    void buildTip() override;
};
