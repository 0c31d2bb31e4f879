#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class Layer;

/** The built-in preset install of a start, run on its own thread: each effect whose preset
    folder holds at most one file (every effect when forced) writes its table. `finished` is
    set before `whenDone` runs on the worker; the owner joins before the effects go.
*/
class BuiltInPresetInstall
{
public:
    BuiltInPresetInstall (std::vector<Layer*> effects, bool force, std::function<void()> whenDone);

    /** Waits for the worker. */
    ~BuiltInPresetInstall();

    /** Waits for the worker; any thread but the worker's. */
    void join();

    std::atomic<bool> finished { false };

private:
    std::thread worker;
};
