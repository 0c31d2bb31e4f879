#pragma once

// The benchmarks that read textures use the archive the build generated.

#include "core/resources/SxResourceArchive.h"

/** Points the resource reader at the build's archive, once per process. */
inline void useBuiltArchive()
{
#ifdef VANTROKE_RESOURCE_ARCHIVE
    static const bool done = []
    {
        setResourceArchiveFile (juce::File (VANTROKE_RESOURCE_ARCHIVE));
        return true;
    }();
    (void) done;
#endif
}
