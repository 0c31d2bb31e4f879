// The single-instance hand-over a later start sends over the socket: any bytes from a
// peer are decoded without reading past the message, and what decodes is read as a
// second start's request. A message of well-formed UTF-8 that decodes encodes back to the
// same bytes, so nothing is lost or invented on the way.

#include "app/SxCommandLine.h"
#include "platform/SxSingleInstance.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock message (data, size);
    juce::StringArray arguments;

    if (! SxSingleInstance::decodeArguments (message, arguments))
    {
        if (! arguments.isEmpty())
            __builtin_trap(); // a refused message hands nothing on

        return 0;
    }

    if (size > (size_t) SxSingleInstance::maxMessageBytes)
        __builtin_trap();

    if (juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int) size))
    {
        const auto again = SxSingleInstance::encodeArguments (arguments);

        if (again.getSize() != size || std::memcmp (again.getData(), data, size) != 0)
            __builtin_trap();
    }

    // Only an absolute first argument may name something to open.
    const auto request = parseSecondStartArguments (arguments, "ohp");

    if (request.kind != SxSecondStartRequest::Kind::nothing && ! request.file.getFullPathName().startsWithChar ('/'))
        __builtin_trap();

    return 0;
}
