#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

//==============================================================================
// Platform queries. Fixed answers on this platform; any thread.

/** True when the platform asks for the smallest preview render size. Always false here. */
bool prefersSmallRenderSize() noexcept;

/** True when the platform asks for the medium preview render size. Always false here. */
bool prefersMediumRenderSize() noexcept;

/** True when every display orientation should be enabled at start-up. Always false here. */
bool supportsAllOrientations() noexcept;

/** Total physical memory in whole megabytes, plus one. Any thread. */
int getTotalMemoryMegabytes();

//==============================================================================
// Minimum, maximum and absolute value with fixed NaN rules (the callers rely on
// which argument wins). Any thread.

/** The first when it is greater than the second, else the second. */
inline int maxInt (int a, int b) noexcept               { return a > b ? a : b; }
/** The second when the first is greater, else the first. */
inline int minInt (int a, int b) noexcept               { return a > b ? b : a; }
/** The first when it is less than the second, else the second (a NaN in either gives the second). */
inline float minFloat (float a, float b) noexcept       { return a < b ? a : b; }
/** The first when it is greater than the second, else the second (a NaN gives the second). */
inline float maxFloat (float a, float b) noexcept       { return a > b ? a : b; }
/** As minFloat, in double precision. */
inline double minDouble (double a, double b) noexcept   { return a < b ? a : b; }
/** As maxFloat, in double precision. */
inline double maxDouble (double a, double b) noexcept   { return a > b ? a : b; }
/** The value with its sign bit cleared (also for NaN and -0). */
float absFloat (float v) noexcept;

//==============================================================================
/** The number of logical CPUs this process may run on (its CPU affinity), read from
    the system on the first call and kept for the life of the process. The image and
    crease code split work into bands by it. Any thread.
*/
int getNumCpusCached();

/** Replaces the cached CPU count (values below 1 become 1), so that tests and
    benchmarks can run the banded code with a chosen number of threads.
    Call it while no banded work runs.
*/
void setNumCpusCached (int numCpus) noexcept;

//==============================================================================
/** The bare class name of a type name from the run-time type information.
    A GCC mangled type name ("12CreaseEffect", "N2ns5ClassE") is demangled first;
    then every "class " and "struct " is removed, compared without regard to case.
    Text that is not a mangled name is only stripped. Any thread.
*/
juce::String stripClassPrefix (const juce::String& typeName);

//==============================================================================
// Elapsed-time log. Lines go through juce::Logger::writeToLog (the current logger,
// or the debugger output). Meant for the message thread; safe from any thread.

/** Stores the current time as origin A. */
void startTimingA();
/** Stores the current time as origin B. */
void startTimingB();
/** Reads the clock; writes nothing (a marker that callers place between steps). */
void logTimingCheckpoint (const juce::String& message);
/** Writes message + "Total : " + seconds since origin A (six significant digits). */
void logTimingTotalA (const juce::String& message);
/** Writes message + "Total : " + seconds since origin B (six significant digits). */
void logTimingTotalB (const juce::String& message);

/** Replaces any file logger by a new juce::FileLogger on the path (empty welcome
    message, at most 131072 bytes kept from an existing file) and stores origin C. */
void startFileLog (const juce::String& filePath);
/** When a file logger exists: makes it the current logger and writes
    message + ":" + seconds since origin C. Otherwise nothing. */
void logFileTiming (const juce::String& message);
/** As logFileTiming, then removes the file logger (and uninstalls it when current). */
void endFileLog (const juce::String& message);

/** The seconds text used by the timing lines: (now - origin) / 1000 written like printf's %g. */
juce::String formatElapsedSeconds (int64_t nowMs, int64_t originMs);
