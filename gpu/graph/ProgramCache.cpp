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
    static auto* cache = new ProgramCache();
    return *cache;
}

const ProgramCache::Entry* ProgramCache::find (const juce::String& key) const
{
    assertHoldsContext();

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

//==============================================================================
namespace
{
thread_local ProgramReuseScope* currentReuseScope = nullptr;
} // namespace

ProgramReuseScope::ProgramReuseScope()
    : outer (currentReuseScope)
{
    assertHoldsContext();
    currentReuseScope = this;
}

ProgramReuseScope::~ProgramReuseScope()
{
    assertHoldsContext();
    currentReuseScope = outer;
}

ProgramReuseScope* ProgramReuseScope::getCurrent() noexcept
{
    return currentReuseScope;
}

std::shared_ptr<GLProgram> ProgramReuseScope::find (const juce::String& key, const juce::String& vertexSource, const juce::String& fragmentSource) const
{
    for (const auto& entry : entries)
        if (entry.key == key && entry.fragmentSource == fragmentSource && entry.vertexSource == vertexSource)
            return entry.program;

    return nullptr;
}

void ProgramReuseScope::add (const juce::String& key, const juce::String& vertexSource, const juce::String& fragmentSource, std::shared_ptr<GLProgram> program)
{
    entries.push_back ({ key, vertexSource, fragmentSource, std::move (program) });
}
