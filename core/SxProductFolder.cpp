/*
 * Keeps one mutex-guarded product name for the process and builds the folder path from it on each
 * call, so a rename affects only later calls.
 */
#include "core/SxProductFolder.h"

#include <mutex>

namespace
{
    std::mutex& getNameLock()
    {
        static std::mutex lock;
        return lock;
    }

    juce::String& getName()
    {
        static juce::String name ("Vantroke");
        return name;
    }
} // namespace

void setProductFolderName (const juce::String& productName)
{
    const std::lock_guard<std::mutex> guard (getNameLock());
    getName() = productName;
}

juce::String getProductFolderName()
{
    // The returned copy is made before the guard unlocks, so no caller reads the shared string
    // unguarded.
    const std::lock_guard<std::mutex> guard (getNameLock());
    return getName();
}

juce::File getProductFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (getProductFolderName());
}
