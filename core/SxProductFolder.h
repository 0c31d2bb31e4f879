#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
// The product folder: the per-user application-data folder of the product
// (~/.config/<product name> here). Page files, cache files and image stores live
// there. Any thread.

/** Sets the product name that names the folder (the application sets it at start-up;
    "Vantroke" until then). */
void setProductFolderName (const juce::String& productName);

/** The product name that names the folder. */
juce::String getProductFolderName();

/** The product folder. It is not created here. */
juce::File getProductFolder();
