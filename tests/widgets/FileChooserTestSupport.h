#pragma once

// JUCE's own file chooser runs a modal loop of its own: a test that only wants it gone
// dismisses it, as a user's Cancel, once it shows, however long it takes to come.

#include "tests/guilib/GuiTestWindow.h"

struct FileChooserDismisser
{
    /** True once a chooser was dismissed and no chooser is modal any more. */
    bool isDone() const
    {
        return dismissed && dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()) == nullptr;
    }

    bool dismissed = false;
    const Poller poller { [this]
                          {
                              if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()); box != nullptr && ! dismissed)
                              {
                                  dismissed = true;
                                  box->exitModalState (0);
                              } } };
};
