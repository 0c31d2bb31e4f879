#pragma once

#include <juce_events/juce_events.h>

/** A process-wide object created on first use and deleted when JUCE shuts down (with the
    other juce::DeletedAtShutdown objects), so that look-and-feels shared by many
    components are deleted after their last user and never reported as leaks. A call after
    shut-down creates a new one. Message thread.
*/
template <typename Object>
Object& getSharedInstanceDeletedAtShutdown()
{
    struct Holder : juce::DeletedAtShutdown
    {
        ~Holder() override { slot() = nullptr; }

        static Holder*& slot()
        {
            static Holder* holder = nullptr;
            return holder;
        }

        Object object;
    };

    auto*& holder = Holder::slot();

    if (holder == nullptr)
        holder = new Holder();

    return holder->object;
}
