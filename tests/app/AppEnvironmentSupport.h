#pragma once

// Helpers of the application's tests: environment variables set for one scope, and private
// folders short enough to hold a Unix socket.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

/** Sets an environment variable until the end of the scope (null: unset it meanwhile). */
struct ScopedEnvironment
{
    ScopedEnvironment (const char* n, const char* value)
        : name (n)
    {
        if (const char* old = std::getenv (n))
        {
            previous = old;
            hadValue = true;
        }

        if (value != nullptr)
            ::setenv (n, value, 1);
        else
            ::unsetenv (n);
    }

    ~ScopedEnvironment()
    {
        if (hadValue)
            ::setenv (name, previous.c_str(), 1);
        else
            ::unsetenv (name);
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

    const char* name;
    std::string previous;
    bool hadValue = false;
};

/** A folder under /tmp (short: a socket path must fit 108 bytes) that only this user may
    enter, removed with everything in it at the end of the scope.
*/
struct PrivateFolder
{
    explicit PrivateFolder (const juce::String& prefix = "vt-")
        : folder (juce::File ("/tmp").getChildFile (prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    }

    ~PrivateFolder() { folder.deleteRecursively(); }

    juce::File folder;
};
