// The newsletter sign-up request against a local server: what it posts, which answers
// count as signed up, that it never runs on the message thread, and that only an https
// endpoint is contacted.

#include "extras/share/SxNewsletterRequest.h"
#include "tests/extras/ExtrasTestSupport.h"
#include "tests/extras/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Posts sign-up requests over loopback and checks the result each one reports. A test builds an
// Outcome, gives startRequest a LoopbackPostTransport aimed at a port, and pumps messages until
// the callback has filled the Outcome. Where a LocalHttpServer answers, its status and delay are
// set before the request starts, and its list of received requests shows what was sent. The
// address and the port are separate: the URL is what the request checks and posts to, while the
// transport decides where the bytes go.
const juce::String endpoint ("https://newsletter.test/style/js/newsletterparams.php");

struct Outcome
{
    // Empty until the callback runs, so "no answer yet" stays distinct from a reported failure
    // (false).
    std::optional<bool> signedUp;
};

// The callback holds the outcome by reference, so the Outcome must outlive the request. Callers
// declare it first, which destroys it last.
std::unique_ptr<SxNewsletterSignupRequest> startRequest (Outcome& outcome, std::unique_ptr<SxHttpPostTransport> transport, const juce::String& email = "reader@example.org", const juce::String& address = endpoint)
{
    return std::make_unique<SxNewsletterSignupRequest> (
        address, email, "Vantroke", [&outcome] (bool ok)
        { outcome.signedUp = ok; },
        std::move (transport));
}

/** Form decoding as a server does it: '+' is a blank, %XX a byte. */
juce::String formValue (const juce::String& body, const juce::String& name)
{
    for (const auto& pair : juce::StringArray::fromTokens (body, "&", {}))
        if (pair.upToFirstOccurrenceOf ("=", false, false) == name)
            return juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false));

    // Tells an absent field from one sent with an empty value.
    return "<missing>";
}

// Timer callbacks run on the message thread, so ticks rises only while that thread is free to
// dispatch.
struct MessageThreadProbe : public juce::Timer
{
    MessageThreadProbe() { startTimer (10); }
    ~MessageThreadProbe() override { stopTimer(); }
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};
} // namespace

TEST (NewsletterRequest, PostsEmailThenMessageAsAFormAndA2xxAnswerSignsUp)
{
    LocalHttpServer server;
    // The '+' tests the escaping: sent raw, it would decode to a blank and the comparison below
    // would fail.
    const juce::String address ("first.last+news@example.org");

    for (const int status : { 200, 204 })
    {
        server.status = status;
        Outcome outcome;
        auto request = startRequest (outcome, std::make_unique<LoopbackPostTransport> (server.getPort()), address);
        ASSERT_TRUE (pumpUntil ([&]
                                { return outcome.signedUp.has_value(); },
                                20000));
        EXPECT_TRUE (*outcome.signedUp) << status;
        EXPECT_FALSE (request->isRunning());
    }

    // One server serves both rounds, so its list holds two requests and the first belongs to
    // status 200.
    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2);
    const auto& received = requests[0];
    EXPECT_TRUE (received.startsWith ("POST /style/js/newsletterparams.php HTTP/1.1\r\n")) << received;
    EXPECT_TRUE (received.containsIgnoreCase ("Content-Type: application/x-www-form-urlencoded")) << received;

    const auto body = received.fromFirstOccurrenceOf ("\r\n\r\n", false, false);
    EXPECT_TRUE (body.startsWith ("email=")) << body;
    EXPECT_LT (body.indexOf ("email="), body.indexOf ("&message=")) << body;
    EXPECT_EQ (formValue (body, "email"), address);
    EXPECT_EQ (formValue (body, "message"), "Vantroke");
    EXPECT_FALSE (body.contains ("@")) << "the address is escaped";
}

TEST (NewsletterRequest, RefusalsRedirectsAndUnreachableServersAreFailures)
{
    LocalHttpServer server;

    // None of these lies in 200..299; 100 falls below the range, the others above it.
    for (const int status : { 500, 403, 302, 100 })
    {
        server.status = status;
        Outcome outcome;
        auto request = startRequest (outcome, std::make_unique<LoopbackPostTransport> (server.getPort()));
        ASSERT_TRUE (pumpUntil ([&]
                                { return outcome.signedUp.has_value(); },
                                20000))
            << status;
        EXPECT_FALSE (*outcome.signedUp) << status;
    }

    // The redirect was not followed: one request per attempt reached the server.
    EXPECT_EQ (server.getRequests().size(), 4);

    // A port nobody listens on.
    int closedPort = 0;
    {
        // Binds a port and frees it at the end of the scope, leaving a number with no listener
        // behind it.
        LocalHttpServer gone;
        closedPort = gone.getPort();
    }

    Outcome unreachable;
    auto request = startRequest (unreachable, std::make_unique<LoopbackPostTransport> (closedPort));
    ASSERT_TRUE (pumpUntil ([&]
                            { return unreachable.signedUp.has_value(); },
                            20000));
    EXPECT_FALSE (*unreachable.signedUp);
}

TEST (NewsletterRequest, AnEndpointThatIsNotHttpsIsNeverContacted)
{
    // The last address has the right scheme but no host, so checking the prefix alone would let it
    // through.
    for (const juce::String address : { "http://newsletter.test/style/js/newsletterparams.php", "ftp://x/y", "", "https://" })
    {
        Outcome outcome;
        auto transport = std::make_unique<LoopbackPostTransport> (1);
        // Ownership moves to the request on the next line; this pointer is read only while the
        // request is in scope.
        auto* seen = transport.get();
        auto request = startRequest (outcome, std::move (transport), "a@b.c", address);
        ASSERT_TRUE (pumpUntil ([&]
                                { return outcome.signedUp.has_value(); }));
        EXPECT_FALSE (*outcome.signedUp) << address;
        EXPECT_TRUE (seen->postedUrl.isEmpty()) << address;
    }

    EXPECT_TRUE (getNewsletterEndpoint().startsWith ("https://"));
    EXPECT_TRUE (getNewsletterEndpoint().endsWith ("/style/js/newsletterparams.php"));
}

TEST (NewsletterRequest, TheMessageThreadKeepsRunningWhileTheServerTakesItsTime)
{
    LocalHttpServer server;
    server.delayMs = 800;
    MessageThreadProbe probe;
    Outcome outcome;
    auto request = startRequest (outcome, std::make_unique<LoopbackPostTransport> (server.getPort()));
    EXPECT_FALSE (outcome.signedUp.has_value()); // nothing is decided on the calling thread

    ASSERT_TRUE (pumpUntil ([&]
                            { return outcome.signedUp.has_value(); },
                            20000));
    EXPECT_TRUE (*outcome.signedUp);
    // A 10 ms timer could fire about 80 times in 800 ms; asking for 10 leaves room for a slow
    // machine.
    EXPECT_GE (probe.ticks, 10); // the probe kept ticking through the 800 ms wait
}

TEST (NewsletterRequest, DestroyingARunningRequestStopsItAndNeverReports)
{
    LocalHttpServer server;
    // Longer than the 5000 ms limit below, so a destructor that waited for the answer would fail
    // the test.
    server.delayMs = 6000;
    Outcome outcome;
    auto request = startRequest (outcome, std::make_unique<LoopbackPostTransport> (server.getPort()));
    // Waits until the server has the request, so the reset interrupts one that is under way.
    ASSERT_TRUE (pumpUntil ([&]
                            { return server.getRequests().size() == 1; }));

    const auto started = juce::Time::getMillisecondCounter();
    request.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
    // Gives a callback already queued the chance to run and be noticed; outcome is still alive
    // here.
    pumpMessages (50);
    EXPECT_FALSE (outcome.signedUp.has_value());
}
