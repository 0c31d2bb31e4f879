#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <memory>

//==============================================================================
/**
    Reads the content of a zlib stream (RFC 1950) from another stream.

    It reads the same data as juce::GZIPDecompressorInputStream in its zlib format,
    and in addition tells a stream that ended intact (end marker and checksum read)
    from one that was cut short or corrupt, which the readers of property-set files
    and image blocks report to their callers. A limit on the delivered bytes guards
    against streams that expand far beyond what the caller can accept.

    When the zlib stream ends, the source is moved back to just after its last byte
    (when the source can seek), so data that follows it can be read.

    Not thread-safe: one reader at a time, like any juce::InputStream.
*/
class SxZlibInputStream : public juce::InputStream
{
public:
    /** Reads from source at its current position; the source must outlive this object.
        More than maxOutputBytes of content counts as a failure. */
    explicit SxZlibInputStream (juce::InputStream& source,
                                juce::int64 maxOutputBytes = std::numeric_limits<juce::int64>::max());
    ~SxZlibInputStream() override;

    /** Delivers up to numBytes of content; fewer (0 at the end) when the stream ends,
        is corrupt or passes the limit. */
    int read (void* destBuffer, int numBytes) override;

    /** True once nothing more can be delivered (ended, failed or at the limit). */
    bool isExhausted() override;

    /** The number of content bytes delivered so far. */
    juce::int64 getPosition() override;

    /** Moves forward by reading and discarding; moving backwards is not supported and
        returns false. */
    bool setPosition (juce::int64 newPosition) override;

    /** Unknown: -1. */
    juce::int64 getTotalLength() override { return -1; }

    /** True when the stream's end marker and checksum were read intact. */
    bool isComplete() const noexcept { return state == State::complete; }

    /** True when the data was corrupt, the source ended before the stream did, or the
        content passed the limit. */
    bool hasFailed() const noexcept { return state == State::failed; }

private:
    enum class State
    {
        running,
        complete,
        failed
    };

    int inflateInto (juce::uint8* dest, int numBytes);
    void finish();

    struct ZlibState;
    std::unique_ptr<ZlibState> zlib;
    juce::InputStream& source;
    juce::HeapBlock<juce::uint8> inputBuffer;
    juce::int64 delivered = 0;
    const juce::int64 limit;
    State state = State::running;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxZlibInputStream)
};
