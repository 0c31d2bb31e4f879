#pragma once

#include <juce_graphics/juce_graphics.h>

/** The application icon: the compiled-in "icon_png" resource decoded, or a null image when
    the resource table holds none or it does not decode. Message thread (decodes each call).
*/
juce::Image getApplicationIcon();
