#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

//==============================================================================
/** Sends one form POST and reports its HTTP status, or 0 when no answer arrived. The
    transport must follow no redirect and give up after timeoutMs without progress; stop
    tells it to give up now (it may be called from another thread, more than once).
*/
class SxHttpPostTransport
{
public:
    virtual ~SxHttpPostTransport() = default;

    /** Posts url's parameters as an url-encoded form body; the answer is read (at most
        64 KB) and dropped. Worker thread.
    */
    virtual int post (const juce::URL& url, int timeoutMs) = 0;

    /** Ends a post in progress (it returns 0). Any thread. */
    virtual void stop() = 0;
};

/** The program's transport: JUCE's web stream, no redirects followed, connection and
    stall time-out timeoutMs.
*/
std::unique_ptr<SxHttpPostTransport> makeWebPostTransport();

/** The newsletter endpoint (a build setting: https on the maker's web host, path
    "/style/js/newsletterparams.php"). Any thread.
*/
juce::String getNewsletterEndpoint();

//==============================================================================
/** One newsletter sign-up: an https POST of "email" and "message" (in that order) to the
    endpoint on a worker thread. finished(true) follows an HTTP 2xx answer; anything else
    (no https endpoint, no answer, a refusal, a redirect, the time-out) gives
    finished(false). finished runs on the message thread and never after the request
    was destroyed; destroying a running request stops it and waits for its worker. Create
    and destroy on the message thread.
*/
class SxNewsletterSignupRequest : private juce::Thread,
                                  private juce::AsyncUpdater
{
public:
    static constexpr int timeoutMs = 10000;

    /** Starts the request at once. A null transport takes makeWebPostTransport. */
    SxNewsletterSignupRequest (const juce::String& endpoint, const juce::String& email, const juce::String& message, std::function<void (bool)> finished, std::unique_ptr<SxHttpPostTransport> transport = {});
    ~SxNewsletterSignupRequest() override;

    /** True until finished has been called. */
    bool isRunning() const noexcept { return ! reported; }

    /** The form the request sends: endpoint with the two parameters. Any thread. */
    static juce::URL makeSignupUrl (const juce::String& endpoint, const juce::String& email, const juce::String& message);

private:
    void run() override;
    void handleAsyncUpdate() override;

    juce::URL url;
    bool secure = false;
    std::function<void (bool)> onFinished;
    std::unique_ptr<SxHttpPostTransport> post;
    std::atomic<int> status { 0 };
    bool reported = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxNewsletterSignupRequest)
};
