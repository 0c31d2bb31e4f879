// The natural order of file names (digit runs by value, letters without case): for any two
// or three names it must be a strict weak order that agrees with file equality, or sorting
// file lists and ordered sets of files would go wrong.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace
{
juce::File fileNamed (const juce::String& folder, const juce::String& name)
{
    return juce::File ("/" + folder).getChildFile (name.isEmpty() ? juce::String ("_") : name);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    const auto length = (int) std::min<size_t> (size, 2048);

    if (! juce::CharPointer_UTF8::isValidString (chars, length))
        return 0;

    // three names separated by line breaks, each in a folder of its own or a shared one
    const auto parts = juce::StringArray::fromLines (juce::String::fromUTF8 (chars, length).removeCharacters ("/"));
    const juce::File files[] = { fileNamed ("a", parts[0]), fileNamed ("b", parts[1]), fileNamed ("a", parts[2]) };

    for (auto& x : files)
    {
        if (x < x)
            __builtin_trap();

        for (auto& y : files)
        {
            if ((x < y && y < x) || (x == y) != (! (x < y) && ! (y < x)) || (x > y) != (y < x))
                __builtin_trap();

            for (auto& z : files)
                if (x < y && y < z && ! (x < z))
                    __builtin_trap();
        }
    }

    return 0;
}
