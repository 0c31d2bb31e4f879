// The file-dialog filter lists computed from a caller's wildcard text and starting file:
// every input must give at least one entry and a preselected index inside the list.

#include "guilib/FileChooserFilters.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    const auto length = (int) std::min<size_t> (size, 4096);

    if (! juce::CharPointer_UTF8::isValidString (chars, length))
        return 0;

    // the text up to the first line break is the wildcard, the rest a file name
    const auto input = juce::String::fromUTF8 (chars, length);
    const auto wildcard = input.upToFirstOccurrenceOf ("\n", false, false);
    const auto name = input.fromFirstOccurrenceOf ("\n", false, false).removeCharacters ("/");
    const auto start = juce::File ("/tmp").getChildFile (name.isEmpty() ? juce::String ("x") : name);

    for (const auto isSave : { false, true })
    {
        const auto list = makeFileChooserFilterList (isSave, wildcard, start);

        if (list.entries.empty() || list.selectedIndex < 0 || list.selectedIndex >= (int) list.entries.size())
            __builtin_trap();

        for (const auto& entry : list.entries)
            if (entry.label.isEmpty() || entry.patterns.isEmpty())
                __builtin_trap();
    }

    return 0;
}
