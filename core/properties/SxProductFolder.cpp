/*
 * Keeps a process-wide product name and an optional folder override, and works out the product
 * folder from them at each call. One mutex guards both values, and callers receive copies. A set
 * override wins over the name; nothing is created on disk.
 */
#include "core/properties/SxProductFolder.h"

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

juce::File& getFolderOverride()
{
    static juce::File folder;
    return folder;
}
} // namespace

void setProductFolderName (const juce::String& productName)
{
    const std::lock_guard<std::mutex> guard (getNameLock());
    getName() = productName;
}

juce::String getProductFolderName()
{
    const std::lock_guard<std::mutex> guard (getNameLock());
    return getName();
}

void setProductFolder (const juce::File& folder)
{
    const std::lock_guard<std::mutex> guard (getNameLock());
    getFolderOverride() = folder;
}

juce::File getProductFolder()
{
    {
        // This scope must close before getProductFolderName below, which locks the same
        // non-recursive mutex.
        const std::lock_guard<std::mutex> guard (getNameLock());

        if (getFolderOverride() != juce::File())
            return getFolderOverride();
    }

    return getUserConfigFolder().getChildFile (getProductFolderName());
}

juce::File getUserConfigFolder()
{
    // JUCE ignores $XDG_CONFIG_HOME; the desktop's rule takes it when it is an absolute path.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    // JUCE also counts a path starting with ~ as absolute, so the slash is tested too.
    if (configHome.startsWithChar ('/') && juce::File::isAbsolutePath (configHome))
        return juce::File (configHome);

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
