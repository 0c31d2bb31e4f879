#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class SxImageRgbaBytes;
class SxImageAlphaByte;
class SxColorImageCache;
class SxGrayImageCache;

/** One picture of the compiled-in user-interface catalogue: its name and encoded bytes. */
struct SxUiCatalogueEntry
{
    const char* name;
    const unsigned char* data;
    int size;
};

/** The catalogue's entries in table order (generated at build time). */
extern const SxUiCatalogueEntry sxUiCatalogueEntries[];
extern const int sxUiCatalogueEntryCount;

//==============================================================================
/** Finds an entry by name, ignoring case (a linear search in table order). On a hit
    stores its bytes and byte count and returns true; otherwise stores null and 0 and
    returns false. Any thread.
*/
bool findEmbeddedResource (const juce::String& name, const void*& data, int& size);

/** The name an embedded-resource request is searched for: the text before the first
    ".", blanks and dots made "_", and only A-Z, a-z, "_" and 0-9 kept (so "tool info.png"
    becomes "tool_info"; names with "-" never match this way). Any thread.
*/
juce::String normaliseEmbeddedResourceName (const juce::String& name);

/** A copy of the bytes of the entry found for the normalised name, or null when none is
    found or it is empty. Any thread.
*/
std::unique_ptr<juce::MemoryBlock> copyEmbeddedResource (const juce::String& name);

/** The entry of that exact name (ignoring case) decoded to a colour image; null when the
    name is missing, the entry is empty or it does not decode. Any thread.
*/
std::unique_ptr<SxImageRgbaBytes> loadEmbeddedImage (const juce::String& name);

/** loadEmbeddedImage, made single-channel: every byte is (R + G + B) / 3 of the colour
    pixel (alpha ignored). Null in the same cases. Any thread.
*/
std::unique_ptr<SxImageAlphaByte> loadEmbeddedGrayImage (const juce::String& name);

/** The catalogue's colour and single-channel caches (process-wide, created on first use,
    auto-expiry off).
*/
SxColorImageCache& getEmbeddedColorImageCache();
SxGrayImageCache& getEmbeddedGrayImageCache();

/** The decoded entry from the catalogue's cache, decoding and adding it on a miss. The
    image belongs to the cache; null when the entry is missing or does not decode.
    Message thread (the caches' lists are locked, but a cleared cache deletes its images).
*/
SxImageRgbaBytes* getCachedColorImage (const juce::String& name);
SxImageAlphaByte* getCachedGrayImage (const juce::String& name);

/** Makes the catalogue reachable by name at start-up: every entry (and "icon_png")
    goes into the named-binary-resource table, and every entry into the image registry
    under uiImageFolderPrefix + name, so loadImageResource and the widget kit find it.
    Call once, on the message thread, before any window opens; a second call does
    nothing.
*/
void installUiCatalogue();
