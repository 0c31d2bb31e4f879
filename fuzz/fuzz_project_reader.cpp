// The project-file reader: any bytes a project file may hold ("VER3", "VER2", the oldest
// form or garbage) are read whole or refused, never half.

#include "app/projects/ProjectFile.h"
#include "core/image/SxImageRgbaBytes.h"
#include "panels/presets/PresetFiles.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    ProjectFileContents contents;

    if (readProjectData (data, size, contents).failed())
        return 0;

    // A read project always brings its photo and a usable resolution.
    if (contents.photo == nullptr || contents.photo->isEmpty())
        __builtin_trap();

    if (! (std::isfinite (contents.dpiX) && contents.dpiX > 0.0f && std::isfinite (contents.dpiY) && contents.dpiY > 0.0f))
        __builtin_trap();

    // A "VER3" file is only read when its header matches its contents.
    if (size >= 4 && std::memcmp (data, "VER3", 4) == 0 && ! hasConsistentVer3Layout (data, size))
        __builtin_trap();

    return 0;
}
