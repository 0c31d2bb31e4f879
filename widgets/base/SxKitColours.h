#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

//==============================================================================
// The kit's fixed colours.

/** Caption text inside kit controls (opaque 250, 250, 250), font height 12. */
inline const juce::Colour kitCaptionColour (250, 250, 250);
inline constexpr float kitCaptionFontHeight = 12.0f;

/** The kit's cyan accent and its disabled form. */
inline const juce::Colour kitCyan (79, 195, 212);
inline const juce::Colour kitCyanDisabled (28, 112, 131);

/** The frame colour of selected image-list items (0xFF4EBFD0). */
inline const juce::Colour kitTurquoise (78, 191, 208);

/** The slider track right of the thumb, enabled and disabled. */
inline const juce::Colour kitTrackRest (168, 173, 176);
inline const juce::Colour kitTrackRestDisabled (115, 120, 122);

/** Combo-box, bubble and pop-up menu greys. */
inline const juce::Colour kitComboBackground (65, 65, 65);
inline const juce::Colour kitMenuHighlight (119, 119, 119);
inline const juce::Colour kitComboArrow (180, 180, 180);

/** The kit's packed colours hold the bytes alpha, red, green, blue in memory order:
    alpha in the lowest byte, blue in the highest (0x343434FF is opaque grey 52, 0xFF59 is
    red at alpha 89). Converts one to a juce::Colour.
*/
inline juce::Colour colourFromPackedKit (uint32_t packed) noexcept
{
    return juce::Colour::fromFloatRGBA ((float) ((packed >> 8) & 0xff) / 255.0f,
                                        (float) ((packed >> 16) & 0xff) / 255.0f,
                                        (float) ((packed >> 24) & 0xff) / 255.0f,
                                        (float) (packed & 0xff) / 255.0f);
}

/** The packed kit form of a juce::Colour. */
inline uint32_t packedKitFromColour (juce::Colour c) noexcept
{
    return (uint32_t) c.getAlpha() | ((uint32_t) c.getRed() << 8) | ((uint32_t) c.getGreen() << 16) | ((uint32_t) c.getBlue() << 24);
}
