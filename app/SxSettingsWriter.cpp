/*
 * Turns change messages from a properties file into background writes. A change restarts the
 * timer, its expiry calls save(), which puts a copy of the values into the single pending slot,
 * and the worker's loop takes it out, renders it as XML and writes it. One mutex guards the slot,
 * the flags and the counters; wake announces a new copy or the stop, idle tells flush() that
 * nothing waits or is being written.
 */
#include "app/SxSettingsWriter.h"

#include "core/files/SxAtomicFile.h"

SxSettingsWriter::SxSettingsWriter (juce::PropertiesFile& f, int millisecondsBeforeSaving)
    : file (f), target (f.getFile()), delayMs (millisecondsBeforeSaving)
{
    file.addChangeListener (this);
    // Started in the body, once all members are built, because run() uses the lock, conditions and
    // flags straight away.
    worker = std::thread ([this]
                          { run(); });
}

SxSettingsWriter::~SxSettingsWriter()
{
    stopTimer();
    file.removeChangeListener (this);

    // Changes the delay had not saved yet go too: a quit right after a change keeps it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        save();

    {
        const std::lock_guard<std::mutex> guard (lock);
        // Set after the final save(): run() checks the slot before it leaves, so that last copy is
        // still written.
        stopping = true;
    }

    wake.notify_one();
    worker.join();

    // Needs no lock, as the worker that sets it has been joined.
    if (lastWriteFailed)
        file.setNeedsToBeSaved (true);
}

void SxSettingsWriter::save()
{
    stopTimer();

    if (! file.needsToBeSaved())
        return;

    // The values are only ever changed on the message thread, so this copy is whole.
    auto values = file.getAllProperties();
    // Cleared when the copy is taken, not when it reaches the disk, so a change made during the
    // write marks the file unsaved again.
    file.setNeedsToBeSaved (false);

    {
        const std::lock_guard<std::mutex> guard (lock);
        pending = std::move (values);
    }

    wake.notify_one();
}

void SxSettingsWriter::flush()
{
    std::unique_lock<std::mutex> guard (lock);
    // Both conditions count: run() empties the slot before it writes, so an empty slot alone may
    // mean a write in progress.
    idle.wait (guard, [this]
               { return ! pending.has_value() && ! writing; });
}

int SxSettingsWriter::getWriteCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return writes;
}

int SxSettingsWriter::getFailureCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return failures;
}

juce::String SxSettingsWriter::toXmlText (const juce::StringPairArray& values)
{
    // The form juce::PropertiesFile reads: a value that parses as XML is kept as an element.
    juce::XmlElement doc ("PROPERTIES");

    for (int i = 0; i < values.size(); ++i)
    {
        // A value of "<A/>" becomes a child element, while "12" goes into the val attribute.
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", values.getAllKeys()[i]);

        if (auto child = juce::parseXML (values.getAllValues()[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", values.getAllValues()[i]);
    }

    return doc.toString();
}

void SxSettingsWriter::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Each change restarts the countdown, so a burst gives one save; a negative delay leaves
    // saving to save() and the destructor.
    if (delayMs > 0 && file.needsToBeSaved())
        startTimer (delayMs);
    else if (delayMs == 0)
        save();
}

void SxSettingsWriter::timerCallback()
{
    save();
}

void SxSettingsWriter::run()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        wake.wait (guard, [this]
                   { return pending.has_value() || stopping; });

        if (! pending.has_value())
            break; // stopping, and nothing left to write

        const auto values = std::move (*pending);
        pending.reset();
        writing = true;
        // Unlocked during the write, so save() never waits for the disk.
        guard.unlock();

        const auto text = toXmlText (values);
        const bool ok = writeFileAtomically (target, 4096, [&text] (juce::OutputStream& out)
                                             { return out.writeText (text, false, false, nullptr); });

        guard.lock();
        writing = false;
        ++(ok ? writes : failures);
        lastWriteFailed = ! ok;

        if (! pending.has_value())
            idle.notify_all();
    }

    idle.notify_all();
}
