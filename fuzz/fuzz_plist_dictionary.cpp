// Property-list dictionaries from any text: loading must never crash, never expand a
// document type's entities, and every getter must answer for every key and index.

#include "core/properties/PlistDictionary.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    const auto length = std::min<size_t> (size, 65536);

    if (! juce::CharPointer_UTF8::isValidString (chars, (int) length))
        return 0;

    PlistDictionary dictionary;

    if (! dictionary.loadFromText (juce::String::fromUTF8 (chars, (int) length)))
        return 0;

    for (int i = -1; i <= dictionary.getNumPairs(); ++i)
    {
        const auto key = dictionary.getStringAt (i);
        dictionary.getIntegerAt (i);
        dictionary.getFloatAt (i);
        dictionary.getBoolAt (i);
        dictionary.getString (key);
        dictionary.getInteger (key);
        dictionary.getFloat (key);
        dictionary.getBool (key);
    }

    return 0;
}
