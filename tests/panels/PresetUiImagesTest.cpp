// Every picture the preset strips name is in the compiled-in catalogue at the size the
// strips draw it at (half its pixels).

#include "core/resources/SxUiImageNames.h"
#include "widgets/base/SxKitImages.h"

#include <gtest/gtest.h>

// Walks a table of image names, loads each through getKitImage and compares its width and height
// with the row, so a missing or resized picture fails here under its own name.
TEST (PresetStripImages, EveryNameResolvesAtItsSize)
{
    struct Case
    {
        SxUiImageName name;
        // In image pixels, twice the drawn size: 214 by 56 makes the 107 by 28 segment, 82 by 60
        // the 41 by 30 arrow button, and 88 by 88 a 44 by 44 tool button.
        int width, height;
    };

    // Only names with a row here are checked, so a picture newly used by the strips needs its own
    // row.
    const Case cases[] = {
        { uiImageShadowPreset, 220, 220 },
        { uiImageButnClose, 46, 46 },
        { uiImageButnFavorite, 46, 46 },
        { uiImageButnFavoriteActive, 46, 46 },
        { uiImageIconMtabAppendPresetActive, 48, 48 },
        { uiImageButnStyleBarStretch, 214, 56 },
        { uiImageButnStyleBarStretchMac, 214, 56 },
        { uiImageButnStyleBarStretchMacMultiApps, 214, 56 },
        { uiImageButnStyleBarL, 214, 56 },
        { uiImageButnStyleBarLActive, 214, 56 },
        { uiImageButnStyleBar, 214, 56 },
        { uiImageButnStyleBarActive, 214, 56 },
        { uiImageButnStyleBarLMac, 214, 56 },
        { uiImageButnStyleBarLActiveMac, 214, 56 },
        { uiImageButnStyleBarMac, 214, 56 },
        { uiImageButnStyleBarActiveMac, 214, 56 },
        { uiImageButnStyleBarLMacMulti, 214, 56 },
        { uiImageButnStyleBarLActiveMacMulti, 214, 56 },
        { uiImageButnStyleBarMacMulti, 214, 56 },
        { uiImageButnStyleBarActiveMacMulti, 214, 56 },
        { uiImageToolArrowL, 60, 60 },
        { uiImageToolArrowLHover, 60, 60 },
        { uiImageToolArrowLDown, 60, 60 },
        { uiImageToolArrowR, 60, 60 },
        { uiImageToolArrowRHover, 60, 60 },
        { uiImageToolArrowRDown, 60, 60 },
        { uiImageUiArrowDownGrey, 82, 60 },
        { uiImageUiArrowDown, 82, 60 },
        { uiImageUiArrowUp, 82, 60 },
        { uiImageTabAppNameL, 202, 60 },
        { uiImageTabAppNameLActive, 202, 60 },
        { uiImageTabAppNameR, 202, 60 },
        { uiImageTabAppNameRActive, 202, 60 },
        { uiImageToolSavePreset, 88, 88 },
        { uiImageToolSavePresetDown, 88, 88 },
        { uiImageToolDeletePreset, 88, 88 },
        { uiImageToolDeletePresetDown, 88, 88 },
        { uiImageToolRandomStyle, 88, 88 },
        { uiImageToolRandomStyleDown, 88, 88 },
    };

    for (const auto& c : cases)
    {
        const auto image = getKitImage (c.name);
        // ASSERT leaves the test at the first name that gives no valid image, so later rows go
        // unchecked until it resolves.
        ASSERT_TRUE (image.isValid()) << c.name.name;
        // EXPECT lets the loop go on after a wrong size, so one run can report several mismatches.
        EXPECT_EQ (image.getWidth(), c.width) << c.name.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name.name;
    }
}
