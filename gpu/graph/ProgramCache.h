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

    /** Programs of filters outside the cache (no useProgramCache), kept by key and exact
        texts so that a filter built anew (for every tile of a pass, every call of a tile
        operation) finds the program an earlier one linked instead of compiling it again.
        Such a program is used exactly as one of the filter's own would be: uniforms are
        sent before every draw; one that did not link is never handed out again. At most
        maxBuiltPrograms are kept, the least recently used let go first (its last filter
        deletes it). */
    std::shared_ptr<GLProgram> findBuilt (const juce::String& key, const juce::String& vertexSource, const juce::String& fragmentSource);
    void keepBuilt (const juce::String& key, const juce::String& vertexSource, const juce::String& fragmentSource, std::shared_ptr<GLProgram> program);

    static constexpr size_t maxBuiltPrograms = 16;

private:
    struct Entry
    {
        juce::String key;
        std::shared_ptr<GLProgram> program;
        juce::String fragmentSource;
    };

    struct Built
    {
        juce::String key, vertexSource, fragmentSource;
        std::shared_ptr<GLProgram> program;
    };

    ProgramCache() = default;
    const Entry* find (const juce::String& key) const;

    std::vector<Entry> entries;
    std::vector<Built> built; // most recently used last
};
