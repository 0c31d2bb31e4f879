/*
 * Finds data compiled into the program by comparing the 32-bit hash of a requested name with those
 * in an installed table, which is referenced and not copied.
 */
#include "core/resources/SxNamedBinaryResources.h"

#include <atomic>

namespace
{
std::atomic<const SxNamedBinaryResource*> tableEntries { nullptr };
std::atomic<int> tableCount { 0 };
} // namespace

uint32_t hashNamedBinaryResource (const char* name) noexcept
{
    uint32_t h = 0;

    // The name "ab" gives 97 * 31 + 98 = 3105.
    if (name != nullptr)
        for (auto* p = name; *p != 0; ++p)
            h = h * 31u + (uint32_t) (int32_t) (signed char) *p;

    return h;
}

void setNamedBinaryResourceTable (const SxNamedBinaryResource* table, int count) noexcept
{
    tableCount.store (0);
    tableEntries.store (count > 0 ? table : nullptr);
    tableCount.store (table != nullptr && count > 0 ? count : 0);
}

const void* getNamedBinaryResource (const char* name, int& outSize) noexcept
{
    outSize = 0;

    if (name == nullptr || *name == 0)
        return nullptr;

    const auto hash = hashNamedBinaryResource (name);
    const auto count = tableCount.load();
    const auto* entries = tableEntries.load();

    if (entries == nullptr)
        return nullptr;

    for (int i = 0; i < count; ++i)
    {
        // Only hashes are compared, so the first entry with data wins when names collide, as "Aa"
        // and "BB" do at 2112.
        if (entries[i].nameHash == hash && entries[i].data != nullptr)
        {
            outSize = entries[i].size;
            return entries[i].data;
        }
    }

    return nullptr;
}
