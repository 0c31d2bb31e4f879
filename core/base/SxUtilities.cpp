/*
 * Answers platform queries, caches the CPU count, cleans up type names and writes elapsed-time
 * lines to the log. The CPU count sits in one atomic, filled by the first reader or set directly.
 * Timing works in pairs: a start call stores an origin in milliseconds, and a later call logs the
 * seconds since then. Origins A and B write to whichever JUCE logger is current; the third belongs
 * to a file logger, which startFileLog must create before logFileTiming or endFileLog writes
 * anything.
 */
#include "core/base/SxUtilities.h"

#include "core/base/SxTestHooks.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <mutex>

#if JUCE_LINUX
 #include <sched.h>
#endif

bool prefersSmallRenderSize() noexcept   { return false; }
bool prefersMediumRenderSize() noexcept  { return false; }
bool supportsAllOrientations() noexcept  { return false; }

int getTotalMemoryMegabytes()
{
    return juce::SystemStats::getMemorySizeInMegabytes() + 1;
}

float absFloat (float v) noexcept
{
    // Works on the bits through memcpy, which avoids breaking the aliasing rules: -2.5f is
    // 0xc0200000 and becomes 0x40200000, which is 2.5f.
    uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    bits &= 0x7fffffffu;
    std::memcpy (&v, &bits, sizeof (bits));
    return v;
}

//==============================================================================
namespace
{
    // A value below 1 means not read yet.
    std::atomic<int> cachedNumCpus { -1 };
    std::atomic<int> numCpuReads { 0 };

    /** The CPUs the scheduler lets this process run on: fewer than the machine has when
        it was started with taskset or in a container limited to some CPUs, where a band
        per machine CPU would only queue threads behind each other.
    */
    int cpusThisProcessMayUse()
    {
       #if JUCE_LINUX
        cpu_set_t set;
        CPU_ZERO (&set);

        // When the call fails or the mask is empty, the machine's own CPU count below is used.
        if (sched_getaffinity (0, sizeof (set), &set) == 0)
            if (const int allowed = CPU_COUNT (&set); allowed > 0)
                return allowed;
       #endif

        return juce::SystemStats::getNumCpus();
    }
} // namespace

int getNumCpusCached()
{
    auto cached = cachedNumCpus.load (std::memory_order_acquire);

    if (cached > 0)
        return cached;

    numCpuReads.fetch_add (1);
    // At least 1, or the stored value would look like an empty cache and every call would ask the
    // system again.
    const int fromSystem = juce::jmax (1, cpusThisProcessMayUse());

    // Two first callers may race; both store the same value.
    if (cachedNumCpus.compare_exchange_strong (cached, fromSystem))
        return fromSystem;

    // The failed exchange has loaded the stored value into cached, so a count put there meanwhile,
    // for example by setNumCpusCached, wins over this reading.
    return cached;
}

void setNumCpusCached (int numCpus) noexcept
{
    cachedNumCpus.store (juce::jmax (1, numCpus), std::memory_order_release);
}

int getNumCpusSystemReads() noexcept
{
    return numCpuReads.load();
}

void forgetNumCpusCachedForTesting() noexcept
{
    // Also drops a count given to setNumCpusCached.
    cachedNumCpus.store (-1);
    numCpuReads.store (0);
}

//==============================================================================
namespace
{
    // Only text shaped like a mangled type name is demangled: a bare name such as "i"
    // or "Ss" would otherwise turn into "int" or "std::string".
    bool looksLikeMangledClassName (const juce::String& text)
    {
        if (text.isEmpty())
            return false;

        const auto first = text[0];
        return juce::CharacterFunctions::isDigit (first) || first == 'N' || first == 'S';
    }

    juce::String demangle (const juce::String& text)
    {
        int status = 0;
        // __cxa_demangle allocates its result with malloc, so it must be released with free, not
        // delete.
        std::unique_ptr<char, decltype (&std::free)> demangled (
            abi::__cxa_demangle (text.toRawUTF8(), nullptr, nullptr, &status), &std::free);

        if (status == 0 && demangled != nullptr)
            return juce::String::fromUTF8 (demangled.get());

        // Text that does not demangle comes back unchanged.
        return text;
    }
} // namespace

juce::String stripClassPrefix (const juce::String& typeName)
{
    // Namespaces stay: "N2ns5ClassE" becomes "ns::Class".
    auto name = looksLikeMangledClassName (typeName) ? demangle (typeName) : typeName;
    return name.replace ("class ", {}, true).replace ("struct ", {}, true);
}

//==============================================================================
namespace
{
    // Zero until the matching start call, so a total logged before it counts from the 1970 epoch.
    std::atomic<int64_t> originA { 0 };
    std::atomic<int64_t> originB { 0 };
    std::atomic<int64_t> originC { 0 };

    struct FileLogState
    {
        // Held during the write too, so that another thread cannot replace or delete the logger in
        // the middle of a line.
        std::mutex lock;
        std::unique_ptr<juce::FileLogger> logger;
    };

    FileLogState& getFileLogState()
    {
        static FileLogState state;
        return state;
    }

    int64_t nowMs()
    {
        return juce::Time::currentTimeMillis();
    }

    void writeTotal (const juce::String& message, const std::atomic<int64_t>& origin)
    {
        juce::Logger::writeToLog (message + "Total : " + formatElapsedSeconds (nowMs(), origin.load()));
    }

    // Writes through the file logger; with uninstall set it is removed afterwards.
    void writeFileTiming (const juce::String& message, bool uninstall)
    {
        auto& state = getFileLogState();
        const std::lock_guard<std::mutex> guard (state.lock);

        if (state.logger == nullptr)
            return;

        // Installed on each write, not in startFileLog. It then stays current, so totals for A and
        // B go to the same file until endFileLog or another logger takes over.
        juce::Logger::setCurrentLogger (state.logger.get());
        juce::Logger::writeToLog (message + ":" + formatElapsedSeconds (nowMs(), originC.load()));

        if (uninstall)
        {
            // JUCE holds only a raw pointer, so the logger is uninstalled before it is deleted.
            juce::Logger::setCurrentLogger (nullptr);
            state.logger.reset();
        }
    }
} // namespace

juce::String formatElapsedSeconds (int64_t now, int64_t origin)
{
    char text[64];
    // Six significant digits: 1234567 ms after the origin gives 1234.567 and prints as "1234.57";
    // 2500 ms prints as "2.5".
    std::snprintf (text, sizeof (text), "%g", (double) (now - origin) / 1000.0);
    return juce::String (text);
}

void startTimingA()  { originA = nowMs(); }
void startTimingB()  { originB = nowMs(); }

void logTimingCheckpoint (const juce::String&)
{
    juce::ignoreUnused (nowMs());
}

void logTimingTotalA (const juce::String& message)  { writeTotal (message, originA); }
void logTimingTotalB (const juce::String& message)  { writeTotal (message, originB); }

void startFileLog (const juce::String& filePath)
{
    auto& state = getFileLogState();
    const std::lock_guard<std::mutex> guard (state.lock);

    // The old logger may still be installed; never leave JUCE holding a deleted one.
    if (state.logger != nullptr && juce::Logger::getCurrentLogger() == state.logger.get())
        juce::Logger::setCurrentLogger (nullptr);

    // A relative path is resolved against the working directory; an absolute one is taken as it
    // is.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (filePath);
    state.logger = std::make_unique<juce::FileLogger> (file, juce::String(), 131072);
    // Taken after the logger is built, so opening the file does not count as elapsed time.
    originC = nowMs();
}

void logFileTiming (const juce::String& message)  { writeFileTiming (message, false); }
void endFileLog (const juce::String& message)     { writeFileTiming (message, true); }
