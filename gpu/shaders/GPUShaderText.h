#pragma once

#include <juce_core/juce_core.h>

#include <string>

//==============================================================================
// Text steps between a stored shader source and the text a GLProgram compiles. Pure
// functions without state: any thread, no GL context needed.

/** Standard base64 (RFC 4648 alphabet, '=' as padding) decoded into bytes. Decoding
    stops at the first '=' and at the first character outside the alphabet (a blank, a
    line break); a final group of two or three characters gives one or two bytes, a lone
    last character none.
*/
std::string decodeBase64 (const juce::String& text);

/** The plain text of a source stored scrambled: the base64 decoding of the stored text,
    each byte i combined by XOR with the low byte of key character (i mod key length).
    An empty key gives the empty text. Every source of this program is kept plain; the
    function serves texts stored scrambled elsewhere.
*/
juce::String unscrambleShaderSource (const juce::String& key, const juce::String& scrambledText);

/** The text with every "precision highp float;", "precision highp int;", "highp ",
    "mediump " and "lowp " deleted, in that order (the whole statements before the bare
    qualifier): what a desktop-GL compiler accepts of a GLSL ES text. GLProgram applies
    it while GPUImageOpenGLESContext::useDesktopGl is set.
*/
juce::String stripPrecisionQualifiers (const juce::String& source);
