#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
// The product folder: the per-user application-data folder of the product
// ($XDG_CONFIG_HOME/<product name>, else ~/.config/<product name>). Page files, cache files and image stores live
// there. Any thread.

/** Sets the product name that names the folder (the application sets it at start-up;
    "Vantroke" until then). */
void setProductFolderName (const juce::String& productName);

/** The product name that names the folder. */
juce::String getProductFolderName();

/** Puts the product folder at the given place instead (tests point it at a temporary
    folder, so they never touch the user's own); juce::File() goes back to the
    per-user folder named by the product name. */
void setProductFolder (const juce::File& folder);

/** The product folder: the product name inside getUserConfigFolder, unless tests moved it.
    It is not created here. */
juce::File getProductFolder();

/** The per-user configuration folder: $XDG_CONFIG_HOME when that is an absolute path,
    else ~/.config. */
juce::File getUserConfigFolder();
