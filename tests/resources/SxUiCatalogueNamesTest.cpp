// The catalogue generator refuses entries the program could not tell apart.

#include "resources/generator/ui/UiCatalogue.h"

#include <gtest/gtest.h>

TEST (UiCatalogueNames, TheShippedCatalogueIsAccepted)
{
    // The check hands back its complaint as text, so an empty string means accepted and a failing
    // run prints the complaint itself.
    EXPECT_EQ (checkUiCatalogueNames (getUiCatalogueRecipes()), juce::String());
}

TEST (UiCatalogueNames, CaseTwinsHashTwinsAndBadNamesAreRefused)
{
    const auto refused = [] (std::vector<UiCatalogueRecipe> recipes)
    { return checkUiCatalogueNames (recipes).isNotEmpty(); };

    // Two distinct, well-formed names must pass, otherwise the refusals below would prove nothing.
    EXPECT_FALSE (refused ({ { "tool_info", 10, 10, false }, { "tool_undo", 10, 10, false } }));
    EXPECT_TRUE (refused ({ { "tool_info", 10, 10, false }, { "TOOL_INFO", 10, 10, false } }));
    EXPECT_TRUE (refused ({ { "Aa", 10, 10, false }, { "BB", 10, 10, false } })); // h * 31 + byte: both 2112
    EXPECT_TRUE (refused ({ { "tool info", 10, 10, false } }));
    EXPECT_TRUE (refused ({ { "", 10, 10, false } }));
    // Here the name is fine and the zero width alone causes the refusal.
    EXPECT_TRUE (refused ({ { "no_size", 0, 10, false } }));
}
