#include "widgets/imagelists/ImageListVariants.h"

#include "widgets/topbar/SxTopBarButtons.h"

#include <algorithm>

MultiSelectionImageList::MultiSelectionImageList (const juce::String&, bool fullWindow, bool callOutPanel, const juce::String& bounds)
    : GenericImageList (fullWindow, callOutPanel, bounds, false)
{
}

void MultiSelectionImageList::buttonClicked (juce::Button* button)
{
    const int index = indexOfItemButton (button);

    if (index < 0)
    {
        GenericImageList::buttonClicked (button);
        return;
    }

    if (index >= (int) itemNames.size())
        return;

    const auto& name = itemNames[(size_t) index];
    const auto found = std::find (selectedNames.begin(), selectedNames.end(), name);

    if (found != selectedNames.end())
        selectedNames.erase (found);
    else
        selectedNames.push_back (name);
}

void MultiSelectionImageList::buildContents (bool)
{
    GenericImageList::buildContents (false);

    if (autoCloseCheckbox != nullptr)
    {
        delete autoCloseCheckbox;
        autoCloseCheckbox = nullptr;
    }
}
