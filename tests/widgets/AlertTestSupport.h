#pragma once

// Answering the kit's OK / Cancel boxes in display tests, as a user's click on a button would.

#include "tests/guilib/GuiTestWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Answers the open OK / Cancel box with the given title; false when none is open. */
inline bool answerAlert (const juce::String& title, bool ok)
{
    const auto alertOnTop = []
    { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); };

    if (! pumpUntil ([&]
                     { return alertOnTop() != nullptr; },
                     2000))
        return false;

    auto* alert = alertOnTop();

    if (alert->getName() != title)
        return false;

    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == (ok ? "OK" : "Cancel"))
                button->triggerClick();

    return pumpUntil ([&]
                      { return alertOnTop() == nullptr; });
}
