#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

//==============================================================================
/**
    The one-window-per-user rule on a per-user Unix-domain socket. The first start binds
    the socket and listens; a later start connects, hands over its argument vector and
    ends. A socket left behind by a killed process (nobody answers) is replaced.

    The socket lies in $XDG_RUNTIME_DIR when that is an absolute path to a folder that only
    the user may enter, else in a private folder of ours (mode 0700) under the system's
    temporary folder; a folder that is not ours or is open to others is refused. Only a
    peer running as the same user is heard, and a hand-over is capped in size.
*/
namespace SxSingleInstance
{
/** The largest hand-over accepted, in bytes (the argument vector with its separators). */
inline constexpr int maxMessageBytes = 64 * 1024;

/** The socket file for the product: "<runtime folder>/<product>.instance". An empty
    file when no private folder is available (the rule is then not kept). Any thread.
*/
juce::File getDefaultSocketFile (const juce::String& productName);

/** The bytes a start sends: a header line, then each argument followed by a NUL.
    Arguments that would pass maxMessageBytes are left out.
*/
juce::MemoryBlock encodeArguments (const juce::StringArray& arguments);

/** The arguments of a hand-over, or false when the header is wrong, the block is larger
    than maxMessageBytes or an argument is not terminated or not well-formed UTF-8.
*/
bool decodeArguments (const juce::MemoryBlock& message, juce::StringArray& arguments);

/** Connects to the instance listening at socketFile and hands it the arguments; true once
    that instance confirmed receipt. False when nobody listens (none, or a stale socket).
    Blocks at most about two seconds. Any thread.
*/
bool sendToRunningInstance (const juce::File& socketFile, const juce::StringArray& arguments);

//==============================================================================
/** The listening end. While it lives, hand-overs arrive on the message thread, one call
    of the handler per later start, in the order they connected.
*/
class Listener
{
public:
    using Handler = std::function<void (const juce::StringArray&)>;

    /** Stops listening, joins the thread and removes the socket file. Message thread. */
    ~Listener();

    /** Binds socketFile (replacing a stale socket) and starts listening. Null when the
        socket cannot be bound, including when another instance answers there.
    */
    static std::unique_ptr<Listener> create (const juce::File& socketFile, Handler handler);

    const juce::File& getSocketFile() const noexcept { return socketFile; }

    struct Impl;

private:
    Listener (std::unique_ptr<Impl>, juce::File);
    std::unique_ptr<Impl> impl;
    juce::File socketFile;
    unsigned long boundInode = 0;
};

//==============================================================================
/** What a start does about the rule. */
enum class StartResult
{
    bound, // this process is the first: it listens now
    handedOver, // another instance took the arguments: this process ends
    notKept // no private folder or the socket could not be bound: run without the rule
};

/** Tries the running instance first; when none answers, binds and listens. The listener
    (set when bound) must be kept alive by the caller. Message thread.
*/
StartResult claimOrHandOver (const juce::File& socketFile, const juce::StringArray& arguments, Listener::Handler handler, std::unique_ptr<Listener>& listener);
} // namespace SxSingleInstance
