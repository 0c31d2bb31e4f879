#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the tests of outgoing requests: it records each
// request (request line, headers, body) and answers with a given status after a delay, or
// with the document served at the request's path.

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>

class LocalHttpServer : private juce::Thread
{
public:
    LocalHttpServer()
        : juce::Thread ("LocalHttpServer")
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LocalHttpServer() override
    {
        signalThreadShouldExit();
        listener.close();
        notify();
        stopThread (5000);
    }

    int getPort() const { return listener.getBoundPort(); }

    /** The request as received: request line and headers, a blank line, then the body. */
    juce::StringArray getRequests() const
    {
        const juce::ScopedLock lock (requestLock);
        return requests;
    }

    /** Serves body (status 200) at the path; a path without a document answers 404 once
        any is served.
    */
    void serve (const juce::String& path, const juce::MemoryBlock& body)
    {
        const juce::ScopedLock lock (requestLock);
        documents[path] = body;
    }

    void serve (const juce::String& path, const juce::String& text) { serve (path, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())); }

    /** The recorded requests whose request line starts with the text (e.g. "POST /a"). */
    int countRequests (const juce::String& requestLineStart) const
    {
        int n = 0;

        for (const auto& r : getRequests())
            n += r.startsWith (requestLineStart) ? 1 : 0;

        return n;
    }

    std::atomic<int> status { 200 };
    std::atomic<int> delayMs { 0 };

private:
    /** The document for the request's path, when any is served: true with the body, or
        true with status 404 for an unknown path.
    */
    bool findDocument (const juce::String& request, int& code, juce::MemoryBlock& body)
    {
        const juce::ScopedLock lock (requestLock);

        if (documents.empty())
            return false;

        const auto path = request.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
        const auto found = documents.find (path);
        code = found != documents.end() ? 200 : 404;
        body = found != documents.end() ? found->second : juce::MemoryBlock();
        return true;
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client == nullptr)
                continue;

            const auto request = readRequest (*client);

            {
                const juce::ScopedLock lock (requestLock);
                requests.add (request);
            }

            wait (delayMs); // notify ends the wait when the server closes
            int documentCode = 0;
            juce::MemoryBlock document;

            if (findDocument (request, documentCode, document))
            {
                juce::String head;
                head << "HTTP/1.1 " << documentCode << " X\r\nContent-Length: " << (int) document.getSize() << "\r\nConnection: close\r\n\r\n";
                writeAll (*client, head.toRawUTF8(), head.getNumBytesAsUTF8());
                writeAll (*client, document.getData(), document.getSize());

                client->close();
                continue;
            }

            const int code = status;
            juce::String answer;
            answer << "HTTP/1.1 " << code << " X\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n";

            if (code >= 300 && code < 400)
                answer << "Location: http://127.0.0.1:" << getPort() << "/elsewhere\r\n";

            answer << "\r\nok";
            client->write (answer.toRawUTF8(), (int) answer.getNumBytesAsUTF8());
            client->close();
        }
    }

    /** One write may take only part of a large body. */
    static void writeAll (juce::StreamingSocket& client, const void* data, size_t size)
    {
        for (size_t done = 0; done < size;)
        {
            const int sent = client.write (static_cast<const char*> (data) + done, (int) juce::jmin ((size_t) 65536, size - done));

            if (sent <= 0)
                return;

            done += (size_t) sent;
        }
    }

    static juce::String readRequest (juce::StreamingSocket& client)
    {
        juce::MemoryBlock data;
        char buffer[4096];
        int bodyStart = -1, contentLength = 0;

        while (client.waitUntilReady (true, 2000) == 1)
        {
            const int got = client.read (buffer, sizeof (buffer), false);

            if (got <= 0)
                break;

            data.append (buffer, (size_t) got);
            const auto text = data.toString();

            if (bodyStart < 0 && (bodyStart = text.indexOf ("\r\n\r\n")) >= 0)
            {
                bodyStart += 4;

                for (const auto& line : juce::StringArray::fromLines (text.substring (0, bodyStart)))
                    if (line.startsWithIgnoreCase ("Content-Length:"))
                        contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
            }

            if (bodyStart >= 0 && (int) data.getSize() >= bodyStart + contentLength)
                break;
        }

        return data.toString();
    }

    juce::StreamingSocket listener;
    juce::CriticalSection requestLock;
    juce::StringArray requests;
    std::map<juce::String, juce::MemoryBlock> documents;
};

#include "extras/share/SxNewsletterRequest.h"

/** The program's own transport, sent to the local server: the https endpoint's path and
    parameters go unchanged to http://127.0.0.1:<port>.
*/
class LoopbackPostTransport : public SxHttpPostTransport
{
public:
    explicit LoopbackPostTransport (int p)
        : port (p)
    {
    }

    int post (const juce::URL& url, int timeoutMs) override
    {
        postedUrl = url.toString (true);
        auto local = juce::URL ("http://127.0.0.1:" + juce::String (port) + "/" + url.getSubPath());
        const auto names = url.getParameterNames();
        const auto values = url.getParameterValues();

        for (int i = 0; i < names.size(); ++i)
            local = local.withParameter (names[i], values[i]);

        return real->post (local, timeoutMs);
    }

    void stop() override { real->stop(); }

    int port;
    juce::String postedUrl;
    std::unique_ptr<SxHttpPostTransport> real = makeWebPostTransport();
};
