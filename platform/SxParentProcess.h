#pragma once

#include <juce_core/juce_core.h>

/** The full path of the program that started this process (the parent's executable, as
    /proc names it); empty when it cannot be read. Any thread.
*/
juce::String getParentProcessImagePath();

/** The process id of this process and of its parent. */
int getOwnProcessId() noexcept;
int getParentProcessId() noexcept;
