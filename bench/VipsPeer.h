#pragma once

// libvips as a benchmark peer: its pool held to one worker, the result written to
// memory inside the timing (libvips evaluates lazily, so that is where it computes).

#if VANTROKE_HAVE_VIPS
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdint>

namespace vipspeer
{
/** Holds libvips to one worker thread for its lifetime. */
struct OneThread
{
    OneThread()
        : previous (vips_concurrency_get()) { vips_concurrency_set (1); }
    ~OneThread() { vips_concurrency_set (previous); }
    int previous;
};

/** A libvips image over width x height pixels of `bands` bytes (not copied). */
inline VipsImage* wrap (const void* pixels, int width, int height, int bands, VipsInterpretation interpretation)
{
    VipsImage* raw = vips_image_new_from_memory (pixels, (size_t) width * (size_t) height * (size_t) bands, width, height, bands, VIPS_FORMAT_UCHAR);
    VipsImage* typed = nullptr;
    vips_copy (raw, &typed, "interpretation", interpretation, nullptr);
    g_object_unref (raw);
    return typed;
}

/** Times operation (which returns a new image, or null on failure) and its evaluation. */
template <typename Operation>
void run (benchmark::State& state, int64_t pixelsPerRun, Operation&& operation)
{
    static const bool ready = VIPS_INIT ("vantroke_bench") == 0;

    if (! ready)
    {
        state.SkipWithError ("libvips did not start");
        return;
    }

    const OneThread oneThread;

    for (auto _ : state)
    {
        VipsImage* out = operation();

        if (out == nullptr)
        {
            state.SkipWithError (vips_error_buffer());
            return;
        }

        size_t size = 0;
        void* memory = vips_image_write_to_memory (out, &size);
        benchmark::DoNotOptimize (memory);
        g_free (memory);
        g_object_unref (out);
    }

    state.SetItemsProcessed (state.iterations() * pixelsPerRun);
}
} // namespace vipspeer
#endif
