/*
 * Lets the first start of a program listen on a Unix socket and makes later starts pass their
 * arguments to it. claimOrHandOver() takes a file lock, tries to send, and binds a Listener only
 * when sending fails. A sender writes the encoded arguments, shuts down its writing side and waits
 * for one receipt byte. The listener's own thread accepts, checks and decodes one connection at a
 * time, answers, then posts the handler call to the message thread. Both sides check the peer's
 * user id before any arguments pass, and share the header, size cap and time-out.
 */
#include "platform/SxSingleInstance.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace SxSingleInstance
{
namespace
{
    const char header[] = "VANTROKE-ARGS-1\n";
    constexpr int ioTimeoutMs = 2000;
    constexpr char receiptByte = 'K';

    /** A folder only this user may enter: a real folder (no link), ours, closed to others. */
    bool isPrivateFolder (const char* path)
    {
        struct stat info
        {
        };
        // lstat() does not follow a link, so a link to a good folder fails S_ISDIR. The mask 077
        // covers group and others: 0700 passes, while 0750 leaves 050 and is refused.
        return ::lstat (path, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
    }

    bool fillAddress (const juce::File& socketFile, sockaddr_un& address)
    {
        const auto path = socketFile.getFullPathName().toStdString();
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;

        // The path must be shorter than sun_path, so that the zeroed buffer still ends in a NUL
        // after the copy. A longer path is refused, since cutting it would name another file.
        if (path.empty() || path.size() >= sizeof (address.sun_path))
            return false;

        std::memcpy (address.sun_path, path.c_str(), path.size());
        return true;
    }

    // Sole owner of a descriptor, with -1 for none. Copying is deleted because two owners would
    // close the same number twice, perhaps after it had been reused.
    struct ScopedFd
    {
        explicit ScopedFd (int f = -1)
            : fd (f) {}
        ~ScopedFd() { reset(); }
        ScopedFd (const ScopedFd&) = delete;
        ScopedFd& operator= (const ScopedFd&) = delete;

        void reset (int f = -1)
        {
            if (fd >= 0)
                ::close (fd);

            fd = f;
        }

        // Gives up ownership without closing, so the caller must close the descriptor or pass it
        // on.
        int release() { return std::exchange (fd, -1); }
        int fd;
    };

    /** Waits until fd is ready for the events; false on time-out or error. */
    bool waitFor (int fd, short events, int timeoutMs)
    {
        pollfd p { fd, events, 0 };

        for (;;)
        {
            const int r = ::poll (&p, 1, timeoutMs);

            if (r < 0 && errno == EINTR)
                continue;

            // A hang-up counts as ready: the following recv() or send() then reports the end or
            // the error at once.
            return r > 0 && (p.revents & (events | POLLHUP)) != 0;
        }
    }

    bool writeAll (int fd, const void* data, size_t size)
    {
        auto* bytes = static_cast<const char*> (data);

        while (size > 0)
        {
            // The time-out starts afresh for every piece, so it limits a stall and not the whole
            // transfer.
            if (! waitFor (fd, POLLOUT, ioTimeoutMs))
                return false;

            // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
            // peer into an error return, where SIGPIPE would by default end the process.
            const auto n = ::send (fd, bytes, size, MSG_NOSIGNAL);

            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;

            if (n <= 0)
                return false;

            bytes += n;
            size -= (size_t) n;
        }

        return true;
    }

    /** Reads until the peer stops sending; false when it sends more than the cap or stalls. */
    bool readMessage (int fd, juce::MemoryBlock& message)
    {
        char buffer[4096];

        for (;;)
        {
            if (! waitFor (fd, POLLIN, ioTimeoutMs))
                return false;

            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);

            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;

            if (n < 0)
                return false;

            // End of stream is the only end mark of a message, so the sender must shut down its
            // writing side.
            if (n == 0)
                return true;

            if ((int) message.getSize() + (int) n > maxMessageBytes)
                return false;

            message.append (buffer, (size_t) n);
        }
    }

    bool peerIsThisUser (int fd)
    {
        ucred credentials {};
        socklen_t length = sizeof (credentials);
        // The kernel supplies these credentials, so the peer cannot choose them through what it
        // sends.
        return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid();
    }

    bool somebodyListens (const sockaddr_un& address)
    {
        ScopedFd fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        // The probe sends nothing. A listener of this kind reads an empty message, fails the
        // header check and calls no handler.
        return fd.fd >= 0 && ::connect (fd.fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    }

    /** Holds an exclusive lock on "<socket>.lock" while a start checks and binds, so two
    starts at the same moment cannot both take the socket.
*/
    struct ClaimLock
    {
        explicit ClaimLock (const juce::File& socketFile)
        {
            const auto path = socketFile.getFullPathName() + ".lock";
            // O_NOFOLLOW refuses a link planted at the lock's path. The lock goes when the
            // descriptor closes, so it lasts as long as this object, or until the process dies.
            fd.reset (::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));

            if (fd.fd >= 0)
                while (::flock (fd.fd, LOCK_EX) != 0 && errno == EINTR)
                {
                }
        }

        ScopedFd fd;
    };
} // namespace

//==============================================================================
juce::File getDefaultSocketFile (const juce::String& productName)
{
    // Dropping slashes and dots keeps the name a single path component: "My App" becomes "MyApp".
    const auto name = productName.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");

    if (name.isEmpty())
        return {};

    juce::String folder;

    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/' && isPrivateFolder (runtime))
    {
        folder = juce::String::fromUTF8 (runtime);
    }
    else
    {
        // For "My App" and user id 1000 this gives "/tmp/myapp-1000".
        folder = "/tmp/" + name.toLowerCase() + "-" + juce::String ((juce::int64)::getuid());

        // An existing folder is no failure here, because the check below decides whether it can be
        // used.
        if (::mkdir (folder.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return {};

        if (! isPrivateFolder (folder.toRawUTF8()))
            return {};
    }

    const auto file = juce::File (folder).getChildFile (name + ".instance");
    sockaddr_un address;
    // Filling a throwaway address tests the length early, so a path that no socket could use comes
    // back as an empty file.
    return fillAddress (file, address) ? file : juce::File();
}

juce::MemoryBlock encodeArguments (const juce::StringArray& arguments)
{
    // The header goes without its NUL, as 16 bytes. The arguments "a" and "bc" add 2 and 3, giving
    // 21 in all.
    juce::MemoryBlock message (header, sizeof (header) - 1);

    for (const auto& argument : arguments)
    {
        const auto utf8 = argument.toStdString();

        // Stops at the first argument that does not fit, even if a later one would, so the
        // receiver gets an unbroken leading part of the list.
        if (message.getSize() + utf8.size() + 1 > (size_t) maxMessageBytes)
            break;

        message.append (utf8.c_str(), utf8.size() + 1);
    }

    return message;
}

bool decodeArguments (const juce::MemoryBlock& message, juce::StringArray& arguments)
{
    arguments.clear();
    const auto headerSize = sizeof (header) - 1;

    if (message.getSize() > (size_t) maxMessageBytes || message.getSize() < headerSize
        || std::memcmp (message.getData(), header, headerSize) != 0)
        return false;

    const auto* bytes = static_cast<const char*> (message.getData());
    size_t start = headerSize;

    // A header alone is valid and yields an empty list. In the 21-byte example, start goes 16, 18,
    // 21 and the loop ends. Two NULs in a row give an empty argument.
    while (start < message.getSize())
    {
        const auto* end = static_cast<const char*> (std::memchr (bytes + start, 0, message.getSize() - start));

        if (end == nullptr)
        {
            // Arguments decoded so far are dropped too, so a failed call never leaves a partial
            // list.
            arguments.clear();
            return false;
        }

        // A string made from malformed UTF-8 would later be read past its end.
        const auto length = (int) (end - (bytes + start));

        if (! juce::CharPointer_UTF8::isValidString (bytes + start, length))
        {
            arguments.clear();
            return false;
        }

        arguments.add (juce::String::fromUTF8 (bytes + start, length));
        start = (size_t) (end - bytes) + 1;
    }

    return true;
}

bool sendToRunningInstance (const juce::File& socketFile, const juce::StringArray& arguments)
{
    sockaddr_un address;

    if (! fillAddress (socketFile, address))
        return false;

    ScopedFd fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));

    if (fd.fd < 0 || ::connect (fd.fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        return false;

    // The listener must be this user's own program, not someone else's socket.
    if (! peerIsThisUser (fd.fd))
        return false;

    const auto message = encodeArguments (arguments);

    if (! writeAll (fd.fd, message.getData(), message.getSize()))
        return false;

    ::shutdown (fd.fd, SHUT_WR);
    // The shutdown above ends the listener's readMessage(), while the other direction stays open
    // for the receipt.
    char reply = 0;

    if (! waitFor (fd.fd, POLLIN, ioTimeoutMs))
        return false;

    return ::recv (fd.fd, &reply, 1, 0) == 1 && reply == receiptByte;
}

//==============================================================================
struct Listener::Impl
{
    Impl (int listenFd, Handler h)
        : listening (listenFd), handler (std::make_shared<Handler> (std::move (h)))
    {
        int pipeFds[2];

        if (::pipe2 (pipeFds, O_CLOEXEC) == 0)
        {
            wake.reset (pipeFds[0]);
            wakeWrite.reset (pipeFds[1]);
        }

        // Started last, because run() uses the wake pipe and the handler without a lock.
        thread = std::thread ([this]
                              { run(); });
    }

    ~Impl()
    {
        // Set before the byte is written, so the woken thread already sees it. The join must come
        // before the handler is reset, since serveOne() reads that pointer.
        stopping = true;
        const char byte = 0;

        if (wakeWrite.fd >= 0)
            juce::ignoreUnused (::write (wakeWrite.fd, &byte, 1));

        if (thread.joinable())
            thread.join();

        // Hand-overs already posted find no handler any more.
        handler.reset();
    }

    void run()
    {
        while (! stopping)
        {
            pollfd fds[2] = { { listening.fd, POLLIN, 0 }, { wake.fd, POLLIN, 0 } };

            // With a wake pipe the wait has no limit. Without one, the thread looks at the
            // stopping flag every 200 ms. An interrupted poll leaves revents at zero and simply
            // goes round again.
            if (::poll (fds, wake.fd >= 0 ? 2 : 1, wake.fd >= 0 ? -1 : 200) < 0 && errno != EINTR)
                return;

            if (stopping)
                return;

            if ((fds[0].revents & POLLIN) != 0)
                serveOne();
        }
    }

    void serveOne()
    {
        ScopedFd client (::accept4 (listening.fd, nullptr, nullptr, SOCK_CLOEXEC));

        if (client.fd < 0 || ! peerIsThisUser (client.fd))
            return;

        juce::MemoryBlock message;
        juce::StringArray arguments;

        if (! readMessage (client.fd, message) || ! decodeArguments (message, arguments))
            return;

        const char reply = receiptByte;
        // The receipt confirms decoding, not handling, so the sender need not wait for the message
        // thread.
        writeAll (client.fd, &reply, 1);

        // The posted call holds only a weak reference, so it can outlive the listener and then
        // does nothing.
        std::weak_ptr<Handler> target = handler;
        juce::MessageManager::callAsync ([target, arguments]
                                         {
                                             if (auto h = target.lock(); h != nullptr && *h)
                                                 (*h) (arguments); });
    }

    ScopedFd listening, wake, wakeWrite;
    std::shared_ptr<Handler> handler;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

Listener::Listener (std::unique_ptr<Impl> i, juce::File f)
    : impl (std::move (i)), socketFile (std::move (f)) {}

Listener::~Listener()
{
    // Joins the thread and closes the listening socket before the path is looked at.
    impl.reset();

    // Only our own socket goes: a later instance may have bound this path meanwhile.
    struct stat info
    {
    };
    const auto path = socketFile.getFullPathName();

    if (boundInode != 0 && ::lstat (path.toRawUTF8(), &info) == 0 && S_ISSOCK (info.st_mode) && info.st_ino == boundInode)
        ::unlink (path.toRawUTF8());
}

// Expects the caller to hold the claim lock, as claimOrHandOver() does: between the probe, the
// unlink and the bind, another start could otherwise take the path.
std::unique_ptr<Listener> Listener::create (const juce::File& socketFile, Handler handler)
{
    sockaddr_un address;

    if (! fillAddress (socketFile, address))
        return nullptr;

    const auto path = socketFile.getFullPathName();
    struct stat info
    {
    };

    if (::lstat (path.toRawUTF8(), &info) == 0)
    {
        // Something answers there: not ours to replace.
        if (somebodyListens (address))
            return nullptr;

        // A stale socket of ours is replaced; anything else at the path is left alone.
        if (! S_ISSOCK (info.st_mode) || info.st_uid != ::getuid() || ::unlink (path.toRawUTF8()) != 0)
            return nullptr;
    }

    ScopedFd fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));

    if (fd.fd < 0)
        return nullptr;

    // Created closed to everybody but the user, whatever the umask says.
    const auto oldMask = ::umask (0177);
    // bind() creates the socket file with 0777 less the umask, here 0600. The umask belongs to the
    // whole process, so it is put back directly afterwards.
    const bool bound = ::bind (fd.fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    ::umask (oldMask);

    if (! bound || ::listen (fd.fd, 8) != 0)
        return nullptr;

    ::lstat (path.toRawUTF8(), &info);
    // release() passes the descriptor to Impl; otherwise fd would close the listening socket on
    // return.
    auto listener = std::unique_ptr<Listener> (new Listener (std::make_unique<Impl> (fd.release(), std::move (handler)), socketFile));
    listener->boundInode = info.st_ino;
    return listener;
}

StartResult claimOrHandOver (const juce::File& socketFile, const juce::StringArray& arguments, Listener::Handler handler, std::unique_ptr<Listener>& listener)
{
    if (socketFile == juce::File())
        return StartResult::notKept;

    // Held until return, across both the attempt to send and the bind. A second start waits here,
    // then finds the first one listening and hands over.
    ClaimLock lock (socketFile);

    if (sendToRunningInstance (socketFile, arguments))
        return StartResult::handedOver;

    // If an instance is listening but gave no receipt, create() finds it answering and returns
    // null, so the result is notKept and its socket stays.
    listener = Listener::create (socketFile, std::move (handler));
    return listener != nullptr ? StartResult::bound : StartResult::notKept;
}
} // namespace SxSingleInstance
