#pragma once

// A window with the application component and a picture in its view at a known zoom and
// offset, for the canvas tools and wizards: mouse gestures are given in picture pixels and
// sent through the window's peer, keys go to the application component as a user's would.

#include "core/geometry/SxTransform.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

/** The application component with the keyboard as the tests hold it: a key is down from its
    press until the release of the held keys (the key events themselves come through the
    window's peer).
*/
struct HeldKeysAppComponent : GenericAppComponent
{
    bool isKeyHeld (int keyCode) const override { return heldKeys.count (keyCode) > 0; }

    std::set<int> heldKeys;
};

class DocumentTestWindow : public KitTestWindow
{
public:
    /** A pictureWidth x pictureHeight picture of one packed colour (A, R, G, B bytes in memory)
        shown at zoom with its origin at (offsetX, offsetY) of the view.
    */
    DocumentTestWindow (int pictureWidth, int pictureHeight, uint32_t colour, float zoom, float offsetX, float offsetY)
        : KitTestWindow (1000, 700, new HeldKeysAppComponent())
    {
        loadPhoto (pictureWidth, pictureHeight);
        photo->fill (colour);
        app->setDocumentImage (photo.get());
        app->document->setZoomAndOffset (zoom, offsetX, offsetY);
        app->setWantsKeyboardFocus (true);

        // As after an opening: the component hands key changes to the tool only while its
        // edit controls are enabled (this stage has no preview for enableControls).
        app->controlsEnabled = true;
        pumpMessages();
    }

    GenericAppDocument& view() { return *app->document; }

    /** Window position of a picture point. */
    juce::Point<float> at (float imageX, float imageY)
    {
        const auto& v = view();
        return positionOf (*app->document, {}) + juce::Point<float> (v.zoom * imageX + v.offsetX, v.zoom * imageY + v.offsetY);
    }

    /** Window position of a view point. */
    juce::Point<float> atView (float viewX, float viewY) { return positionOf (*app->document, {}) + juce::Point<float> (viewX, viewY); }

    /** A mouse event with the given buttons; its keyboard modifiers are held while it is
        handled (JUCE reads them from the current modifier state, as the window system sets it).
    */
    void mouse (juce::Point<float> pos, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        sendMouse (pos, mods);
        juce::ModifierKeys::currentModifiers = {};
    }

    /** Press at from, drag through the steps (all with mods held), release at the last. */
    void gesture (juce::Point<float> from, std::initializer_list<juce::Point<float>> steps, juce::ModifierKeys mods = {})
    {
        waitPastDoubleClick();
        const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        mouse (from, held);
        auto last = from;

        for (const auto& p : steps)
            mouse (last = p, held);

        mouse (last, mods);
    }

    /** A click (press and release at one point) with mods held. */
    void clickAt (juce::Point<float> p, juce::ModifierKeys mods = {}) { gesture (p, {}, mods); }

    /** A key press (or an auto-repeat of a held key), delivered to the application
        component; the key stays down until releaseKey.
    */
    void holdKey (const juce::KeyPress& key)
    {
        heldKeys().insert (key.getKeyCode());
        pressKeyInto (*this, *app, key);
    }

    /** The release of the held keys, delivered to the application component. */
    void releaseKey()
    {
        heldKeys().clear();
        releaseOtherKey();
    }

    /** A key release the application component hears while the held keys stay down (as
        when another key goes up).
    */
    void releaseOtherKey()
    {
        ASSERT_TRUE (::takeKeyboardFocus (*this, *app));
        peer().handleKeyUpOrDown (false);
    }

    /** The held keys go up, but the release never reaches the component (as when the
        application keeps key changes for the selected layer while a render runs).
    */
    void releaseKeyUnheard() { heldKeys().clear(); }

    /** A key press and its release. */
    void typeKey (const juce::KeyPress& key)
    {
        holdKey (key);
        releaseKey();
    }

    /** The picture view as drawn now (ARGB, not premultiplied on read). */
    juce::Image snapshot() { return view().createComponentSnapshot (view().getLocalBounds(), true, 1.0f); }

private:
    std::set<int>& heldKeys() { return static_cast<HeldKeysAppComponent*> (app)->heldKeys; }
};

/** The first component named name at or below root (depth first), or null. */
inline juce::Component* findComponentNamed (juce::Component& root, const juce::String& name)
{
    if (root.getName() == name)
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findComponentNamed (*child, name))
            return found;

    return nullptr;
}

/** ARGB bytes in memory order packed as the images store them. */
inline uint32_t packedPixel (uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    const uint8_t bytes[4] = { a, r, g, b };
    uint32_t p;
    std::memcpy (&p, bytes, 4);
    return p;
}

/** Centre, size and orientation of a placed rectangle, to a hundredth of a pixel. */
inline void expectPlacement (const SxTransform& p, float cx, float cy, float w, float h, double orientation)
{
    EXPECT_NEAR (p.center.x, cx, 0.01f);
    EXPECT_NEAR (p.center.y, cy, 0.01f);
    EXPECT_NEAR (p.size.x, w, 0.01f);
    EXPECT_NEAR (p.size.y, h, 0.01f);
    EXPECT_NEAR (p.orientation, orientation, 1e-4);
}
