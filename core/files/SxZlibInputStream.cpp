/*
 * Inflates a zlib stream on demand, pulling compressed bytes from the source in blocks of up to 64
 * KB. The state starts as running and ends as complete or failed, after which reads deliver
 * nothing. Callers learn the outcome by reading until 0 comes back, because the end marker may
 * still be unread when the last content byte arrives.
 */
#include "core/files/SxZlibInputStream.h"

#include <zlib.h>

namespace
{
constexpr int inputBufferSize = 65536;
}

struct SxZlibInputStream::ZlibState
{
    z_stream stream {};
    bool initialised = false;
};

SxZlibInputStream::SxZlibInputStream (juce::InputStream& sourceStream, juce::int64 maxOutputBytes)
    : zlib (std::make_unique<ZlibState>())
    , source (sourceStream)
    , inputBuffer ((size_t) inputBufferSize)
    , limit (juce::jmax ((juce::int64) 0, maxOutputBytes))
{
    zlib->initialised = inflateInit (&zlib->stream) == Z_OK;

    if (! zlib->initialised)
        state = State::failed;
}

SxZlibInputStream::~SxZlibInputStream()
{
    if (zlib->initialised)
        inflateEnd (&zlib->stream);
}

int SxZlibInputStream::read (void* destBuffer, int numBytes)
{
    jassert (destBuffer != nullptr || numBytes <= 0);

    if (numBytes <= 0 || state != State::running)
        return 0;

    // With a limit of 100 and reads of 64, the calls deliver 64 and 36 bytes, and the third one
    // probes for the end.
    const auto allowed = juce::jmin ((juce::int64) numBytes, limit - delivered);

    if (allowed <= 0)
    {
        // At the limit the stream has to end here; any further content is too much.
        juce::uint8 probe = 0;

        if (inflateInto (&probe, 1) > 0)
            state = State::failed;

        return 0;
    }

    const auto numRead = inflateInto (static_cast<juce::uint8*> (destBuffer), (int) allowed);
    delivered += numRead;
    return numRead;
}

// Fills dest until it is full or the state leaves running. Compressed bytes left over stay in
// inputBuffer for the next call, and bytes produced before a failure still count in the result.
int SxZlibInputStream::inflateInto (juce::uint8* dest, int numBytes)
{
    auto& zs = zlib->stream;
    zs.next_out = dest;
    zs.avail_out = (uInt) numBytes;

    while (zs.avail_out > 0 && state == State::running)
    {
        if (zs.avail_in == 0)
        {
            const auto numFetched = source.read (inputBuffer, inputBufferSize);

            if (numFetched <= 0)
            {
                state = State::failed; // the source ended before the stream did
                break;
            }

            zs.next_in = inputBuffer;
            zs.avail_in = (uInt) numFetched;
        }

        const auto result = inflate (&zs, Z_NO_FLUSH);

        if (result == Z_STREAM_END)
        {
            finish();
            break;
        }

        // With input and output room left, zlib always progresses unless the data is bad.
        if (result != Z_OK && ! (result == Z_BUF_ERROR && zs.avail_in == 0))
            state = State::failed;
    }

    return numBytes - (int) zs.avail_out;
}

void SxZlibInputStream::finish()
{
    state = State::complete;
    // Fetching whole blocks may overshoot the stream's end; avail_in tells by how much.
    const auto unused = (juce::int64) zlib->stream.avail_in;

    if (unused > 0)
        source.setPosition (source.getPosition() - unused);
}

bool SxZlibInputStream::isExhausted()
{
    return state != State::running;
}

juce::int64 SxZlibInputStream::getPosition()
{
    return delivered;
}

bool SxZlibInputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < delivered)
        return false;

    juce::uint8 scratch[4096];

    // On failure the position stays wherever the reads got to.
    while (delivered < newPosition)
        if (read (scratch, (int) juce::jmin ((juce::int64) sizeof (scratch), newPosition - delivered)) <= 0)
            return false;

    return true;
}
