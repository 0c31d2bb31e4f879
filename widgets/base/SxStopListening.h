#pragma once

//==============================================================================
/** Takes listener off each of the broadcasters (buttons, sliders, labels, combo boxes...);
    a null one is skipped. A component listening to its own children calls it in its
    destructor: the children go only after that, when a base deletes them, and one that
    loses the keyboard focus as it is taken out would report to the half-destroyed listener.
*/
template <typename Listener, typename... Broadcasters>
void stopListeningTo (Listener* listener, Broadcasters*... broadcasters)
{
    ((broadcasters != nullptr ? broadcasters->removeListener (listener) : void()), ...);
}
