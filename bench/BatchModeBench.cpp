// Batch mode end to end: the real program started with "-r in.jpg,out.jpg" on a detailed
// 24-megapixel JPEG (decode, a seeded random effect rendered at full size, encode and
// write), pinned to four cores, beside the bare codec on the same file and cores: the
// whole `djpeg | cjpeg -quality 85` process and libjpeg-turbo's decode and encode in this
// process. The batch entry also reports its peak resident memory in bytes per pixel of the
// photo, its processor time and each stage's share of the wall time (from the program's
// VANTROKE_STARTUP_LOG lines).
//
// The input stays at $TMPDIR/vt-batch-bench-input.jpg, so whole-process timers can run the
// same comparison from outside.

#include "bench/PhotoJpegBench.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if VANTROKE_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

extern char** environ;

using namespace photobench;

namespace
{
/** The detailed 24-megapixel JPEG as a file in the temporary folder, written once. */
const juce::File& batchInputJpeg()
{
    static const juce::File file = []
    {
        const auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vt-batch-bench-input.jpg");
        f.replaceWithData (detailedJpeg().getData(), detailedJpeg().getSize());
        return f;
    }();

    return file;
}

/** Keeps this process and the programs it starts on CPUs 4 to 7 (the first four when the
    machine has fewer) while it lives. */
struct FourCores
{
    FourCores()
    {
        sched_getaffinity (0, sizeof (previous), &previous);
        const int first = CPU_ISSET (7, &previous) ? 4 : 0;
        cpu_set_t four;
        CPU_ZERO (&four);

        for (int cpu = first; cpu < first + 4; ++cpu)
            CPU_SET (cpu, &four);

        sched_setaffinity (0, sizeof (four), &four);
    }

    ~FourCores() { sched_setaffinity (0, sizeof (previous), &previous); }

    cpu_set_t previous {};
};

/** What one finished child process cost. */
struct ProcessRun
{
    int exitCode = -1;
    double cpuMs = 0.0;
    long maxRssKb = 0;
    std::string errorText;
};

double toMs (const timeval& t) noexcept
{
    return (double) t.tv_sec * 1000.0 + (double) t.tv_usec / 1000.0;
}

/** Starts argv with the environment given, reads its standard error to the end and
    waits for it (its waited-for children are counted in its processor time; its peak is
    its own program's, its children's not counted). */
ProcessRun runProcess (std::vector<std::string> argv, std::vector<std::string> env)
{
    ProcessRun run;
    std::vector<char*> args, envp;

    for (auto& a : argv)
        args.push_back (a.data());

    for (auto& e : env)
        envp.push_back (e.data());

    args.push_back (nullptr);
    envp.push_back (nullptr);

    int fds[2];

    if (::pipe (fds) != 0)
        return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose (&actions, fds[0]);

    pid_t pid = 0;
    const int spawned = posix_spawn (&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);

    if (spawned == 0)
    {
        // The kernel's ru_maxrss of a spawned child also counts this process's memory (the
        // child shares it until it executes the program), so the child's own high-water
        // mark is read from /proc while it runs; it only grows.
        const auto statusPath = "/proc/" + std::to_string (pid) + "/status";
        char buffer[4096];

        for (;;)
        {
            pollfd ready { fds[0], POLLIN, 0 };

            if (::poll (&ready, 1, 5) > 0)
            {
                const auto n = ::read (fds[0], buffer, sizeof (buffer));

                if (n <= 0)
                    break;

                run.errorText.append (buffer, (size_t) n);
            }

            if (auto* status = std::fopen (statusPath.c_str(), "r"))
            {
                char line[256];

                while (std::fgets (line, sizeof (line), status) != nullptr)
                    if (std::strncmp (line, "VmHWM:", 6) == 0)
                        run.maxRssKb = std::max (run.maxRssKb, std::strtol (line + 6, nullptr, 10));

                std::fclose (status);
            }
        }

        int status = 0;
        rusage usage {};
        wait4 (pid, &status, 0, &usage);
        run.cpuMs = toMs (usage.ru_utime) + toMs (usage.ru_stime);
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    ::close (fds[0]);
    return run;
}

/** This process's environment without $DISPLAY, plus the extra entries. */
std::vector<std::string> environmentWithout (const char* dropped, std::initializer_list<const char*> extra)
{
    std::vector<std::string> env;
    const auto length = std::strlen (dropped);

    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, dropped, length) != 0)
            env.emplace_back (*e);

    for (auto* e : extra)
        env.emplace_back (e);

    return env;
}

/** The milliseconds of each step in the program's start-up log ("vantroke-startup <ms>
    <step>"), by step name; the first line of a step counts. */
std::map<std::string, double> readStartupLog (const std::string& text)
{
    std::map<std::string, double> steps;
    juce::StringArray lines;
    lines.addLines (juce::String (text));

    for (const auto& line : lines)
        if (line.startsWith ("vantroke-startup "))
        {
            const auto rest = line.fromFirstOccurrenceOf ("vantroke-startup ", false, false);
            const auto step = rest.fromFirstOccurrenceOf (" ", false, false).toStdString();
            steps.emplace (step, rest.upToFirstOccurrenceOf (" ", false, false).getDoubleValue());
        }

    return steps;
}

/** Sums of the stage times over the iterations of one entry. */
struct StageTimes
{
    void add (const std::map<std::string, double>& steps)
    {
        const auto at = [&steps] (const char* name)
        {
            const auto found = steps.find (name);
            return found != steps.end() ? found->second : 0.0;
        };

        startup += at ("initialise done");
        decode += at ("photo decoded") - at ("photo decode started");
        render += at ("render done") - at ("render started");
        encode += at ("written") - at ("encode started");
        firstDecodeByte += at ("photo decode started");
        ++runs;
    }

    void report (benchmark::State& state, double wallMs) const
    {
        if (runs == 0)
            return;

        const double n = runs;
        state.counters["startup_ms"] = startup / n;
        state.counters["decode_ms"] = decode / n;
        state.counters["render_ms"] = render / n;
        state.counters["encode_ms"] = encode / n;
        state.counters["first_decode_byte_ms"] = firstDecodeByte / n;

        if (wallMs > 0.0)
        {
            // Shares of the wall time; decode runs beside the start-up, so they may add up
            // to more than 1.
            state.counters["startup_share"] = startup / n / wallMs;
            state.counters["decode_share"] = decode / n / wallMs;
            state.counters["render_share"] = render / n / wallMs;
            state.counters["encode_share"] = encode / n / wallMs;
        }
    }

    double startup = 0, decode = 0, render = 0, encode = 0, firstDecodeByte = 0;
    int runs = 0;
};

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

#ifdef VANTROKE_EXECUTABLE
static void BM_BatchMode24MP_Jpeg (benchmark::State& state)
{
    const FourCores cores;
    const auto& input = batchInputJpeg();
    const auto output = input.getSiblingFile ("vt-batch-bench-output.jpg");
    const auto env = environmentWithout ("DISPLAY=", { "VANTROKE_RANDOM_SEED=7", "VANTROKE_STARTUP_LOG=1" });
    const auto pair = input.getFullPathName().toStdString() + "," + output.getFullPathName().toStdString();
    long peakKb = 0;
    double cpuMs = 0.0, wallMs = 0.0;
    StageTimes stages;

    for (auto _ : state)
    {
        state.PauseTiming();
        output.deleteFile();
        state.ResumeTiming();

        const double start = nowMs();
        const auto run = runProcess ({ VANTROKE_EXECUTABLE, "-r", pair }, env);
        wallMs += nowMs() - start;

        if (run.exitCode != 0 || ! output.existsAsFile())
        {
            state.SkipWithError ("the batch run failed");
            break;
        }

        peakKb = std::max (peakKb, run.maxRssKb);
        cpuMs += run.cpuMs;
        stages.add (readStartupLog (run.errorText));
    }

    output.deleteFile();
    const double n = (double) std::max<int64_t> (1, state.iterations());
    state.counters["peak_bytes_per_pixel"] = (double) peakKb * 1024.0 / ((double) photoWidth * photoHeight);
    state.counters["process_cpu_ms"] = cpuMs / n;
    stages.report (state, wallMs / n);
}
BENCHMARK (BM_BatchMode24MP_Jpeg)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
#endif

/** The bare codec as a whole process: `djpeg in.jpg | cjpeg -quality 85 > out.jpg`. */
static void BM_BatchMode24MP_DjpegCjpegProcess (benchmark::State& state)
{
    if (! juce::File ("/usr/bin/djpeg").existsAsFile() || ! juce::File ("/usr/bin/cjpeg").existsAsFile())
    {
        state.SkipWithError ("djpeg and cjpeg are not installed (libjpeg-turbo-progs)");
        return;
    }

    const FourCores cores;
    const auto& input = batchInputJpeg();
    const auto output = input.getSiblingFile ("vt-batch-bench-peer.jpg");
    const auto command = "/usr/bin/djpeg '" + input.getFullPathName().toStdString() + "' | /usr/bin/cjpeg -quality 85 > '"
                         + output.getFullPathName().toStdString() + "'";
    const auto env = environmentWithout ("DISPLAY=", {});
    long peakKb = 0;
    double cpuMs = 0.0;

    for (auto _ : state)
    {
        const auto run = runProcess ({ "/bin/sh", "-c", command }, env);

        if (run.exitCode != 0)
        {
            state.SkipWithError ("djpeg | cjpeg failed");
            break;
        }

        peakKb = std::max (peakKb, run.maxRssKb);
        cpuMs += run.cpuMs;
    }

    output.deleteFile();
    state.counters["peak_bytes_per_pixel"] = (double) peakKb * 1024.0 / ((double) photoWidth * photoHeight);
    state.counters["process_cpu_ms"] = cpuMs / (double) std::max<int64_t> (1, state.iterations());
}
BENCHMARK (BM_BatchMode24MP_DjpegCjpegProcess)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

#if VANTROKE_HAVE_TURBOJPEG
/** libjpeg-turbo's decode and encode of the same file in this process, at its real speed:
    into buffers made and touched once (a new 96 MB buffer per call costs about half a
    second of page faults on these machines, which is what the whole djpeg | cjpeg process
    never pays: it streams rows), RGB as djpeg writes it, the default (accurate) DCT,
    4:2:0 at quality 85 as cjpeg does. */
static void BM_BatchMode24MP_TurboJpegDecodeEncode (benchmark::State& state)
{
    const FourCores cores;
    juce::MemoryBlock data;
    batchInputJpeg().loadFileAsData (data);
    tjhandle decoder = tjInitDecompress();
    tjhandle encoder = tjInitCompress();
    const auto pixelBytes = (size_t) photoWidth * photoHeight * 3;
    const auto jpegCapacity = tjBufSize (photoWidth, photoHeight, TJSAMP_420);
    std::vector<unsigned char> pixels (pixelBytes, 1);
    auto* jpeg = tjAlloc ((int) jpegCapacity);
    std::memset (jpeg, 0, jpegCapacity);

    for (auto _ : state)
    {
        int rc = tjDecompress2 (decoder, static_cast<const unsigned char*> (data.getData()), (unsigned long) data.getSize(), pixels.data(), photoWidth, 0, photoHeight, TJPF_RGB, 0);
        unsigned long size = jpegCapacity;
        rc |= tjCompress2 (encoder, pixels.data(), photoWidth, 0, photoHeight, TJPF_RGB, &jpeg, &size, TJSAMP_420, 85, TJFLAG_NOREALLOC);
        benchmark::DoNotOptimize (rc);
        benchmark::DoNotOptimize (size);
    }

    tjFree (jpeg);
    tjDestroy (decoder);
    tjDestroy (encoder);
}
BENCHMARK (BM_BatchMode24MP_TurboJpegDecodeEncode)->Unit (benchmark::kMillisecond)->UseRealTime();
#endif
