#pragma once

//==============================================================================
/**
    Edge profile of a bevel height map: renderBevelHeight and its relatives
    (filters/grey/SxBevelMaps.h) pass every normalised height t (0..1) through
    profile (t, column, row, 1), clamp the result to 0..1 and store it times 255.

    The base class is the plain cone (it returns t); the shaped profiles of the
    artistic effects (artistic/SxBevelProfiles.h) derive from it.
    Profiles keep no state that profile changes: one object may serve several threads.
*/
class SxBevelCallback
{
public:
    virtual ~SxBevelCallback() = default;

    /** The shaped height for normalised height t at pixel (x, y); scale divides the
        pixel coordinates of profiles that sample a pattern (the bevel maps pass 1).
    */
    virtual float profile (float t, float x, float y, float scale) const { return (void) x, (void) y, (void) scale, t; }

    /** profile under the name the bevel maps use. */
    float applyProfile (float t, float x, float y, float scale) const { return profile (t, x, y, scale); }
};
