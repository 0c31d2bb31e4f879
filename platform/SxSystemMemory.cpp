#include "platform/SxSystemMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
/** "MemAvailable:   123456 kB" from /proc/meminfo, in bytes; -1 when absent. */
int64_t readMemAvailable()
{
    std::ifstream in ("/proc/meminfo");
    std::string key;
    long long value = 0;
    std::string unit;

    while (in >> key >> value)
    {
        std::getline (in, unit);

        if (key == "MemAvailable:")
            return (int64_t) value * 1024;
    }

    return -1;
}

/** A single number from a cgroup file; -1 for "max", a missing file or no number. */
int64_t readCgroupNumber (const char* path)
{
    std::ifstream in (path);
    std::string text;

    if (! (in >> text) || text == "max")
        return -1;

    try
    {
        return (int64_t) std::stoll (text);
    }
    catch (...)
    {
        return -1;
    }
}
} // namespace

int64_t getAvailableMemoryBytes()
{
    auto available = readMemAvailable();
    const auto limit = readCgroupNumber ("/sys/fs/cgroup/memory.max");
    const auto used = readCgroupNumber ("/sys/fs/cgroup/memory.current");

    if (limit > 0 && used >= 0)
    {
        const auto left = std::max<int64_t> (0, limit - used);
        available = available < 0 ? left : std::min (available, left);
    }

    return available;
}
