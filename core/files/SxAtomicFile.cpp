#include "core/files/SxAtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace
{
/** Writes every byte or reports failure: the loop goes on after a partial write
    (a signal, a pipe) and stops at an error or at a write that takes nothing. */
bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        size -= (size_t) written;
    }

    return true;
}

/** A buffered output stream on a new file that checks the byte count of every write.
    JUCE's FileOutputStream drops the result of a short write when it flushes, so a
    full disk could leave a cut file behind a stream that reports no error; here the
    first write that stops short fails the stream for good. */
class CheckedFileOutputStream : public juce::OutputStream
{
public:
    CheckedFileOutputStream (const juce::File& file, size_t bufferSize)
        : fd (::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
    {
        buffer.reserve (juce::jmax ((size_t) 16, bufferSize));
        failed = fd < 0;
    }

    ~CheckedFileOutputStream() override
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool hasFailed() const noexcept { return failed; }

    /** Writes what is buffered, syncs the file to the disk and closes it. True when
        every byte written to the stream is on the disk. */
    bool finish()
    {
        flushBuffer();

        if (fd < 0)
            return false;

        failed = failed || ::fsync (fd) != 0;
        failed = ::close (fd) != 0 || failed;
        fd = -1;
        return ! failed;
    }

    void flush() override { flushBuffer(); }

    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        if (failed || newPosition < 0 || ! flushBuffer() || ::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
            return false;

        position = newPosition;
        return true;
    }

    bool write (const void* data, size_t numBytes) override
    {
        if (failed)
            return false;

        const auto* bytes = static_cast<const char*> (data);

        if (buffer.size() + numBytes > buffer.capacity())
        {
            if (! flushBuffer())
                return false;

            // A block larger than the buffer goes straight to the file.
            if (numBytes >= buffer.capacity())
            {
                failed = ! writeAll (fd, bytes, numBytes);
                position += failed ? 0 : (juce::int64) numBytes;
                return ! failed;
            }
        }

        buffer.insert (buffer.end(), bytes, bytes + numBytes);
        position += (juce::int64) numBytes;
        return true;
    }

private:
    bool flushBuffer()
    {
        if (! failed && ! buffer.empty())
            failed = ! writeAll (fd, buffer.data(), buffer.size());

        buffer.clear();
        return ! failed;
    }

    int fd;
    std::vector<char> buffer;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileOutputStream)
};

/** Makes a rename in the folder durable; a folder that cannot be synced (some file
    systems refuse) still holds the renamed file. */
void syncFolder (const juce::File& folder)
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
} // namespace

bool writeFileAtomically (const juce::File& target, size_t bufferSize, const std::function<bool (juce::OutputStream&)>& writer)
{
    if (! target.getParentDirectory().isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        CheckedFileOutputStream out (temporary.getFile(), bufferSize);

        if (out.hasFailed() || ! writer (out) || ! out.finish())
            return false;
    }

    // Only a whole, synced file replaces the target; the temporary file is removed
    // by its owner whenever this returns false.
    if (std::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;

    syncFolder (target.getParentDirectory());
    return true;
}
