/*
 * Wraps the process id calls and resolves the parent's /proc link to the path of its executable.
 */
#include "platform/SxParentProcess.h"

#include <limits.h>
#include <unistd.h>

int getOwnProcessId() noexcept
{
    return (int) ::getpid();
}

int getParentProcessId() noexcept
{
    return (int) ::getppid();
}

juce::String getParentProcessImagePath()
{
    const auto link = "/proc/" + juce::String (getParentProcessId()) + "/exe";
    char buffer[PATH_MAX] = {};
    // readlink() writes no terminator, so only the returned length tells where the path ends.
    const auto length = ::readlink (link.toRawUTF8(), buffer, sizeof (buffer) - 1);

    if (length <= 0)
        return {};

    return juce::String::fromUTF8 (buffer, (int) length);
}
