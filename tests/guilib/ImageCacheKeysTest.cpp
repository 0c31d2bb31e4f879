// String keys in the library's image cache share its lock and its release of images that
// nobody else holds.

#include "tests/guilib/GuiTestWindow.h"

#include <gtest/gtest.h>

namespace
{
juce::Image makeImage (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// Each test uses keys of its own, so entries left by another test never match.
juce::String uniqueKey (const char* name)
{
    static int counter = 0;
    return juce::String (name) + "#" + juce::String (++counter);
}
} // namespace

TEST (ImageCacheKeys, LookupFindsTheNewestEntryAndRemovalDropsEveryEntryOfTheKey)
{
    const auto key = uniqueKey ("thumb");
    const auto first = makeImage (juce::Colours::red), second = makeImage (juce::Colours::blue);

    juce::ImageCache::addImageWithKey (first, key);
    juce::ImageCache::addImageWithKey (second, key);
    EXPECT_EQ (juce::ImageCache::getFromKey (key), second);
    EXPECT_TRUE (juce::ImageCache::getFromKey (key.toUpperCase()).isNull()); // case-sensitive

    juce::ImageCache::removeImageWithKey (key);
    EXPECT_TRUE (juce::ImageCache::getFromKey (key).isNull());

    // a holder keeps its image after the cache dropped it
    EXPECT_EQ (second.getPixelAt (0, 0), juce::Colours::blue);
}

TEST (ImageCacheKeys, EmptyKeysAndNullImagesAreIgnored)
{
    juce::ImageCache::addImageWithKey (makeImage (juce::Colours::green), {});
    EXPECT_TRUE (juce::ImageCache::getFromKey ({}).isNull());
    juce::ImageCache::removeImageWithKey ({});

    const auto key = uniqueKey ("null");
    juce::ImageCache::addImageWithKey ({}, key);
    EXPECT_TRUE (juce::ImageCache::getFromKey (key).isNull());
}

TEST (ImageCacheKeys, KeyedAndHashedEntriesDoNotAnswerForEachOther)
{
    const auto key = uniqueKey ("separate");
    const auto keyed = makeImage (juce::Colours::red);
    juce::ImageCache::addImageWithKey (keyed, key);
    EXPECT_NE (juce::ImageCache::getFromHashCode (0), keyed); // keyed entries have hash 0

    const auto hashed = makeImage (juce::Colours::blue);
    juce::ImageCache::addImageToCache (hashed, 987654321);
    EXPECT_EQ (juce::ImageCache::getFromHashCode (987654321), hashed);
    EXPECT_EQ (juce::ImageCache::getFromKey (key), keyed);
}

TEST (ImageCacheKeys, UnheldKeyedEntriesAreReleasedLikeAllOthers)
{
    const auto released = uniqueKey ("released"), held = uniqueKey ("held"), timedOut = uniqueKey ("timeout");
    const auto holder = makeImage (juce::Colours::red);

    juce::ImageCache::addImageWithKey (makeImage (juce::Colours::blue), released);
    juce::ImageCache::addImageWithKey (holder, held);
    juce::ImageCache::releaseUnusedImages();
    EXPECT_TRUE (juce::ImageCache::getFromKey (released).isNull());
    EXPECT_EQ (juce::ImageCache::getFromKey (held), holder);

    // and by the cache's own timer, once the timeout has passed
    juce::ImageCache::setCacheTimeout (0);
    juce::ImageCache::addImageWithKey (makeImage (juce::Colours::green), timedOut);
    EXPECT_TRUE (pumpUntil ([&]
                            { return juce::ImageCache::getFromKey (timedOut).isNull(); },
                            6000));
    juce::ImageCache::setCacheTimeout (5000);
}
