// Bounds expressions given to the string form of Component::setBounds: any text must leave
// the component with sane bounds or unchanged, never crash, including when the parent or a
// named sibling moves afterwards and when a layout rebuilds the text from its parts.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    const auto length = (int) std::min<size_t> (size, 8192);

    if (! juce::CharPointer_UTF8::isValidString (chars, length))
        return 0;

    const auto text = juce::String::fromUTF8 (chars, length);

    juce::Component parent, sibling, child;
    parent.setSize (640, 480);
    sibling.setComponentID ("sibling");
    parent.addAndMakeVisible (sibling);
    parent.addAndMakeVisible (child);
    sibling.setBounds (10, 10, 50, 50);

    child.setBounds (text);
    parent.setSize (800, 600);
    sibling.setBounds (20, 30, 40, 50);

    // the kit's layout controllers put a new top into a kept four-part expression
    const auto parts = juce::StringArray::fromTokens (child.lastBoundsExpression, ",", "");

    if (parts.size() == 4)
        child.setBounds (parts[0] + ", 17, " + parts[2] + ", " + parts[3]);

    const auto bounds = child.getBounds();

    if (std::abs (bounds.getX()) > 2000000 || bounds.getWidth() < 0 || bounds.getWidth() > 3000000)
        __builtin_trap();

    return 0;
}
