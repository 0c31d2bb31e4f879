#include "platform/SxDesktopLauncher.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

#ifndef VANTROKE_MAKER_WEB_HOST
#define VANTROKE_MAKER_WEB_HOST "www.orlomet.com"
#endif
#ifndef VANTROKE_STORE_HOST
#define VANTROKE_STORE_HOST "flathub.org"
#endif
#ifndef VANTROKE_STORE_DEVELOPER_PATH
#define VANTROKE_STORE_DEVELOPER_PATH "/apps/search?q=Orlomet"
#endif
#ifndef VANTROKE_SOCIAL_PAGE
#define VANTROKE_SOCIAL_PAGE "https://www.facebook.com/orlomet"
#endif
#ifndef VANTROKE_NEWSLETTER_PAGE
#define VANTROKE_NEWSLETTER_PAGE "https://www.orlomet.com/newsletter"
#endif
#ifndef VANTROKE_SUPPORT_ADDRESS
#define VANTROKE_SUPPORT_ADDRESS "support@orlomet.com"
#endif

namespace
{
juce::CriticalSection openerLock;

juce::String& openerProgram()
{
    static juce::String program ("xdg-open");
    return program;
}

/** The authority of an https link, or empty. */
juce::String getLinkHost (const juce::String& link)
{
    if (! link.startsWithIgnoreCase ("https://"))
        return {};

    const auto rest = link.substring (8);
    const int end = rest.indexOfAnyOf ("/?#");
    return end < 0 ? rest : rest.substring (0, end);
}

bool isVisibleAscii (juce::juce_wchar c) noexcept { return c > 0x20 && c < 0x7f; }

bool allCharacters (const juce::String& text, bool allowSpace)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (! (isVisibleAscii (*p) || (allowSpace && *p == ' ')))
            return false;

    return true;
}

juce::String makePermittedHttpsLink (const juce::String& link, const SxLinkPolicy& policy)
{
    if (! allCharacters (link, false))
        return {};

    const auto rest = link.substring (8);
    const int end = rest.indexOfAnyOf ("/?#");
    const auto authority = end < 0 ? rest : rest.substring (0, end);

    // Equality with a listed host also refuses user names ("host@other"), ports and
    // backslash tricks, which all change the authority text.
    for (const auto& host : policy.httpsHosts)
        if (host.isNotEmpty() && authority.equalsIgnoreCase (host))
            return link;

    return {};
}

juce::String makePermittedMailLink (const juce::String& link, const SxLinkPolicy& policy)
{
    const auto rest = link.substring (7);
    const int queryStart = rest.indexOfChar ('?');
    const auto address = queryStart < 0 ? rest : rest.substring (0, queryStart);
    const auto query = queryStart < 0 ? juce::String() : rest.substring (queryStart);

    // ASCII first: under some locales a comparison without case takes other letters for ASCII ones.
    if (policy.supportAddress.isEmpty() || ! allCharacters (address, false) || ! address.equalsIgnoreCase (policy.supportAddress) || ! allCharacters (query, true))
        return {};

    // The program's own mail link carries readable spaces in its subject.
    return "mailto:" + address + query.replace (" ", "%20");
}

/** The program's path: as given when it holds a slash, else the first executable of that
    name on PATH; empty when there is none.
*/
std::string resolveProgram (const juce::String& name)
{
    if (name.isEmpty())
        return {};

    if (name.containsChar ('/'))
        return name.toStdString();

    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");

    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
    {
        if (folder.isEmpty())
            continue;

        const auto candidate = (folder + "/" + name).toStdString();

        if (::access (candidate.c_str(), X_OK) == 0)
            return candidate;
    }

    return {};
}

/** Closes every descriptor from first on; only async-signal-safe calls (used after fork). */
void closeDescriptorsFrom (int first) noexcept
{
#ifdef SYS_close_range
    if (::syscall (SYS_close_range, (unsigned) first, ~0u, 0u) == 0)
        return;
#endif

    for (int fd = first; fd < 65536; ++fd)
        ::close (fd);
}
} // namespace

//==============================================================================
const SxLinkPolicy& getBuildLinkPolicy()
{
    static const SxLinkPolicy policy { juce::StringArray (VANTROKE_MAKER_WEB_HOST, VANTROKE_STORE_HOST, getLinkHost (VANTROKE_SOCIAL_PAGE)), VANTROKE_SUPPORT_ADDRESS };
    return policy;
}

juce::String getSocialPageLink()
{
    return VANTROKE_SOCIAL_PAGE;
}

juce::String getNewsletterPageLink()
{
    return VANTROKE_NEWSLETTER_PAGE;
}

juce::String encodeMailQueryText (const juce::String& text)
{
    // RFC 6068 qchar: unreserved, "!$'()*+,;:@"; every other byte of the UTF-8 form is
    // percent-encoded (a blank too, as %20).
    static const char* const kept = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$'()*+,;:@";
    juce::String encoded;

    for (auto p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto byte = (unsigned char) *p;

        if (std::strchr (kept, (char) byte) != nullptr)
            encoded << (char) byte;
        else
            encoded << '%' << juce::String::toHexString ((int) byte).toUpperCase().paddedLeft ('0', 2);
    }

    return encoded;
}

juce::String makeSupportMailLink (const juce::String& subject, const juce::String& body)
{
    return "mailto:" + getSupportMailAddress() + "?Subject=" + encodeMailQueryText (subject) + "&Body=" + encodeMailQueryText (body);
}

juce::String getMakerWebHost()
{
    return VANTROKE_MAKER_WEB_HOST;
}

juce::String getStoreDeveloperPageLink()
{
    return juce::String ("https://") + VANTROKE_STORE_HOST + VANTROKE_STORE_DEVELOPER_PATH;
}

juce::String getSupportMailAddress()
{
    return VANTROKE_SUPPORT_ADDRESS;
}

juce::String makePermittedLink (const juce::String& text, const SxLinkPolicy& policy)
{
    auto link = text;

    // A bare address is a mail link, as browsers' launchers take it.
    if (link.containsChar ('@') && ! link.containsChar (':'))
        link = "mailto:" + link;

    if (link.startsWithIgnoreCase ("https://"))
        return makePermittedHttpsLink (link, policy);

    if (link.startsWithIgnoreCase ("mailto:"))
        return makePermittedMailLink (link, policy);

    return {};
}

bool openLinkOnDesktop (const juce::String& text)
{
    const auto link = makePermittedLink (text, getBuildLinkPolicy());

    if (link.isEmpty())
        return false;

    const juce::ScopedLock lock (openerLock);
    return launchDetachedProcess ({ openerProgram(), link });
}

bool revealFolderOnDesktop (const juce::File& folder)
{
    // getFullPathName is absolute, so it never starts with '-' and reads as no option.
    if (! folder.isDirectory())
        return false;

    const juce::ScopedLock lock (openerLock);
    return launchDetachedProcess ({ openerProgram(), folder.getFullPathName() });
}

void setDesktopOpenerProgram (const juce::String& program)
{
    const juce::ScopedLock lock (openerLock);
    openerProgram() = program.isNotEmpty() ? program : juce::String ("xdg-open");
}

bool launchDetachedProcess (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;

    // Everything the children need is made before fork: after it only async-signal-safe
    // calls may run, since other threads of this process may hold locks.
    const auto program = resolveProgram (arguments[0]);

    if (program.empty())
        return false;

    std::vector<std::string> strings;
    for (const auto& a : arguments)
        strings.push_back (a.toStdString());

    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (::pipe2 (report, O_CLOEXEC) != 0)
        return false;

    const pid_t child = ::fork();

    if (child < 0)
    {
        ::close (report[0]);
        ::close (report[1]);
        return false;
    }

    if (child == 0)
    {
        ::setsid();
        const pid_t grandchild = ::fork();

        if (grandchild == 0)
        {
            // Descriptor 3 carries the report; nothing else of ours (the X connection, the
            // single-instance socket, open files) may outlive us in the desktop's programs.
            if (::dup2 (report[1], 3) < 0)
                ::_exit (127);

            ::fcntl (3, F_SETFD, FD_CLOEXEC);
            closeDescriptorsFrom (4);
            ::execve (program.c_str(), argv.data(), environ);
            const int error = errno;
            [[maybe_unused]] const auto written = ::write (3, &error, sizeof (error));
            ::_exit (127);
        }

        ::_exit (grandchild < 0 ? 1 : 0);
    }

    ::close (report[1]);
    int status = 0;

    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }

    int execError = 0;
    ssize_t got;

    while ((got = ::read (report[0], &execError, sizeof (execError))) < 0 && errno == EINTR)
    {
    }

    ::close (report[0]);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0 && got == 0;
}
