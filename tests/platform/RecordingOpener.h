#pragma once

// A desktop opener that records the argument vector it is started with, one file line per
// argument, so tests see exactly what the program handed over (no shell in between).

#include "platform/SxDesktopLauncher.h"

#include <juce_core/juce_core.h>

#include <algorithm>

class RecordingOpener
{
public:
    RecordingOpener()
    {
        folder.getFile().createDirectory();
        script.replaceWithText ("#!/bin/sh\n{ printf 'argc=%s\\n' \"$#\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done; "
                                "for fd in 3 4 5 6 7 8 9; do [ -e /proc/$$/fd/$fd ] && printf 'fd=%s\\n' \"$fd\"; done; printf 'end\\n'; } >> '"
                                    + record.getFullPathName() + "'\n",
                                false,
                                false,
                                "\n");
        script.setExecutePermission (true);
        setDesktopOpenerProgram (script.getFullPathName());
    }

    ~RecordingOpener()
    {
        setDesktopOpenerProgram ({});
        folder.getFile().deleteRecursively();
    }

    /** The recorded lines so far ("argc=N", then "arg=..." per argument, then "fd=N" for any
        descriptor from 3 to 9 the opener found open).
    */
    juce::StringArray lines() const
    {
        juce::StringArray result;
        result.addLines (record.loadFileAsString());
        result.removeEmptyStrings();
        result.removeString ("end");
        return result;
    }

    /** Waits (up to 10 s) until count launches have been recorded. */
    bool waitForLaunches (int count) const
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;

        while (launches() < count && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (10);

        return launches() >= count;
    }

    int launches() const
    {
        juce::StringArray all;
        all.addLines (record.loadFileAsString());
        return all.indexOf ("end") < 0 ? 0 : (int) std::count (all.begin(), all.end(), juce::String ("end"));
    }

    juce::TemporaryFile folder;
    juce::File script { folder.getFile().getChildFile ("opener") };
    juce::File record { folder.getFile().getChildFile ("record.txt") };
};
