// The strip as a user sees it, left on screen for a while when VANTROKE_SHOWCASE_MS is set
// (for a screenshot of the display); otherwise it only checks that it draws its parts.

#include "tests/panels/PresetTestSupport.h"

TEST (PresetStripShowcase, StripWithThumbnailsFavouritesAndEditMode)
{
    const auto folder = presetFolder ("Fold");
    folder.deleteRecursively();

    for (int i = 1; i <= 14; ++i)
    {
        const auto colour = juce::Colour::fromHSV ((float) i / 14.0f, 0.6f, 0.85f, 1.0f);
        writeBytes (folder.getChildFile ("Fold " + juce::String (i) + ".pre"), makeVer3Preset (makeJpeg (colour, 120, 120)));
    }

    PresetStripWindow window ([] (TestPresetApp& app)
                              {
                                  app.effects.push_back (std::make_unique<NamedTestEffect> ("Vantroke", "Fold"));
                                  app.effects.push_back (std::make_unique<NamedTestEffect> ("Crease", "Crease"));
                                  app.effects.push_back (std::make_unique<NamedTestEffect> ("Crumple", "Crumple"));
                                  app.getUserSettings()->setValue ("presetFavString", "Fold 10;"); });
    window.loadPhoto();
    auto& list = window.list();

    // A clicked thumbnail wears the selection frame; a long press shows the small buttons.
    window.clickWithPointer (window.centreOf (*list.thumbnails[2]));
    ASSERT_TRUE (window.longPressIntoEditMode (window.centreOf (*list.thumbnails[4])));
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! list.animator.isAnimating(); }));

    // The strip paints its segment row, thumbnails and names.
    const auto shot = window.strip->createComponentSnapshot (window.strip->getLocalBounds());
    EXPECT_NE (shot.getPixelAt (512, 10), juce::Colour (77, 77, 77)); // the segment row
    EXPECT_NE (shot.getPixelAt (list.thumbnails[0]->getX() + 30, 28 + 40), juce::Colour (77, 77, 77));

    if (const auto ms = juce::SystemStats::getEnvironmentVariable ("VANTROKE_SHOWCASE_MS", {}).getIntValue(); ms > 0)
    {
        window.sendMouse (window.centreOf (*list.thumbnails[6]), {});
        pumpMessages (ms);
    }

    list.toggleEditMode();
    folder.deleteRecursively();
}
