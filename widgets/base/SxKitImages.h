#pragma once

#include "core/resources/SxUiImageNames.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

class SxImageRgbaBytes;

/** A picture of the compiled-in user-interface catalogue, decoded once through the GUI
    library's image cache (juce::ImageCache::getFromMemory) from its entry in the image
    registry (uiImageFolderPrefix + name). A null image when the catalogue is not
    installed or the name is unknown. Message thread.
*/
juce::Image getKitImage (const juce::String& name);

/** The encoded bytes registered for a user-interface picture (uiImageFolderPrefix + name);
    false (null, 0) when the catalogue is not installed or the name is unknown. Any thread
    after start-up.
*/
bool findKitImageData (const juce::String& name, const void*& data, int& size);

/** The same for a catalogue constant. */
juce::Image getKitImage (const SxUiImageName& name);

/** The kit's file-name form of a user-interface picture: the catalogue's folder prefix
    followed by the name, as loadImageResource looks it up.
*/
juce::String getKitImagePath (const juce::String& name);

/** loadImageResource of getKitImagePath (name): the registry, the compiled-in resources,
    then a file. Null when none gives an image. Any thread.
*/
std::unique_ptr<SxImageRgbaBytes> loadKitImageResource (const juce::String& name);

/** loadKitImageResource converted to a JUCE image; a null image when nothing is found. */
juce::Image loadKitJuceImage (const juce::String& name);
