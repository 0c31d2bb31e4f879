#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** Where the program may send the desktop: the hosts of the web pages it links to and its
    own support mail address. The values come from the build settings.
*/
struct SxLinkPolicy
{
    juce::StringArray httpsHosts; // exact host names, compared without case
    juce::String supportAddress; // the one address a mailto link may name
};

/** The build's link policy: the maker's web host and the app store host, and the support
    address. Any thread.
*/
const SxLinkPolicy& getBuildLinkPolicy();

/** The maker's web host, e.g. "www.orlomet.com" (a build setting). */
juce::String getMakerWebHost();

/** The full https address of the maker's developer page in the platform's app store (a
    build setting).
*/
juce::String getStoreDeveloperPageLink();

/** The support mail address (a build setting). */
juce::String getSupportMailAddress();

/** The maker's page on a social network (https, a build setting; its host is one of the
    policy's hosts).
*/
juce::String getSocialPageLink();

/** The maker's newsletter sign-up web page (https, a build setting). */
juce::String getNewsletterPageLink();

/** Text for the query of a mailto link: every byte of its UTF-8 form outside RFC 6068's
    qchar set percent-encoded (a blank as %20), so it decodes to the same text. Any thread.
*/
juce::String encodeMailQueryText (const juce::String& text);

/** "mailto:" + the support address + "?Subject=" + the encoded subject + "&Body=" + the
    encoded body. Any thread.
*/
juce::String makeSupportMailLink (const juce::String& subject, const juce::String& body);

/** The link the desktop should open for a text, or an empty string when the text is
    refused. Accepted: an https link whose host is one of the policy's hosts (no user
    name, no port), and a mailto link to the policy's support address, whose query may
    hold spaces (sent as %20). A text with an at sign and no scheme is taken as a mail
    address. Everything else (http, file, other schemes, control characters, other hosts
    or addresses) is refused. Any thread.
*/
juce::String makePermittedLink (const juce::String& text, const SxLinkPolicy& policy);

/** Opens a permitted link with the desktop's opener (xdg-open) as one argument of an
    argument vector, never through a shell. Returns false when the link is refused or the
    opener could not be started. The opener runs detached (its own session, no inherited
    descriptors beyond 0 to 2) and is reaped. Message thread (or any thread).
*/
bool openLinkOnDesktop (const juce::String& text);

/** Shows an existing folder (absolute path) in the desktop's file browser through the
    opener. Returns false for anything that is not an existing folder or when the opener
    could not be started. Any thread.
*/
bool revealFolderOnDesktop (const juce::File& folder);

/** Starts program arguments[0] (searched on PATH when it holds no slash) with the whole
    argument vector, in a new session, with descriptors 3 and up closed, and returns once
    it has been started (true) or failed to start (false). The started program is never
    waited for: an intermediate process exits at once and is reaped here, so the program
    is adopted and reaped by the system. Any thread.
*/
bool launchDetachedProcess (const juce::StringArray& arguments);

/** Replaces the desktop opener (default "xdg-open"), for example with a program that
    records its arguments; an empty text restores the default. Any thread, though meant for
    set-up.
*/
void setDesktopOpenerProgram (const juce::String& program);
