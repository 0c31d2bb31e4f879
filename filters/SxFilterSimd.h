#pragma once

//==============================================================================
/*
    The filters' vector paths (SSE2) can be switched off, so that tests can compare
    each of them with the plain scalar rule it implements. Both paths give the same
    bytes; the switch exists for verification only. Any thread; the setting is
    process-wide and should not change while a filter runs.
*/

/** True (the default) when filters may take their SSE2 paths. */
bool filtersUseSimd() noexcept;

/** Switches the SSE2 paths of the filters on or off (tests). */
void setFiltersUseSimd (bool shouldUseSimd) noexcept;
