#pragma once

// An X server (Xvfb) of the caller's own, on a display number the server finds free. No
// other process draws on it, moves its pointer or takes its focus. It stops with the object
// and, should the process end first (a crash, a time-out's kill), with the process.
// Kept apart from JUCE's and Xlib's headers, so any test source can include it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

class PrivateXServer
{
public:
    PrivateXServer() = default;
    ~PrivateXServer() { stop(); }

    PrivateXServer (const PrivateXServer&) = delete;
    PrivateXServer& operator= (const PrivateXServer&) = delete;

    /** Starts the server with one screen of the size and waits until it takes connections;
        false, with the reason in `failure`, when it does not.
    */
    bool start (int width, int height, std::string& failure)
    {
        int fds[2];

        // Close-on-exec on both ends: a program another thread starts meanwhile must not keep
        // the pipe open, or a server that fails would never be seen to close it.
        if (::pipe2 (fds, O_CLOEXEC) != 0)
        {
            failure = "no pipe for Xvfb";
            return false;
        }

        // Everything the child needs is made first: it may not allocate after the fork.
        const auto screen = std::to_string (width) + "x" + std::to_string (height) + "x24";
        const auto numberFd = std::to_string (fds[1]);
        const auto parent = ::getpid();
        pid = ::fork();

        if (pid == 0)
            runServer (parent, fds[1], numberFd.c_str(), screen.c_str());

        ::close (fds[1]);

        if (pid < 0)
        {
            ::close (fds[0]);
            failure = "fork failed";
            return false;
        }

        // The server writes its display number once it listens.
        const auto number = readLine (fds[0], startTimeoutMs);
        ::close (fds[0]);

        if (number.empty())
        {
            stop();
            failure = "Xvfb did not start (is it installed? apt-get install xvfb)";
            return false;
        }

        displayName = ":" + number;
        return true;
    }

    /** The DISPLAY value of the server, e.g. ":12"; empty before it started. */
    const std::string& getDisplayName() const { return displayName; }

    /** The server's process id while it runs, else -1. */
    pid_t getProcessId() const { return pid; }

    /** Ends the server and waits for it. A server that has not gone after a few seconds is
        killed; so is one that ignores the request. */
    void stop()
    {
        if (pid <= 0)
            return;

        // A request that arrives while the server is still setting up can be lost, so it is
        // repeated until the server is gone.
        bool ended = false;

        for (int waited = 0; waited < termGraceMs && ! ended; waited += termRepeatMs)
        {
            ::kill (pid, SIGTERM);
            ended = waitForExit (termRepeatMs);
        }

        if (! ended)
        {
            ::kill (pid, SIGKILL);

            while (::waitpid (pid, nullptr, 0) < 0 && errno == EINTR)
            {
            }

            removeFilesLeftBy (pid, displayName);
        }

        pid = -1;
    }

private:
    // A loaded machine may take seconds; a server that never answers is an error, not a hang.
    static constexpr int startTimeoutMs = 60000;

    [[noreturn]] static void runServer (pid_t parent, int numberFd, const char* numberFdText, const char* screen)
    {
        // The server goes when the process that started it goes, however that ends.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);

        if (::getppid() != parent)
            ::_exit (127);

        const int quiet = ::open ("/dev/null", O_WRONLY);
        ::dup2 (quiet, 1);
        ::dup2 (quiet, 2);
        ::fcntl (numberFd, F_SETFD, 0); // the one descriptor the server keeps

        // GLX is left out: nothing draws through it (GL runs on EGL without a display), and
        // it doubles the server's start-up time.
        ::execlp ("Xvfb", "Xvfb", "-displayfd", numberFdText, "-screen", "0", screen, "-nolisten", "tcp",
                  "-noreset", "-extension", "GLX", static_cast<char*> (nullptr));
        ::_exit (127);
    }

    static constexpr int termGraceMs = 3000, termRepeatMs = 100;

    /** True once the server exited (and was waited for) within the time. */
    bool waitForExit (int timeoutMs) const
    {
        for (int waited = 0;; waited += 5)
        {
            const pid_t result = ::waitpid (pid, nullptr, WNOHANG);

            if (result == pid || (result < 0 && errno == ECHILD))
                return true;

            if (waited >= timeoutMs)
                return false;

            ::usleep (5000);
        }
    }

    /** A killed server leaves its lock file and socket behind; they go when the lock is its. */
    static void removeFilesLeftBy (pid_t server, const std::string& display)
    {
        if (display.size() < 2)
            return;

        const auto number = display.substr (1);
        const auto lockPath = "/tmp/.X" + number + "-lock";
        char text[16] = {};
        const int lock = ::open (lockPath.c_str(), O_RDONLY | O_CLOEXEC);

        if (lock < 0)
            return;

        const auto length = ::read (lock, text, sizeof (text) - 1);
        ::close (lock);

        if (length <= 0 || std::atol (text) != (long) server)
            return;

        ::unlink (("/tmp/.X11-unix/X" + number).c_str());
        ::unlink (lockPath.c_str());
    }

    /** The text up to the first newline, or empty at the end of the pipe or after the time. */
    static std::string readLine (int fd, int timeoutMs)
    {
        std::string line;
        pollfd waiting { fd, POLLIN, 0 };

        for (;;)
        {
            const int ready = ::poll (&waiting, 1, timeoutMs);

            if (ready < 0 && errno == EINTR)
                continue;

            char c = 0;

            if (ready <= 0 || ::read (fd, &c, 1) != 1)
                return {};

            if (c == '\n')
                return line;

            line += c;
        }
    }

    pid_t pid = -1;
    std::string displayName;
};
