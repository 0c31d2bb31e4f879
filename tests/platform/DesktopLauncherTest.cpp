// The desktop opener: which links may leave the program, and how the opener is started
// (an argument vector, detached, reaped, without our descriptors).

#include "platform/SxDesktopLauncher.h"
#include "tests/platform/RecordingOpener.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const SxLinkPolicy policy { juce::StringArray ("www.orlomet.com", "flathub.org"), "support@orlomet.com" };
}

TEST (DesktopLinks, OnlyHttpsToTheListedHostsAndTheSupportMailPass)
{
    struct Case
    {
        const char* text;
        // The exact text that must come back, which can differ from the input: a bare support
        // address gains "mailto:", and spaces in a mail query become "%20".
        const char* permitted; // "" when refused
    };

    const Case cases[] = {
        { "https://www.orlomet.com/vantroke/info-Desktop.html", "https://www.orlomet.com/vantroke/info-Desktop.html" },
        { "HTTPS://WWW.Orlomet.com", "HTTPS://WWW.Orlomet.com" },
        { "https://flathub.org/apps/search?q=Orlomet#top", "https://flathub.org/apps/search?q=Orlomet#top" },
        { "https://www.orlomet.com/a?b=$(id);c=`id`", "https://www.orlomet.com/a?b=$(id);c=`id`" }, // no shell ever reads it
        { " https://www.orlomet.com/", "" },
        { "mailto:support@orlomet.com?Subject=Request For Service : Vantroke  Platform : Linux &Body= ",
          "mailto:support@orlomet.com?Subject=Request%20For%20Service%20:%20Vantroke%20%20Platform%20:%20Linux%20&Body=%20" },
        { "support@orlomet.com", "mailto:support@orlomet.com" },
        { "MAILTO:Support@Orlomet.com", "mailto:Support@Orlomet.com" },
        // refused
        { "http://www.orlomet.com/", "" },
        { "file:///etc/passwd", "" },
        { "ftp://www.orlomet.com/", "" },
        { "javascript:alert(1)", "" },
        { "www.orlomet.com/vantroke", "" },
        { "-e https://www.orlomet.com/", "" },
        { "https://evil.example/", "" },
        { "https://www.orlomet.com.evil.example/", "" },
        { "https://user@www.orlomet.com/", "" },
        { "https://www.orlomet.com:8443/", "" },
        { "https://www.orlomet.com\\@evil.example/", "" },
        { "https://www.orlomet.com/a b", "" },
        { "https://www.orlomet.com/\nX", "" },
        { "https://", "" },
        { "mailto:someone@evil.example", "" },
        { "mailto:support@orlomet.com,someone@evil.example", "" },
        { "mailto:support@orlomet.com?Subject=a\r\nBcc: someone@evil.example", "" },
        { "someone@evil.example", "" },
        { "mailto:\xc5\xbfupport@orlomet.com", "" }, // a long s, "S" without case under some locales
        { "", "" },
    };

    // Read as UTF-8 so that the bytes C5 BF of the long s case arrive as one character instead of
    // two.
    for (const auto& c : cases)
        EXPECT_EQ (makePermittedLink (juce::String::fromUTF8 (c.text), policy), juce::String (c.permitted)) << c.text;

    EXPECT_EQ (makePermittedLink ("https://www.orlomet.com/", { {}, {} }), ""); // nothing listed, nothing passes
    // A letter outside ASCII in the path refuses the whole link; it is not percent-encoded on the
    // way through.
    EXPECT_EQ (makePermittedLink (juce::String::fromUTF8 ("https://www.orlomet.com/\xc3\xa9"), policy), "");
}

TEST (DesktopLinks, TheBuildSettingsNameTheLinkedPlaces)
{
    // The same function is now run with the policy built into the program, so a page moved to a
    // host that the policy lacks fails here.
    const auto& build = getBuildLinkPolicy();
    EXPECT_TRUE (build.httpsHosts.contains (getMakerWebHost()));
    EXPECT_EQ (build.supportAddress, getSupportMailAddress());
    EXPECT_EQ (makePermittedLink (getStoreDeveloperPageLink(), build), getStoreDeveloperPageLink());
    EXPECT_EQ (makePermittedLink ("https://" + getMakerWebHost() + "/vantroke/info-Desktop.html", build), "https://" + getMakerWebHost() + "/vantroke/info-Desktop.html");

    // The share pop-over's pages and mail pass the policy unchanged.
    for (const auto& link : { getSocialPageLink(), getNewsletterPageLink(), makeSupportMailLink ("Request For Service : Vantroke  Platform : Linux ", " ") })
        EXPECT_EQ (makePermittedLink (link, build), link) << link;
}

TEST (DesktopLinks, MailQueryTextKeepsOnlyTheQcharSetAndEncodesEveryOtherByte)
{
    const std::pair<const char*, const char*> cases[] {
        { "Request For Service : Vantroke  Platform : Linux ", "Request%20For%20Service%20:%20Vantroke%20%20Platform%20:%20Linux%20" },
        { "azAZ09-._~!$'()*+,;:@", "azAZ09-._~!$'()*+,;:@" }, // unreserved and some-delims stay
        { "a&b=c?d#e%f/g\"h<i>", "a%26b%3Dc%3Fd%23e%25f%2Fg%22h%3Ci%3E" },
        { "\r\n\t", "%0D%0A%09" },
        { "\xc3\xa9", "%C3%A9" }, // each byte of the UTF-8 form
        { "", "" },
    };

    for (const auto& [text, encoded] : cases)
    {
        const auto result = encodeMailQueryText (juce::String::fromUTF8 (text));
        EXPECT_EQ (result, juce::String (encoded)) << text;
        // Decoding must give the input back. removeEscapeChars turns "+" into a space, so a plus
        // the encoder left alone is written as "%2B" first: "*+," is decoded from "*%2B,".
        EXPECT_EQ (juce::URL::removeEscapeChars (result.replace ("+", "%2B")), juce::String::fromUTF8 (text)) << text;
    }

    EXPECT_EQ (makeSupportMailLink ("a b", " "), "mailto:" + getSupportMailAddress() + "?Subject=a%20b&Body=%20");
}

TEST (DesktopLauncher, TheOpenerGetsTheLinkAsOneArgumentAndNoneOfOurDescriptors)
{
    // Its constructor makes the recording script the desktop opener and its destructor resets
    // that, so it has to exist before the first link is opened.
    const RecordingOpener opener;

    // A descriptor of ours that is not close-on-exec, where the opener would see it.
    const int ours = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (ours, 0);
    // dup2 leaves the new descriptor without close-on-exec, and 7 lies in the range 3 to 9 that
    // the script looks through.
    ASSERT_EQ (::dup2 (ours, 7), 7);

    // If a shell expanded this, the touch would create a file named "pwned". ${IFS} stands in for
    // the space, because a web link with a real space is refused.
    const auto link = "https://" + getMakerWebHost() + "/a?b=$(touch${IFS}pwned);c='d'&e=`id`|f";
    EXPECT_FALSE (openLinkOnDesktop ("http://" + getMakerWebHost() + "/"));
    EXPECT_FALSE (openLinkOnDesktop ("file:///etc/passwd"));
    EXPECT_TRUE (openLinkOnDesktop (link));
    // The opener runs detached, so its record may be written after openLinkOnDesktop has returned.
    // The wait ends when the script has written its "end" line.
    ASSERT_TRUE (opener.waitForLaunches (1));
    // Comparing the whole list also covers the descriptors: if 7 had been inherited, a third line
    // "fd=7" would follow.
    EXPECT_EQ (opener.lines(), juce::StringArray (juce::String ("argc=1"), "arg=" + link));

    EXPECT_TRUE (revealFolderOnDesktop (opener.folder.getFile()));
    ASSERT_TRUE (opener.waitForLaunches (2));
    // Each launch leaves two lines here, argc and arg, since lines() drops "end". Index 3 is
    // therefore the argument of the second launch.
    EXPECT_EQ (opener.lines()[3], "arg=" + opener.folder.getFile().getFullPathName());
    EXPECT_FALSE (revealFolderOnDesktop (opener.record)); // a file, not a folder
    EXPECT_FALSE (revealFolderOnDesktop (opener.folder.getFile().getChildFile ("missing")));

    ::close (7);
    ::close (ours);
    // One link and one folder make two launches; the refused links and the two refused folders
    // must not appear in the record.
    EXPECT_EQ (opener.launches(), 2);
    EXPECT_FALSE (opener.folder.getFile().getChildFile ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST (DesktopLauncher, LeavesNoChildBehindAndReportsAProgramThatCannotStart)
{
    EXPECT_TRUE (launchDetachedProcess ({ "true" }));
    // Still running when waitpid is called below, which is what makes that check meaningful for a
    // live program.
    EXPECT_TRUE (launchDetachedProcess ({ "/bin/sleep", "0.2" }));

    // The intermediate process is reaped at once and the program belongs to the system:
    // this process has no child left, not even while the program still runs.
    errno = 0;
    // With WNOHANG, a running child would give 0 and an ended but unreaped one its process id.
    // Only a process without children gets -1 with ECHILD.
    EXPECT_EQ (::waitpid (-1, nullptr, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD);

    // A failed start must reach the caller as false although the program is started detached. The
    // cases are a name that is not found, a missing path, a file without execute permission and an
    // empty argument vector.
    EXPECT_FALSE (launchDetachedProcess ({ "vantroke-no-such-opener" }));
    EXPECT_FALSE (launchDetachedProcess ({ "/nonexistent/opener" }));
    EXPECT_FALSE (launchDetachedProcess ({ "/etc/passwd" })); // not executable
    EXPECT_FALSE (launchDetachedProcess ({}));
}
