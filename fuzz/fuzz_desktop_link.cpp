// The desktop opener's link check: whatever text a notification or a menu hands over,
// what passes is an https link to a listed host made of visible ASCII only, or a mail link
// to the support address without any blank or control character, so the opener never
// sees another place, an option or a second argument.

#include "platform/SxDesktopLauncher.h"

#include <cstdint>

namespace
{
bool allVisibleAscii (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 0x20 || *p >= 0x7f)
            return false;

    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    const auto length = (int) std::min<size_t> (size, 4096);

    if (! juce::CharPointer_UTF8::isValidString (chars, length))
        return 0;

    static const SxLinkPolicy policy { juce::StringArray ("www.orlomet.com", "flathub.org"), "support@orlomet.com" };
    const auto text = juce::String::fromUTF8 (chars, length);
    const auto link = makePermittedLink (text, policy);

    if (link.isEmpty())
        return 0;

    if (! allVisibleAscii (link) || link.startsWithChar ('-'))
        __builtin_trap();

    if (link.startsWithIgnoreCase ("https://"))
    {
        const auto rest = link.substring (8);
        const int end = rest.indexOfAnyOf ("/?#");
        const auto host = end < 0 ? rest : rest.substring (0, end);

        if (! host.equalsIgnoreCase ("www.orlomet.com") && ! host.equalsIgnoreCase ("flathub.org"))
            __builtin_trap();
    }
    else if (! link.startsWith ("mailto:") || ! link.substring (7).upToFirstOccurrenceOf ("?", false, false).equalsIgnoreCase ("support@orlomet.com"))
    {
        __builtin_trap();
    }

    // Checking a permitted link again changes nothing (a mail link's spaces are already sent).
    if (makePermittedLink (link, policy) != link)
        __builtin_trap();

    return 0;
}
