#include "GenOutput.h"

#include <juce_events/juce_events.h>

bool genWriteIfChanged (const juce::File& file, const void* data, size_t size)
{
    if (file.existsAsFile() && file.getSize() == (juce::int64) size)
    {
        juce::MemoryBlock old;

        if (file.loadFileAsData (old) && old.getSize() == size && (size == 0 || std::memcmp (old.getData(), data, size) == 0))
            return true;
    }

    return file.replaceWithData (data, size);
}

juce::String genBlobDigest (const void* data, size_t size)
{
    uint64_t h = 0xcbf29ce484222325ull;

    for (size_t i = 0; i < size; ++i)
        h = (h ^ static_cast<const uint8_t*> (data)[i]) * 0x100000001b3ull;

    return juce::String::toHexString ((juce::int64) h);
}

juce::String genQuotedForAssemblerInCpp (const juce::String& path)
{
    const auto forAssembler = path.replace ("\\", "\\\\").replace ("\"", "\\\"");
    return forAssembler.replace ("\\", "\\\\").replace ("\"", "\\\"");
}

juce::String genIncbinSource (const juce::String& symbol, const juce::File& blob)
{
    juce::String src;
    src << "asm (\".section .rodata\\n\"\n"
        << "     \".balign 16\\n\"\n"
        << "     \".globl " << symbol << "\\n\"\n"
        << "     \".hidden " << symbol << "\\n\"\n"
        << "     \"" << symbol << ":\\n\"\n"
        << "     \".incbin \\\"" << genQuotedForAssemblerInCpp (blob.getFullPathName()) << "\\\"\\n\"\n"
        << "     \".previous\\n\");\n\n"
        << "extern \"C\" const unsigned char " << symbol << "[];\n\n";
    return src;
}

bool genReadOutputArguments (int argc, char** argv, juce::File& outputFolder, juce::File& contactSheet)
{
    outputFolder = contactSheet = juce::File();

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--contact-sheet" && i + 1 < argc)
            contactSheet = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (outputFolder == juce::File())
            outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
            return false;
    }

    return outputFolder != juce::File();
}

GenJuceShutdown::~GenJuceShutdown()
{
    juce::DeletedAtShutdown::deleteAll();
}
