#pragma once

// Helpers of the application's tests: environment variables set for one scope, and private
// folders short enough to hold a Unix socket.

#include "core/properties/SxProductFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <functional>
#include <future>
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

/** The real program the build made (compiled into AppProgramPath.cpp alone, so no other
    file's compile names the build's folder). */
const char* vantrokeProgramPath();

/** The real program started with the arguments, killed at the end of the scope when still
    running. streamFlags as juce::ChildProcess takes them (0: its output is not read).
*/
struct Program
{
    explicit Program (juce::StringArray arguments, int streamFlags = 0)
    {
        arguments.insert (0, vantrokeProgramPath());
        started = process.start (arguments, streamFlags);
    }

    ~Program()
    {
        if (process.isRunning())
            process.kill();
    }

    /** Waits for the end (generous: the machine may be loaded); the exit code or -1. */
    int waitForExit (int milliseconds = 60000)
    {
        return process.waitForProcessToFinish (milliseconds) ? (int) process.getExitCode() : -1;
    }

    juce::ChildProcess process;
    bool started = false;
};

/** Polls the condition every 50 ms until it holds (true) or the time is up (false). */
inline bool waitFor (const std::function<bool()>& condition, int milliseconds = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (50);
    }

    return true;
}

/** A gate a worker waits at until the test opens it; it opens when it goes, so a failed
    test never leaves the worker waiting. */
struct TestGate
{
    ~TestGate() { open(); }

    void open()
    {
        if (! opened)
            promise.set_value();

        opened = true;
    }

    std::promise<void> promise;
    std::shared_future<void> future = promise.get_future().share();
    bool opened = false;
};

/** A temporary product folder for one test, the previous one restored at the end. */
struct ScopedProductFolder
{
    ScopedProductFolder() { setProductFolder (folder.getFile()); }

    ~ScopedProductFolder()
    {
        folder.getFile().deleteRecursively();
        setProductFolder (previous);
    }

    juce::File previous = getProductFolder();
    juce::TemporaryFile folder;
};
