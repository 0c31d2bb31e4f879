/*
 * Holds two separate tables of shared programs: entries, looked up by key alone, and built,
 * matched by key and both source texts and kept in order of use. Look-ups hand out shared
 * ownership, so dropping a row only gives up the table's share. Neither table has a lock; methods
 * that touch them assert that the calling thread holds the GL context.
 */
#include "gpu/graph/ProgramCache.h"

#include "gpu/GPUImageOpenGLESContext.h"

#include <algorithm>

namespace
{
/** The table belongs to the thread holding the GL context. */
void assertHoldsContext() noexcept
{
    jassert (GPUImageOpenGLESContext::getInstance().isHeldByCurrentThread());
}
} // namespace

ProgramCache& ProgramCache::getInstance()
{
    // Allocated with new and never deleted, so no destructor releases programs at process exit.
    static auto* cache = new ProgramCache();
    return *cache;
}

const ProgramCache::Entry* ProgramCache::find (const juce::String& key) const
{
    assertHoldsContext();

    // The first match wins and the returned pointer aims into the vector, so it holds only until
    // entries is next changed. The callers copy what they need from it at once.
    for (const auto& entry : entries)
        if (entry.key == key)
            return &entry;

    return nullptr;
}

std::shared_ptr<GLProgram> ProgramCache::getProgram (const juce::String& key) const
{
    const auto* entry = find (key);
    return entry != nullptr ? entry->program : nullptr;
}

juce::String ProgramCache::getFragmentSource (const juce::String& key) const
{
    const auto* entry = find (key);
    return entry != nullptr ? entry->fragmentSource : juce::String();
}

void ProgramCache::removeProgram (const juce::String& key)
{
    assertHoldsContext();

    const auto it = std::find_if (entries.begin(), entries.end(), [&key] (const Entry& e)
                                  { return e.key == key; });

    if (it != entries.end())
        entries.erase (it);
}

void ProgramCache::addProgram (const juce::String& key, std::shared_ptr<GLProgram> program, const juce::String& fragmentSource)
{
    assertHoldsContext();
    // No check for an existing key: a second entry would stay hidden behind the older one, since
    // find stops at the first match.
    entries.push_back ({ key, std::move (program), fragmentSource });
}

juce::StringArray ProgramCache::getKeys() const
{
    assertHoldsContext();
    juce::StringArray keys;

    for (const auto& entry : entries)
        keys.add (entry.key);

    return keys;
}

std::shared_ptr<GLProgram> ProgramCache::findBuilt (const juce::String& key, const juce::String& vertexSource, const juce::String& fragmentSource)
{
    assertHoldsContext();

    // All three texts must match, so one key can have several rows here with different sources.
    const auto it = std::find_if (built.begin(), built.end(), [&] (const Built& b)
                                  { return b.key == key && b.fragmentSource == fragmentSource && b.vertexSource == vertexSource; });

    if (it == built.end())
        return nullptr;

    // One that did not link is built again, so its logs are reported again.
    if (it->program == nullptr || ! it->program->isInitialized())
    {
        built.erase (it);
        return nullptr;
    }

    // Most recently used last.
    std::rotate (it, it + 1, built.end());
    // The rotate moved the hit to the end and kept the others in order: with A, B, C stored, a hit
    // on A leaves B, C, A. That is why back() is the program found.
    return built.back().program;
}

void ProgramCache::keepBuilt (const juce::String& key, const juce::String& vertexSource, const juce::String& fragmentSource, std::shared_ptr<GLProgram> program)
{
    assertHoldsContext();

    // The front is the row unused for longest, because hits and new rows both go to the back. With
    // 16 rows stored, the seventeenth first pushes out the front one.
    if (built.size() >= maxBuiltPrograms)
        built.erase (built.begin());

    built.push_back ({ key, vertexSource, fragmentSource, std::move (program) });
}
