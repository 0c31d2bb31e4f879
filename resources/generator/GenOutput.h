#pragma once

// Output helpers shared by the build-time generators: files written only when their bytes
// change, and the blob digest and path quoting of the C++ indexes that pull a blob in
// through the assembler.

#include <juce_core/juce_core.h>

/** Writes the file only when its bytes change, so an unchanged output does not make the
    build recompile and relink. False when it cannot be written.
*/
bool genWriteIfChanged (const juce::File& file, const void* data, size_t size);

/** 64-bit FNV-1a of a blob as hexadecimal text. An index writes it into its source so
    that any change of the blob changes the index and the build recompiles it (the blob
    itself is pulled in by the assembler, which the build does not track).
*/
juce::String genBlobDigest (const void* data, size_t size);

/** A path as it must appear inside a quoted assembler string inside a C++ string. */
juce::String genQuotedForAssemblerInCpp (const juce::String& path);

/** The C++ lines that place the blob file in read-only data under the hidden symbol
    name (16-byte aligned) and declare it as an array of unsigned char.
*/
juce::String genIncbinSource (const juce::String& symbol, const juce::File& blob);

/** Reads a generator's command line "<output folder> [--contact-sheet <sheet.png>]",
    both relative to the working folder. False when the folder is missing or anything else
    is given.
*/
bool genReadOutputArguments (int argc, char** argv, juce::File& outputFolder, juce::File& contactSheet);

/** Held for the whole of a generator's main: on the way out it deletes JUCE's shared
    caches (typefaces, glyphs), which a tool without the GUI initialiser would otherwise
    leave to the leak detector.
*/
struct GenJuceShutdown
{
    GenJuceShutdown() = default;
    ~GenJuceShutdown();
    GenJuceShutdown (const GenJuceShutdown&) = delete;
    GenJuceShutdown& operator= (const GenJuceShutdown&) = delete;
};
