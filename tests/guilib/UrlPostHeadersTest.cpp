// The Host and Connection lines that POST requests to the maker's web host carry. A small
// local proxy stands in for the network: it records each request the library sends.

#include "tests/guilib/GuiTestWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace
{
// Accepts one connection at a time, keeps the request's header block and answers "ok".
class RecordingProxy : private juce::Thread
{
public:
    RecordingProxy()
        : juce::Thread ("test proxy")
    {
        // Port 0 has the system choose a free port, which getPort() reports afterwards. Listening
        // starts before the thread does, so run() finds the socket ready and the port is known
        // once the constructor returns.
        listening = server.createListener (0, "127.0.0.1");
        startThread();
    }

    ~RecordingProxy() override
    {
        // The exit flag goes up first; closing the listener then wakes a waiting
        // waitForNextConnection() with null, which ends run(). The five seconds exceed the three
        // that run() may spend waiting on a silent client.
        signalThreadShouldExit();
        server.close();
        stopThread (5000);
    }

    bool isListening() const { return listening; }
    int getPort() const { return server.getBoundPort(); }

    // Hands over the recorded header block and leaves an empty string, so an empty result means
    // that no request was recorded since the last call. The lock is needed because run() writes on
    // its own thread.
    juce::String takeLastRequest()
    {
        const juce::ScopedLock sl (lock);
        return std::exchange (lastRequest, {});
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (server.waitForNextConnection());

            if (client == nullptr)
                return;

            juce::MemoryBlock received;
            char buffer[4096];

            // headers, then the body of the announced length
            while (! threadShouldExit() && client->waitUntilReady (true, 3000) == 1)
            {
                // With false, the read returns what has arrived instead of blocking until all 4096
                // bytes are filled.
                const auto n = client->read (buffer, (int) sizeof (buffer), false);

                if (n <= 0)
                    break;

                received.append (buffer, (size_t) n);
                const auto text = received.toString();
                const auto headerEnd = text.indexOf ("\r\n\r\n");

                if (headerEnd >= 0)
                {
                    // A request without this header gives an empty string and so a length of 0,
                    // which lets a GET end at its blank line.
                    const auto length = text.fromFirstOccurrenceOf ("Content-Length:", false, true).getIntValue();

                    // The 4 covers the blank line's "\r\n\r\n". For the body "a=1" the loop goes
                    // on until three more bytes have come, however the request was split over
                    // reads.
                    if ((int) received.getSize() >= headerEnd + 4 + length)
                        break;
                }
            }

            {
                // Recorded before the reply goes out: a client that has read the reply can then
                // count on takeLastRequest() seeing its request. The closing blank line is kept,
                // so the last header also ends in "\r\n".
                const juce::ScopedLock sl (lock);
                lastRequest = received.toString().upToFirstOccurrenceOf ("\r\n\r\n", true, false);
            }

            const juce::String reply ("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            client->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
        }
    }

    juce::StreamingSocket server;
    bool listening = false;
    juce::CriticalSection lock;
    juce::String lastRequest;
};

// Sends every request of the test through the proxy, and puts the environment back after.
class ThroughProxy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (proxy.isListening());
        saveAndSet ("http_proxy", "http://127.0.0.1:" + juce::String (proxy.getPort()));
        // An exclusion list inherited from the environment could let requests bypass the proxy, so
        // both spellings are removed.
        saveAndSet ("no_proxy", {});
        saveAndSet ("NO_PROXY", {});
    }

    void TearDown() override
    {
        for (auto& [name, value] : saved)
        {
            if (value.has_value())
                setenv (name.toRawUTF8(), value->toRawUTF8(), 1);
            else
                unsetenv (name.toRawUTF8());
        }
    }

    // Reads the reply to its end before taking the record. Returns an empty string if nothing
    // reached the proxy.
    juce::String send (const juce::URL& url, bool post)
    {
        const auto options = juce::URL::InputStreamOptions (post ? juce::URL::ParameterHandling::inPostData
                                                                 : juce::URL::ParameterHandling::inAddress)
                                 .withConnectionTimeoutMs (5000);

        if (auto stream = url.createInputStream (options))
            stream->readEntireStreamAsString();

        return proxy.takeLastRequest();
    }

    static bool hasLine (const juce::String& request, const juce::String& line)
    {
        // Compares whole lines, case and trailing spaces included.
        return juce::StringArray::fromLines (request).contains (line);
    }

    RecordingProxy proxy;

private:
    void saveAndSet (const juce::String& name, const juce::String& value)
    {
        // The old text is copied before the variable changes, since setenv may invalidate the
        // pointer from getenv. An unset variable is kept as nullopt, so that TearDown() removes it
        // rather than setting it empty.
        if (auto* old = std::getenv (name.toRawUTF8()))
            saved.emplace_back (name, juce::String (old));
        else
            saved.emplace_back (name, std::nullopt);

        if (value.isEmpty())
            unsetenv (name.toRawUTF8());
        else
            setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
    }

    std::vector<std::pair<juce::String, std::optional<juce::String>>> saved;
};

const juce::String makerHost (JUCE_MAKER_WEB_HOST);
} // namespace

TEST_F (ThroughProxy, APostToTheMakersHostEndsWithTheHostAndConnectionLines)
{
    const auto request = send (juce::URL ("http://" + makerHost + "/style/form.php").withPOSTData ("a=1"), true);
    ASSERT_TRUE (request.startsWith ("POST ")) << request;

    // The space after the host name is part of the expected line.
    EXPECT_TRUE (hasLine (request, "Host: " + makerHost + " ")) << request;
    EXPECT_TRUE (hasLine (request, "Connection: keep-alive")) << request;
    EXPECT_TRUE (hasLine (request, "Content-Type: application/x-www-form-urlencoded")) << request;
}

TEST_F (ThroughProxy, CallerContentTypeInAnyCaseIsNotRepeatedButTheAddedLinesStillCome)
{
    // The host is in capitals here, yet the expected Host line below has the spelling of
    // makerHost.
    const auto url = juce::URL ("http://" + makerHost.toUpperCase() + "/x").withPOSTData ("{}");
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                             .withExtraHeaders ("content-TYPE: application/json")
                             .withConnectionTimeoutMs (5000);

    if (auto stream = url.createInputStream (options))
        stream->readEntireStreamAsString();

    const auto request = proxy.takeLastRequest();
    ASSERT_TRUE (request.startsWith ("POST ")) << request;
    EXPECT_FALSE (request.containsIgnoreCase ("x-www-form-urlencoded")) << request;
    EXPECT_TRUE (hasLine (request, "Host: " + makerHost + " ")) << request;
    EXPECT_TRUE (hasLine (request, "Connection: keep-alive")) << request;
}

TEST_F (ThroughProxy, GetRequestsAndPostsToOtherHostsCarryNeitherLine)
{
    // Each case misses one condition: the first has the right host but is a GET, the second is a
    // POST to another host.
    for (const auto& [address, post] : { std::pair { "http://" + makerHost + "/notify/feed", false },
                                         std::pair { juce::String ("http://other.example/form"), true } })
    {
        const auto url = post ? juce::URL (address).withPOSTData ("a=1") : juce::URL (address);
        const auto request = send (url, post);
        // An empty request would pass both checks below without proving anything.
        ASSERT_TRUE (request.isNotEmpty()) << address;

        EXPECT_FALSE (request.contains ("Connection: keep-alive")) << request;
        EXPECT_FALSE (request.contains ("Host: " + makerHost + " \r\n")) << request;
    }
}
