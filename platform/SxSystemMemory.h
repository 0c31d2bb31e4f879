#pragma once

#include <cstdint>

/** Bytes of memory a new allocation can take now without swapping: the kernel's
    "MemAvailable", lowered to what the process's control group (cgroup v2 "memory.max"
    less "memory.current") still allows. -1 when neither can be read. Any thread.
*/
int64_t getAvailableMemoryBytes();
