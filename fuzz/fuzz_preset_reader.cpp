// The application's preset-file reader: any bytes a preset file may hold ("VER3", "VER2",
// XML, text lines or garbage) read into settings, and the "VER3" layout check that
// guards the thumbnail.

#include "app/presets/PresetFile.h"
#include "panels/presets/PresetFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto contents = readPresetData (data, size, true);

    // Settings and lines exclude each other, and nothing is read from nothing.
    if (contents.hasSettings() && contents.lines.size() > 0)
        __builtin_trap();

    if (contents.form == PresetFileForm::unreadable && (contents.hasSettings() || contents.lines.size() > 0))
        __builtin_trap();

    // A consistent layout always ends its settings before the thumbnail, inside the data.
    if (hasConsistentVer3Layout (data, size))
    {
        const auto end = findByteFormEnd (data + 12, size - 12);

        if (! end.has_value() || 12 + *end > size)
            __builtin_trap();
    }

    return 0;
}
