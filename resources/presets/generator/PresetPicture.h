#pragma once

// The photograph the preset thumbnails show: a landscape drawn from a seed (sky with
// clouds and sun, mountains, hills, a lake, a meadow with flowers, a balloon, a tree and
// a house), so that no outside picture is needed. The same size and seed always give the
// same pixels.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** The picture, size x size, opaque. */
juce::Image drawPresetPicture (int size, uint32_t seed);
