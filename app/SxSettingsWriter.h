#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

//==============================================================================
/**
    Writes one settings file off the message thread.

    save() copies the file's values on the message thread and marks the file saved; a
    worker of its own turns the copy into the file's XML text and writes it through the
    atomic writer, so the disk only ever holds a whole file. Copies are written in the
    order they were taken; one taken while an older one still waits replaces it.

    The writer is the file's only writer while it lives: open the file with a negative
    delay (JUCE's own delayed save would write on the message thread, possibly under an
    older copy still being written) and give the delay here; the writer then saves that
    long after the last change, as JUCE would have.

    flush() returns once every copy taken is on disk (or failed); the destructor flushes
    and joins the worker. A failed last write marks the file unsaved again, so the file's
    own save at its deletion tries once more. Destroy the writer before the file.
*/
class SxSettingsWriter final : private juce::ChangeListener,
                               private juce::Timer
{
public:
    SxSettingsWriter (juce::PropertiesFile& file, int millisecondsBeforeSaving);
    ~SxSettingsWriter() override;

    /** Hands a copy of the values to the worker when the file has unsaved changes.
        Message thread. */
    void save();

    /** Waits until every copy handed over is written. Any thread but the worker. */
    void flush();

    /** The text the file gets for these values: JUCE's XML settings form. Any thread. */
    static juce::String toXmlText (const juce::StringPairArray& values);

    /** How many copies the worker wrote, and how many writes failed. Any thread. */
    int getWriteCount() const;
    int getFailureCount() const;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void run();

    juce::PropertiesFile& file;
    const juce::File target;
    const int delayMs;

    mutable std::mutex lock;
    std::condition_variable wake, idle;
    std::optional<juce::StringPairArray> pending;
    bool writing = false, stopping = false;
    int writes = 0, failures = 0;
    bool lastWriteFailed = false;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (SxSettingsWriter)
};
