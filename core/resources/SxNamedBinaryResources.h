#pragma once

#include <cstdint>

/** One resource compiled into the program, found by the hash of its name. */
struct SxNamedBinaryResource
{
    uint32_t nameHash;  // hashNamedBinaryResource of the resource's name
    const void* data;
    int size;
};

/** The 32-bit hash that names a compiled-in resource: h = h * 31 + byte, starting at 0,
    each byte taken as a signed 8-bit value, wrapping. Any thread.
*/
uint32_t hashNamedBinaryResource (const char* name) noexcept;

/** Installs the table of compiled-in resources that getNamedBinaryResource searches.
    The table must outlive every lookup; pass null (or a count of 0) to remove it.
    Call once at start-up, before any lookup.
*/
void setNamedBinaryResourceTable (const SxNamedBinaryResource* table, int count) noexcept;

/** The data of the compiled-in resource whose name hashes like name, with its byte
    count stored in outSize. A null or empty name, or one that matches no resource,
    returns null and stores 0. Until a table is installed nothing is found. Any thread.
*/
const void* getNamedBinaryResource (const char* name, int& outSize) noexcept;
