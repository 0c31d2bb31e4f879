#pragma once

#include "gpu/graph/GLProgram.h"

#include <memory>
#include <vector>

//==============================================================================
/**
    The one process-wide table through which the filters of a class share one linked
    GLProgram, keyed by a text (by default the filter's class name, see
    GPUImageFilter::getProgram). Each entry also records the fragment text its program
    was built from, so a filter can tell whether the cached program is the one it needs.

    An entry and every filter using its program share the program's ownership: replacing
    or removing an entry never frees a program that a live filter still renders with; the
    last owner deletes it (GLProgram takes the context for that).

    Threads: the table is touched only by the thread holding the shared GL context
    (inside a GPUContextScope), which keeps look-up, replacement and insertion of one
    filter together; asserted.
*/
class ProgramCache
{
public:
    /** The one cache, created on first use and never destroyed (its programs are never
        deleted during static destruction, when no GL call may run). */
    static ProgramCache& getInstance();

    virtual ~ProgramCache() = default;

    /** The program of the first entry whose key equals key (exact, case-sensitive), or null. */
    std::shared_ptr<GLProgram> getProgram (const juce::String& key) const;

    /** The fragment text recorded with key's entry, or the empty text when there is none. */
    juce::String getFragmentSource (const juce::String& key) const;

    /** Erases the first entry with key; its program lives on with any other owner.
        A missing key changes nothing. */
    void removeProgram (const juce::String& key);

    /** Appends an entry (callers remove an older entry of the key first, so a key occurs
        at most once). */
    void addProgram (const juce::String& key, std::shared_ptr<GLProgram> program, const juce::String& fragmentSource);

    /** The keys in entry order. */
    juce::StringArray getKeys() const;

private:
    struct Entry
    {
        juce::String key;
        std::shared_ptr<GLProgram> program;
        juce::String fragmentSource;
    };

    ProgramCache() = default;
    const Entry* find (const juce::String& key) const;

    std::vector<Entry> entries;
};

//==============================================================================
/**
    While one lives on a thread, the filters that thread builds outside the cache (no
    useProgramCache) share their programs by key and exact texts instead of each building
    its own: a pass that makes its filters anew for every tile compiles each program once.
    Every program the scope handed out is used exactly as a program of the filter's own
    would be (uniforms are sent before every draw). The innermost scope of a thread
    serves; it keeps its programs until it ends. Made and ended inside a GPUContextScope.
*/
class ProgramReuseScope
{
public:
    ProgramReuseScope();
    ~ProgramReuseScope();

    /** The thread's innermost scope, or null. */
    static ProgramReuseScope* getCurrent() noexcept;

    /** The program built before for the key and both texts, or null. */
    std::shared_ptr<GLProgram> find (const juce::String& key, const juce::String& vertexSource, const juce::String& fragmentSource) const;

    /** Keeps a program built for the key and texts. */
    void add (const juce::String& key, const juce::String& vertexSource, const juce::String& fragmentSource, std::shared_ptr<GLProgram> program);

private:
    struct Entry
    {
        juce::String key, vertexSource, fragmentSource;
        std::shared_ptr<GLProgram> program;
    };

    ProgramReuseScope* const outer;
    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (ProgramReuseScope)
};
