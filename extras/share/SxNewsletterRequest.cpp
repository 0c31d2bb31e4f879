/*
 * Posts a newsletter sign-up on a worker thread and reports success or failure once on the message
 * thread. The constructor builds the URL and starts the thread. There run stores the transport's
 * status in an atomic and triggers the async update, whose handler turns a code from 200 to 299
 * into true. An endpoint that is not permitted takes the same path with status 0, so the callback
 * still comes.
 */
#include "extras/share/SxNewsletterRequest.h"

#include "extras/notifications/SxNotificationFiles.h"

#ifndef VANTROKE_NEWSLETTER_ENDPOINT
#define VANTROKE_NEWSLETTER_ENDPOINT "https://www.orlomet.com/style/js/newsletterparams.php"
#endif

namespace
{
class WebPostTransport : public SxHttpPostTransport
{
public:
    int post (const juce::URL& url, int timeoutMs) override
    {
        {
            const juce::ScopedLock lock (streamLock);

            // stop() can come before the worker gets here; the flag stays set, so no stream is
            // opened then.
            if (stopped)
                return 0;

            stream = std::make_unique<juce::WebInputStream> (url, true);
            stream->withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);
        }

        // connect blocks; stop() may cancel it from another thread meanwhile.
        if (! stream->connect (nullptr))
            return 0;

        const int code = stream->getStatusCode();
        char buffer[4096];
        int total = 0;

        // The body is dropped; 16 full reads of 4096 bytes reach the limit.
        while (total < 64 * 1024)
        {
            const int got = stream->read (buffer, (int) sizeof (buffer));

            if (got <= 0)
                break;

            total += got;
        }

        return code;
    }

    void stop() override
    {
        const juce::ScopedLock lock (streamLock);
        stopped = true;

        if (stream != nullptr)
            stream->cancel();
    }

private:
    juce::CriticalSection streamLock;
    std::unique_ptr<juce::WebInputStream> stream;
    bool stopped = false;
};
} // namespace

std::unique_ptr<SxHttpPostTransport> makeWebPostTransport()
{
    return std::make_unique<WebPostTransport>();
}

juce::String getNewsletterEndpoint()
{
    return VANTROKE_NEWSLETTER_ENDPOINT;
}

//==============================================================================
juce::URL SxNewsletterSignupRequest::makeSignupUrl (const juce::String& endpoint, const juce::String& email, const juce::String& message)
{
    return juce::URL (endpoint).withParameter ("email", email).withParameter ("message", message);
}

SxNewsletterSignupRequest::SxNewsletterSignupRequest (const juce::String& endpoint, const juce::String& email, const juce::String& message, std::function<void (bool)> finished, std::unique_ptr<SxHttpPostTransport> transport)
    : juce::Thread ("SxNewsletterSignupRequest"), url (makeSignupUrl (endpoint, email, message)), secure (isPermittedNotificationAddress (endpoint)), onFinished (std::move (finished)), post (transport != nullptr ? std::move (transport) : makeWebPostTransport())
{
    startThread (juce::Thread::Priority::low);
}

SxNewsletterSignupRequest::~SxNewsletterSignupRequest()
{
    // Cancelling first keeps the unlimited wait below from lasting until the connection times out.
    // The pending update is cancelled last, because run can trigger one until its thread has
    // ended.
    post->stop();
    stopThread (-1);
    cancelPendingUpdate();
}

void SxNewsletterSignupRequest::run()
{
    // Only an https endpoint is contacted: the address travels in the request.
    status = secure ? post->post (url, timeoutMs) : 0;
    triggerAsyncUpdate();
}

void SxNewsletterSignupRequest::handleAsyncUpdate()
{
    if (reported)
        return;

    reported = true;
    const int code = status;

    // Calls a copy, so the callback may destroy this request, and with it onFinished, while it
    // runs.
    if (auto callback = onFinished)
        callback (code >= 200 && code <= 299);
}
