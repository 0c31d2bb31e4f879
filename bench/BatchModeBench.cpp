// Batch mode end to end: the real program started with "-r in.jpg,out.jpg" on a
// 24-megapixel JPEG (decode, a seeded random effect rendered at full size, encode and
// write), pinned to four cores, beside a bare libjpeg-turbo decode and encode of the same
// file on the same cores. The batch entry also reports the program's peak resident memory
// in bytes per pixel of the photo.

#include "bench/PhotoJpegBench.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#if VANTROKE_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

extern char** environ;

using namespace photobench;

namespace
{
/** The shared 24-megapixel JPEG as a file in the temporary folder, written once. */
const juce::File& batchInputJpeg()
{
    static const juce::File file = []
    {
        const auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vt-batch-bench-input.jpg");
        f.replaceWithData (testJpeg().getData(), testJpeg().getSize());
        return f;
    }();

    return file;
}

/** Keeps this process and the programs it starts on the first four CPUs while it lives. */
struct FourCores
{
    FourCores()
    {
        sched_getaffinity (0, sizeof (previous), &previous);
        cpu_set_t four;
        CPU_ZERO (&four);

        for (int cpu = 0; cpu < 4; ++cpu)
            CPU_SET (cpu, &four);

        sched_setaffinity (0, sizeof (four), &four);
    }

    ~FourCores() { sched_setaffinity (0, sizeof (previous), &previous); }

    cpu_set_t previous {};
};

#ifdef VANTROKE_EXECUTABLE
/** Runs the program in batch mode without a display; its exit code and peak memory. */
int runBatch (const juce::File& input, const juce::File& output, long& maxRssKb)
{
    const std::string exe = VANTROKE_EXECUTABLE;
    const std::string pair = input.getFullPathName().toStdString() + "," + output.getFullPathName().toStdString();
    char* argv[] = { const_cast<char*> (exe.c_str()), const_cast<char*> ("-r"), const_cast<char*> (pair.c_str()), nullptr };

    std::vector<std::string> env;

    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "DISPLAY=", 8) != 0)
            env.emplace_back (*e);

    env.emplace_back ("VANTROKE_RANDOM_SEED=7");
    std::vector<char*> envp;

    for (auto& e : env)
        envp.push_back (e.data());

    envp.push_back (nullptr);

    pid_t pid = 0;

    if (posix_spawn (&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;

    int status = 0;
    rusage usage {};
    wait4 (pid, &status, 0, &usage);
    maxRssKb = usage.ru_maxrss;
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
#endif
} // namespace

#ifdef VANTROKE_EXECUTABLE
static void BM_BatchMode24MP_Jpeg (benchmark::State& state)
{
    const FourCores cores;
    const auto& input = batchInputJpeg();
    const auto output = input.getSiblingFile ("vt-batch-bench-output.jpg");
    long peakKb = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        output.deleteFile();
        state.ResumeTiming();

        long rssKb = 0;

        if (runBatch (input, output, rssKb) != 0 || ! output.existsAsFile())
        {
            state.SkipWithError ("the batch run failed");
            break;
        }

        peakKb = std::max (peakKb, rssKb);
    }

    output.deleteFile();
    state.counters["peak_bytes_per_pixel"] = (double) peakKb * 1024.0 / ((double) photoWidth * photoHeight);
}
BENCHMARK (BM_BatchMode24MP_Jpeg)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
#endif

#if VANTROKE_HAVE_TURBOJPEG
static void BM_BatchMode24MP_TurboJpegDecodeEncode (benchmark::State& state)
{
    const FourCores cores;
    juce::MemoryBlock data;
    batchInputJpeg().loadFileAsData (data);
    tjhandle decoder = tjInitDecompress();
    tjhandle encoder = tjInitCompress();

    for (auto _ : state)
    {
        // A new buffer each time, as the program's decode makes one.
        std::unique_ptr<unsigned char[]> pixels (new unsigned char[(size_t) photoWidth * photoHeight * 4]);
        int rc = tjDecompress2 (decoder, static_cast<const unsigned char*> (data.getData()), (unsigned long) data.getSize(), pixels.get(), photoWidth, 0, photoHeight, TJPF_BGRA, 0);
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        rc |= tjCompress2 (encoder, pixels.get(), photoWidth, 0, photoHeight, TJPF_BGRA, &jpeg, &size, TJSAMP_420, 85, 0);
        benchmark::DoNotOptimize (rc);
        benchmark::DoNotOptimize (size);
        tjFree (jpeg);
    }

    tjDestroy (decoder);
    tjDestroy (encoder);
}
BENCHMARK (BM_BatchMode24MP_TurboJpegDecodeEncode)->Unit (benchmark::kMillisecond)->UseRealTime();
#endif
