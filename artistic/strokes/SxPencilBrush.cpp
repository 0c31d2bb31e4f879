/*
 * Gives pencil tips their faster fall-off by squaring g twice: 0.5 becomes 0.0625.
 */
#include "artistic/strokes/SxPencilBrush.h"

void SxPencilBrush::buildTip()
{
    buildTipWithFalloff ([] (float g) noexcept
                         {
                             const float g2 = g * g;
                             return g2 * g2;
                         });
}
