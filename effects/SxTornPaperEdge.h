#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>

struct SxHeightMap;
class SxShading;

//==============================================================================
/**
    Cuts a photo out along a mask and sets it on a torn strip of paper: a paper area P
    around the mask's edge is filled with the paper colour, the photo shows inside a
    ragged inner edge Q, and in the torn, lit style the paper's relief is lit through the
    shading with the archive's newsprint texture. The ragged edges are the bevel profiles
    SxBevelRipOutside (seed + 2) and SxBevelRipInside (seed) through renderBevelHeight.

    Steps (single precision, radii truncated):
    1. The mask is multiplied by the photo's alpha A: m = (A m + 128 + ((A m + 128) >> 8)) >> 8.
    2. By style, with the edge width w and roughness r (0..1) and the scale s:
       0 torn and lit: F = (0.9 w + 0.1) 30; T = renderBevelHeight (mask, s F / 2, kept
         polarity, SxBevelStraight); P = renderBevelHeight (T, s F, SxBevelRipOutside),
         blurred (fractionalBoxBlurAlpha) by 1.25 s; Q = renderBevelHeight (T, 1.5 F s,
         SxBevelRipInside), blurred by s; both with k = ((3r + 1.5) s F / 20) / 20 x 25;
       1 plain border: F = (0.8 w + 0.2) 10 + 4; P = the mask; Q = renderBevelHeight (mask,
         s F, SxBevelStraight);
       2 torn, unlit: F = (0.8 w + 0.2) 6 + 2; P = renderBevelHeight (mask, s F,
         SxBevelRipOutside with k = ((4r + 4) s F / 20) / 20 x 25), Q likewise with
         SxBevelRipInside and k = ((6r + 4) s F / 20) / 20 x 25, both blurred by 0.75 s;
       3 no border: P = Q = the mask; any other style: P and Q empty.
    3. Style 3: every pixel becomes the photo's with alpha trunc (Q / 255 x A). Other
       styles: where P > 0 the opaque paper colour goes over the pixel with coverage P,
       then where Q > 0 the photo pixel goes over with coverage trunc (Q / 255 x A).
    4. The paper mask, when given with the mask's size, becomes max (P - Q, 0).
    5. Style 0: the height field (the one given, or one made for the call) is cleared and
       takes H / 255 over the sizes both share, H = renderBevelHeight (P, F) box-blurred
       by 3 s, every positive value times the relief height. With a shading, the image
       is lit in place through the paper mask: a default material with environment mix
       0, texture strength t x 0.1, texture scale 0.35, the tiled newsprint texture (none
       when the archive lacks it), the height field (setHeightMap with the mode) and
       resolution scale s; prepareLights (normalised), with the relief factor 0.2 / s /
       the shading's relief scale.
    6. The mask becomes P + (255 - P) Q / 255.

    An image, photo and mask of unequal sizes change nothing. A scale that is not finite
    or not positive counts as 1; edge width and roughness are limited to 0..1 (not a
    number counts as 0); a relief height or texture strength that is not finite counts
    as 0. Pixel steps run in row bands on the shared pool. Any thread; the shading is
    prepared for the image, so it must not be in use elsewhere during the call.
*/
void renderTornPaperEdge (SxImageRgbaBytes& image, const SxImageRgbaBytes& photo, SxImageAlphaByte& mask,
                          SxHeightMap* heightField, SxImageAlphaByte* paperMask, float edgeWidth, float roughness,
                          uint32_t paperColour, int seed, int style, float reliefHeight, float scale,
                          uint8_t heightMapMode, SxShading* shading, float textureStrength);
