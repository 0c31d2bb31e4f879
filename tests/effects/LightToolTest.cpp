// The light tool on the real picture view: bulbs and their buttons, dragging, the call-out
// and the reset button, driven by mouse and key events through the window's peer. The
// expected places and directions come from the tool's rules worked by hand or by the small
// reference below; the two-touch paths use a view of our own that lists the touches.

#include "core/image/SxImageRgbaBytes.h"
#include "effects/SxLight.h"
#include "effects/SxShading.h"
#include "effects/tools/SxLightTool.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colour/SxColorChipSliders.h"
#include "widgets/layout/SxLayoutComponent.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/sliders/SxLabelSliders.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// The horizon is just under the square root of 2. Measured in half widths and half heights, a
// picture corner lies at (1, 1), which is that far from the centre, so the ellipse of this radius
// passes through the corners.
constexpr double pi = 3.14159265358979323846;
constexpr double horizon = 1.4142133;

// The picture: 400 x 300 at zoom 1, its top-left pixel at view (100, 100), so it covers view
// pixels 100..499 across and 100..399 down; its centre is (299.5, 249.5).
constexpr double centreX = 299.5, centreY = 249.5, halfWidth = 200.0, halfHeight = 150.0;

/** Where the bulb of a light with these angles sits: the corner ellipse at elevation 0. */
juce::Point<double> bulbCentre (double azimuth, double elevation)
{
    // Azimuth counts full turns and elevation quarter turns. The default light (-0.375, 0.5) gives
    // -135 and 45 degrees, so both products are -0.5 and the bulb sits at about (158.1, 143.4).
    const double a = azimuth * 2.0 * pi, e = elevation * pi * 0.5;
    const double fx = std::clamp (std::cos (a) * std::cos (e) * horizon, -horizon, horizon);
    const double fy = std::clamp (std::sin (a) * std::cos (e) * horizon, -horizon, horizon);
    return { halfWidth * fx + centreX, halfHeight * fy + centreY };
}

/** The direction (azimuth, elevation) of a bulb dropped at a view point off the centre. */
std::pair<double, double> directionAt (double x, double y)
{
    // Undoes bulbCentre: after scaling by the half sizes and the horizon, the distance from the
    // centre is the cosine of the elevation. For (158.1, 143.4) both parts are -0.5, the length is
    // 0.707, and the result is again (-0.375, 0.5). At the centre itself the length is 0 and the
    // division below has no meaning.
    const double fx = (x - centreX) / halfWidth / horizon, fy = (y - centreY) / halfHeight / horizon;
    const double l = std::sqrt (fx * fx + fy * fy);
    // The cap keeps acos in its domain for points beyond the ellipse, where the length exceeds 1;
    // they get the lowest elevation and keep their azimuth.
    return { std::atan2 (fy / l, fx / l) / (2.0 * pi), std::acos (std::min (l, 0.99999)) / (pi / 2.0) };
}

// Keeps the reported lights in order of arrival. Comparing a whole list with one expected pointer
// therefore checks both which light was reported and that it was reported once.
struct LightLog : public SxLightToolCallback
{
    void lightsChanged (SxLight* light) override { changed.push_back (light); }
    void lightSelected (SxLight* light) override { selected.push_back (light); }
    void refresh() override { ++refreshes; }

    void clear()
    {
        changed.clear();
        selected.clear();
    }

    std::vector<SxLight*> changed, selected;
    int refreshes = 0;
};

/** Lies over the picture view and notes when the window repaints a given point of it. */
struct PaintWatcher : public juce::Component
{
    // Mouse events pass through to the view underneath, so watching does not change what the tool
    // receives.
    PaintWatcher() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override
    {
        // A repaint of part of the window paints with a clip around that part, so the flag is
        // raised when the clip's bounding box holds the point. The point is in this component's
        // own coordinates.
        if (g.getClipBounds().contains (watched))
            repainted = true;
    }

    juce::Point<int> watched;
    bool repainted = false;
};

// Paints the component into an image on the spot, with no need for messages to run, so it also
// works while a button is held down. At scale 1 an image pixel is a view pixel, and places can be
// used as they are.
juce::Image componentShot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Compares exactly, with no tolerance. Images of different sizes give -1 rather than 0, so a test
// that expects 0 fails on them too.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    int count = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += da.getPixelColour (x, y) != db.getPixelColour (x, y) ? 1 : 0;

    return count;
}

/** The 22 x 22 box of a button centred at (cx, cy), as whole pixels. */
juce::Rectangle<float> buttonBox (double cx, double cy)
{
    // Truncates after subtracting. The clone button of the default light is centred at (183.1,
    // 131.4), which gives a box from (172, 120). Whole pixels matter because a fractional place
    // would blend the image's edges and spoil the exact comparison.
    return juce::Rectangle<int> ((int) (cx - 11.0), (int) (cy - 11.0), 22, 22).toFloat();
}

juce::Rectangle<float> bulbBox (juce::Point<double> p)
{
    // Truncates before subtracting, in the opposite order to buttonBox. The two orders differ once
    // the result is negative: at x = 5.5 this gives -50, while subtracting first would give -49.
    // The default light's box starts at (103, 85).
    return juce::Rectangle<int> ((int) p.x - 55, (int) p.y - 58, 110, 116).toFloat();
}

// Searches depth first below the parent, which is not tested itself. A child with the right name
// but another type does not end the search; its own children are looked through next. Returns null
// when nothing fits.
template <typename Type>
Type* findChildNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            if (auto* found = dynamic_cast<Type*> (child))
                return found;

        if (auto* found = findChildNamed<Type> (*child, name))
            return found;
    }

    return nullptr;
}

//==============================================================================
class LightToolTest : public ::testing::Test
{
protected:
    LightToolTest()
    {
        window.loadPhoto (400, 300);
        // An even colour with a red of 106 lets the paint test tell the warm bulb from the picture
        // by its red alone.
        window.photo->fill (0x6a7c90ffu); // opaque slate blue
        window.app->setDocumentImage (window.photo.get());
        // Zoom 1 and this offset are what the centre and half-size constants above are worked out
        // from; changing one means changing the others.
        document().setZoomAndOffset (1.0f, 100.0f, 100.0f);

        const auto icon = getKitImage (uiImageToolLight);
        tool = std::make_unique<SxLightTool> ("lightTool", icon, icon, icon, &log, &shading);
        window.app->setCurrentTool (static_cast<SxTool*> (tool.get()));
        // Selecting the tool reports the selected light, so the messages are run and the log
        // emptied afterwards. Each test then starts with no reports.
        pumpMessages();
        log.clear();
    }

    ~LightToolTest() override
    {
        // The application lets go of the tool while it still exists. Messages run once more after
        // it is deleted, while the window, shading and log are still alive.
        window.app->setCurrentTool ((SxTool*) nullptr);
        tool.reset();
        pumpMessages();
    }

    GenericAppDocument& document() { return *window.app->document; }

    /** A view point of the picture view in window coordinates. */
    juce::Point<float> at (double x, double y)
    {
        // Input goes to the window, while the expected places are in view coordinates, so each
        // press and move passes through this conversion.
        return window.getLocalPoint (&document(), juce::Point<float> ((float) x, (float) y));
    }

    // Waiting first keeps the press from joining an earlier one as a double click. The pointer
    // goes by way of the midpoint, so the tool sees two moves, and messages run only after the
    // release.
    void drag (juce::Point<double> from, juce::Point<double> to)
    {
        window.waitPastDoubleClick();
        window.press (at (from.x, from.y));
        window.dragTo (at ((from.x + to.x) / 2.0, (from.y + to.y) / 2.0));
        window.dragTo (at (to.x, to.y));
        window.release (at (to.x, to.y));
        pumpMessages();
    }

    void clickAt (juce::Point<double> p)
    {
        window.waitPastDoubleClick();
        window.click (at (p.x, p.y));
        pumpMessages();
    }

    // The list takes the new light over, and the reference holds until the light is removed or the
    // list cleared. No selection is changed here; tests that need another light selected set the
    // flags themselves.
    SxLight& addLight (float azimuth, float elevation)
    {
        auto* light = new SxLight (azimuth, elevation);
        shading.lights.add (light);
        return *light;
    }

    // Needs a list that is not empty. The tests count on a new SxShading holding one light, and
    // call this without adding any.
    SxLight& firstLight() { return *shading.lights.getFirst(); }

    // Works from the light's present direction, so the result differs before and after a drag; a
    // test that needs the old place has to keep it.
    juce::Point<double> centreOf (const SxLight& light)
    {
        return bulbCentre (light.lightDirection.azimuth, light.lightDirection.elevation);
    }

    /** The picture view as painted without the tool's overlay. */
    juce::Image pictureWithoutOverlay()
    {
        // The flag is needed just while the snapshot paints and is put back at once, or the later
        // shots would lack the overlay as well. The copy gives the caller pixels of its own to
        // draw on.
        document().suppressToolPaint = true;
        auto shot = componentShot (document()).createCopy();
        document().suppressToolPaint = false;
        return shot;
    }

    /** The picture with the bulbs and buttons drawn where the rules put them: each selected
        bulb at opacity 0.85 with its buttons at 1, the others at 1.
    */
    juce::Image expectedOverlay (bool hideButtons = false, bool showEdit = true)
    {
        // Starts from the real picture without the overlay and draws on it in list order, so where
        // bulbs overlap the later light lies on top. It does not look at lightsHidden; tests with
        // hidden bulbs compare with pictureWithoutOverlay instead.
        auto image = pictureWithoutOverlay();
        juce::Graphics g (image);

        for (auto* light : shading.lights)
        {
            const auto p = centreOf (*light);
            g.setOpacity (light->selected ? 0.85f : 1.0f);
            g.drawImage (getKitImage (light->selected ? uiImageToolLightBulbActive : uiImageToolLightBulb), bulbBox (p));

            if (! light->selected || hideButtons)
                continue;

            // The opacity stays set in the graphics context, so without this the buttons would be
            // drawn at the bulb's 0.85.
            g.setOpacity (1.0f);

            // Delete is drawn for the selected light when there is another light to keep. It sits
            // 28 pixels above the bulb, or takes the place on the left when there is no edit
            // button there.
            if (shading.lights.size() > 1)
                g.drawImage (getKitImage (uiImageButnClose), showEdit ? buttonBox (p.x, p.y - 28.0) : buttonBox (p.x - 25.0, p.y - 12.0));

            g.drawImage (getKitImage (uiImageButnClone), buttonBox (p.x + 25.0, p.y - 12.0));

            if (showEdit)
                g.drawImage (getKitImage (uiImageButnEdit), buttonBox (p.x - 25.0, p.y - 12.0));
        }

        return image;
    }

    // Looks the box up afresh each time, so it gives null once the box has left the application's
    // component tree.
    SxCallOutBox* openCallout() { return findChildNamed<SxCallOutBox> (*window.app, "LightEditCalloutBox"); }

    // The order of these members matters: the tool holds pointers to the shading and the log, so
    // both are declared before it and destroyed after it.
    KitTestWindow window;
    SxShading shading;
    LightLog log;
    std::unique_ptr<SxLightTool> tool;
};

//==============================================================================
TEST_F (LightToolTest, BulbSitsWhereItsDirectionPoints)
{
    struct Case
    {
        float azimuth, elevation;
        double x, y;
    };

    // Worked by hand: the default light lies half way to the top-left corner ellipse
    // (cos 135 deg x cos 45 deg = -0.5, times 1.4142133); elevation 1 is the centre.
    const Case cases[] = { { -0.375f, 0.5f, 299.5 - 200.0 * 0.70710665, 249.5 - 150.0 * 0.70710665 },
                           { 0.3f, 1.0f, 299.5, 249.5 },
                           { 0.0f, 0.0f, 299.5 + 200.0 * 1.4142133, 249.5 },
                           { 0.25f, 0.0f, 299.5, 249.5 + 150.0 * 1.4142133 },
                           { 0.5f, 0.0f, 299.5 - 200.0 * 1.4142133, 249.5 } };

    for (const auto& c : cases)
    {
        // This light is not in the shading's list; the conversion works on the light it is handed
        // and needs no selection.
        SxLight light (c.azimuth, c.elevation);
        const auto p = tool->getLightViewPosition (&light);
        EXPECT_NEAR (p.x, c.x, 1.0e-3) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR (p.y, c.y, 1.0e-3) << c.azimuth << " " << c.elevation;
    }

    // However low or odd the elevation, a bulb never leaves the corner ellipse's box.
    for (const float elevation : { -1.0f, -0.25f, 0.0f, 2.0f, 3.7f })
    {
        // By the formula in bulbCentre, an elevation of 2 has a cosine of -1 and lands on the far
        // side of the ellipse, while 3.7 gives about 0.89. The values outside 0 to 1 therefore
        // fold back instead of running off.
        for (const float azimuth : { -0.5f, -0.125f, 0.125f, 0.375f })
        {
            SxLight light (azimuth, elevation);
            const auto p = tool->getLightViewPosition (&light);
            EXPECT_LE (std::abs (p.x - centreX), halfWidth * horizon + 1.0e-3);
            EXPECT_LE (std::abs (p.y - centreY), halfHeight * horizon + 1.0e-3);
        }
    }
}

TEST_F (LightToolTest, DirectionFromAViewPoint)
{
    struct Case
    {
        double x, y, azimuth, elevation;
    };

    // acos (0.99999) / (pi / 2) = 0.0028470525 is the lowest elevation; 75 pixels below
    // the centre is 0.35355 of the horizon: acos (0.35355) / (pi / 2) = 0.7699465.
    const Case cases[] = { { 299.5, 249.5 + 75.0, 0.25, 0.7699465 },
                           { 299.5 + 200.0 * 1.4142133, 249.5, 0.0, 0.0028470525 },
                           { 10.0, 600.0, 0.3382696, 0.0028470525 },
                           { 299.5 - 100.0, 249.5, 0.5, std::acos (0.5 / 1.4142133) / (pi / 2.0) } };

    for (const auto& c : cases)
    {
        SxLight light;
        tool->setLightFromViewPosition (&light, { (float) c.x, (float) c.y, 1.0f, 0.0f, 0.0f, 0.0f });
        // The sign is dropped because -0.5 and 0.5 turns are the same direction, and a point
        // straight left of the centre may give either. The round trip further down checks the
        // signs. The point (10, 600) lies outside the ellipse, so it gets the lowest elevation but
        // an azimuth of its own.
        EXPECT_NEAR (std::abs (light.lightDirection.azimuth), c.azimuth, 1.0e-5) << c.x << ", " << c.y;
        EXPECT_NEAR (light.lightDirection.elevation, c.elevation, 1.0e-5) << c.x << ", " << c.y;
    }

    // Straight overhead: elevation 1, the azimuth it had.
    SxLight overhead (0.3f, 0.2f);
    // The centre has no direction to take an azimuth from, so the light has to keep its 0.3 while
    // the elevation goes to 1.
    tool->setLightFromViewPosition (&overhead, { 299.5f, 249.5f, 1.0f, 0.0f, 0.0f, 0.0f });
    EXPECT_FLOAT_EQ (overhead.lightDirection.azimuth, 0.3f);
    EXPECT_FLOAT_EQ (overhead.lightDirection.elevation, 1.0f);

    // Placing a bulb and reading its direction back gives the direction.
    for (const float azimuth : { -0.45f, -0.2f, 0.05f, 0.3f })
    {
        // The values stay clear of both ends: below about 0.0028 the elevation would be capped,
        // and at 1 the azimuth would be lost. The azimuths likewise avoid the half turn, where the
        // sign could flip.
        for (const float elevation : { 0.02f, 0.4f, 0.9f })
        {
            SxLight light (azimuth, elevation), back (0.0f, 0.0f);
            tool->setLightFromViewPosition (&back, tool->getLightViewPosition (&light));
            EXPECT_NEAR (back.lightDirection.azimuth, azimuth, 1.0e-4);
            EXPECT_NEAR (back.lightDirection.elevation, elevation, 1.0e-4);
        }
    }
}

TEST_F (LightToolTest, PaintsEachBulbAndTheSelectedBulbsButtons)
{
    struct Case
    {
        bool secondLight, hideButtons, showEdit;
    };

    // These two join the light that the shading starts with. The pointers taken below stay good
    // while the list holds the lights, and are not used again after the last case removes them.
    addLight (0.1f, 0.3f);
    addLight (0.3f, 0.6f);
    auto* second = shading.lights[1];
    auto* third = shading.lights[2];

    // The single-light case comes last: it removes the other two.
    for (const auto& c : { Case { true, false, true }, Case { true, true, true }, Case { true, false, false }, Case { false, false, true } })
    {
        if (! c.secondLight && shading.lights.size() > 1)
        {
            // Passing true has the list delete the light as well as drop it.
            shading.lights.removeObject (third, true);
            shading.lights.removeObject (second, true);
        }

        tool->hideLightButtons = c.hideButtons;
        tool->showEditButton = c.showEdit;
        // The shot is taken after both switches are set, since painting reads them and
        // expectedOverlay is given the same values.
        const auto shot = componentShot (document());
        EXPECT_EQ (differingPixels (shot, expectedOverlay (c.hideButtons, c.showEdit)), 0)
            << c.secondLight << c.hideButtons << c.showEdit;

        // The bulb is really there: its glass is warm and bright over the blue picture.
        const auto p = centreOf (firstLight());
        // The expected image is drawn from the same kit images, so an empty bulb image would match
        // itself. The glass is therefore checked by colour, 3 pixels above the centre; the
        // picture's own red is 106 and cannot pass 200.
        const auto glass = shot.getPixelAt ((int) p.x, (int) p.y - 3);
        EXPECT_GT (glass.getRed(), 200) << glass.toDisplayString (true);
    }
}

TEST_F (LightToolTest, ReleasingABulbMovesItsLightFromFivePixelsOn)
{
    struct Case
    {
        double offset;
        bool moves;
    };

    // The offsets lie on both sides of the limit: 4 pixels count as a click on the bulb, 5 already
    // as a move.
    for (const auto& c : { Case { 4.0, false }, Case { 5.0, true }, Case { 30.0, true } })
    {
        // Each case starts from a fresh light, as the case before may have moved its own. The old
        // light is gone after this, so references to it must not be kept.
        shading.lights.clear();
        auto& light = addLight (-0.375f, 0.5f);
        light.selected = true;
        log.clear();

        const auto bulb = centreOf (light);
        // The press is on a whole pixel, so it misses the bulb's exact centre by a fraction, here
        // about (0.08, 0.43). That difference is the grab, which the tool has to keep or the bulb
        // would jump to the pointer.
        const juce::Point<double> press (std::floor (bulb.x), std::floor (bulb.y)), grab = bulb - press;
        pumpMessages();

        // No messages are pumped while the button is down: the window system would end the
        // gesture where its own pointer is.
        window.waitPastDoubleClick();
        window.press (at (press.x, press.y));
        window.dragTo (at (press.x + c.offset, press.y));

        // While dragging, the bulb follows the pointer and the light itself stays.
        auto following = pictureWithoutOverlay();
        {
            juce::Graphics g (following);
            const auto p = bulb + juce::Point<double> (c.offset, 0.0);
            g.setOpacity (0.85f);
            g.drawImage (getKitImage (uiImageToolLightBulbActive), bulbBox (p));
            g.setOpacity (1.0f);
            g.drawImage (getKitImage (uiImageButnClone), buttonBox (p.x + 25.0, p.y - 12.0));
            g.drawImage (getKitImage (uiImageButnEdit), buttonBox (p.x - 25.0, p.y - 12.0));
        }
        // Holds for the 4 pixel case too: the bulb follows the pointer from the start, and whether
        // the light moves is settled at the release.
        EXPECT_EQ (differingPixels (componentShot (document()), following), 0) << c.offset;
        EXPECT_FLOAT_EQ (light.lightDirection.azimuth, -0.375f);

        window.release (at (press.x + c.offset, press.y));
        pumpMessages();

        if (c.moves)
        {
            // Adding the grab gives the bulb's own centre after the move. For 30 pixels that is
            // about (188.1, 143.4), a direction of roughly -0.356 and 0.561.
            const auto expected = directionAt (press.x + c.offset + grab.x, press.y + grab.y);
            EXPECT_NEAR (light.lightDirection.azimuth, expected.first, 1.0e-5) << c.offset;
            EXPECT_NEAR (light.lightDirection.elevation, expected.second, 1.0e-5) << c.offset;
            // One report for the whole gesture, however many moves it had.
            EXPECT_EQ (log.changed, std::vector<SxLight*> { &light });
        }
        else
        {
            EXPECT_FLOAT_EQ (light.lightDirection.azimuth, -0.375f);
            EXPECT_FLOAT_EQ (light.lightDirection.elevation, 0.5f);
            EXPECT_TRUE (log.changed.empty());
        }

        // After the short drag this also shows that the bulb has gone back to its old place.
        EXPECT_EQ (differingPixels (componentShot (document()), expectedOverlay()), 0) << c.offset;
    }
}

TEST_F (LightToolTest, BulbDroppedBeyondTheCornerEllipseLiesOnIt)
{
    auto& light = firstLight();
    // The target is beyond the ellipse: scaled by the half sizes and the horizon it is about
    // (-0.99, -1.08) from the centre, a length near 1.47.
    drag (centreOf (light), { 20.0, 20.0 });

    // The same cap as in directionAt. The next line holds it to the number used in the direction
    // test, so the two cannot drift apart.
    const double lowest = std::acos (0.99999) / (pi / 2.0);
    EXPECT_NEAR (lowest, 0.0028470525, 1.0e-9);
    EXPECT_NEAR (light.lightDirection.elevation, lowest, 1.0e-6);
    EXPECT_NEAR (light.lightDirection.azimuth, directionAt (20.0, 20.0).first, 1.0e-4);
    ASSERT_EQ (log.changed.size(), 1u);

    // The bulb is drawn on the corner ellipse, not where it was dropped.
    const auto p = tool->getLightViewPosition (&light);
    // Scaled by the ellipse's half axes, the sum of squares is 1 on the ellipse. The capped
    // elevation gives 0.99999 squared, about 0.99998, which is within the tolerance.
    const double rx = (p.x - centreX) / (halfWidth * horizon), ry = (p.y - centreY) / (halfHeight * horizon);
    EXPECT_NEAR (rx * rx + ry * ry, 1.0, 1.0e-4);
    EXPECT_EQ (differingPixels (componentShot (document()), expectedOverlay()), 0);
}

TEST_F (LightToolTest, ClicksOnThePictureHideAndShowTheBulbs)
{
    // Far from the default bulb near (158, 143) and its buttons, so the click hits just the
    // picture.
    const auto empty = juce::Point<double> (450.0, 350.0);
    clickAt (empty);
    EXPECT_TRUE (tool->lightsHidden);
    EXPECT_EQ (differingPixels (componentShot (document()), pictureWithoutOverlay()), 0);

    clickAt (empty);
    EXPECT_FALSE (tool->lightsHidden);
    EXPECT_EQ (differingPixels (componentShot (document()), expectedOverlay()), 0);

    // Selecting the tool always shows them and reports the selected light.
    clickAt (empty);
    window.app->setCurrentTool ((SxTool*) nullptr);
    log.clear();
    window.app->setCurrentTool (static_cast<SxTool*> (tool.get()));
    EXPECT_FALSE (tool->lightsHidden);
    EXPECT_EQ (log.selected, std::vector<SxLight*> { &firstLight() });
    EXPECT_TRUE (log.changed.empty());
}

TEST_F (LightToolTest, DeleteButtonNeedsASecondLight)
{
    // Worked out at each call from the light selected at that moment, so the second use below
    // points at the third light's button.
    const auto deletePoint = [this]
    {
        const auto p = centreOf (*tool->getSelectedLight());
        return juce::Point<double> (p.x, p.y - 28.0);
    };

    // Alone, the light has no delete button: the press there hits nothing.
    clickAt (deletePoint());
    EXPECT_EQ (shading.lights.size(), 1);
    EXPECT_TRUE (log.changed.empty());
    EXPECT_TRUE (tool->lightsHidden);
    // The limit also holds for a direct call, not just for the hidden button.
    tool->deleteSelectedLight();
    EXPECT_EQ (shading.lights.size(), 1);

    // The press that hit nothing has hidden the bulbs, so they are shown again before the next
    // click on a button.
    tool->lightsHidden = false;
    auto& second = addLight (0.1f, 0.3f);
    auto& third = addLight (0.3f, 0.6f);
    // The flags are set by hand, so the first light's has to be cleared to keep one light
    // selected.
    firstLight().selected = false;
    third.selected = true;
    clickAt (deletePoint());

    // The third light has been deleted and its reference is dead from here on. The selection goes
    // to the first light, not to the neighbour, and both reports name that light rather than the
    // deleted one.
    ASSERT_EQ (shading.lights.size(), 2);
    EXPECT_EQ (shading.lights[1], &second);
    EXPECT_TRUE (firstLight().selected);
    EXPECT_FALSE (second.selected);
    EXPECT_EQ (log.changed, std::vector<SxLight*> { &firstLight() });
    EXPECT_EQ (log.selected, std::vector<SxLight*> { &firstLight() });
}

TEST_F (LightToolTest, DuplicateAddsAJitteredCopyUpToTheLimit)
{
    auto& original = firstLight();
    // Two values unlike the defaults, so that finding them in the copy shows they were carried
    // over.
    original.shadowHeight = 7.0f;
    original.lightColor = 0x11223344u;
    const auto p = centreOf (original);
    clickAt ({ p.x + 25.0, p.y - 12.0 });

    ASSERT_EQ (shading.lights.size(), 2);
    auto* copy = shading.lights[1];
    EXPECT_FALSE (original.selected);
    EXPECT_TRUE (copy->selected);
    EXPECT_EQ (copy->shadowHeight, 7.0f);
    EXPECT_EQ (copy->lightColor, 0x11223344u);
    EXPECT_EQ (log.changed, std::vector<SxLight*> { copy });
    EXPECT_EQ (log.selected, std::vector<SxLight*> { copy });

    // Each copy moves by random x 0.05 - 0.0025 on both angles, never past the list's limit.
    while (shading.lights.size() < SxShading::maxLights)
        tool->duplicateSelectedLight();

    // The selection moves to each new copy, so each light is compared with the one before it and
    // not with the original. With a random number from 0 up to 1, a step lies from -0.0025 up to,
    // but not including, 0.0475; the small margin allows for float rounding.
    for (int i = 1; i < shading.lights.size(); ++i)
    {
        for (const auto& [from, to] : { std::pair { shading.lights[i - 1]->lightDirection.azimuth, shading.lights[i]->lightDirection.azimuth },
                                        std::pair { shading.lights[i - 1]->lightDirection.elevation, shading.lights[i]->lightDirection.elevation } })
        {
            EXPECT_GE (to - from, -0.0025f - 1.0e-6f) << i;
            EXPECT_LT (to - from, 0.0475f) << i;
        }

        EXPECT_EQ (shading.lights[i]->selected, i == shading.lights.size() - 1);
    }

    // With the list full, a further request leaves the list as it is and reports nothing.
    log.clear();
    tool->duplicateSelectedLight();
    EXPECT_EQ (shading.lights.size(), SxShading::maxLights);
    EXPECT_TRUE (log.changed.empty());
}

TEST_F (LightToolTest, EditOpensTheCalloutOnlyForTheLightStillSelected)
{
    auto& other = addLight (0.1f, 0.3f);
    const auto p = centreOf (firstLight());
    const juce::Point<double> edit (p.x - 25.0, p.y - 12.0);

    // The selection moves on between press and release: no call-out.
    window.waitPastDoubleClick();
    // Pressed on the first light's edit button, with the flags then changed by hand before the
    // release. The tool therefore has to check the selection again when the button comes up.
    window.press (at (edit.x, edit.y));
    firstLight().selected = false;
    other.selected = true;
    window.release (at (edit.x, edit.y));
    pumpMessages();
    EXPECT_EQ (openCallout(), nullptr);

    other.selected = false;
    firstLight().selected = true;
    clickAt (edit);
    auto* box = openCallout();
    ASSERT_NE (box, nullptr);
    // The argument false asks whether the box is modal at all, not whether it is the foremost
    // modal component.
    EXPECT_TRUE (box->isCurrentlyModal (false));
    EXPECT_FLOAT_EQ (box->backgroundAlpha, 0.75f);
    EXPECT_EQ (tool->calloutLayout->getWidth(), 250);
    EXPECT_EQ (tool->calloutLayout->getHeight(), 165);

    // Hanging below the bulb: it points at the anchor 25 + 10 pixels under the bulb.
    const int anchorY = (int) (p.y + 25.0);
    EXPECT_GE (box->getY(), anchorY + 10);
    EXPECT_LE (box->getY(), anchorY + 40);

    // Its rows are bound to the light: a slider drag ends in one report.
    auto* height = findChildNamed<SxLabelSlider> (*box, "shadowHeightSlider");
    ASSERT_NE (height, nullptr);
    log.clear();
    // The press is at the middle of the slider and the drag goes to near its right end, so the
    // value has to rise. Both points are turned into window coordinates, where the input is sent.
    const auto track = height->slider->getLocalBounds().reduced (8, 0);
    window.waitPastDoubleClick();
    window.press (window.getLocalPoint (height->slider, track.getCentre().toFloat()));
    window.dragTo (window.getLocalPoint (height->slider, juce::Point<float> ((float) track.getRight(), (float) track.getCentreY())));
    window.release (window.getLocalPoint (height->slider, juce::Point<float> ((float) track.getRight(), (float) track.getCentreY())));
    pumpMessages();
    // Press and move both act on the slider, yet one report is expected, and by then the light
    // holds the slider's value. The checks after it want more than 10 and a whole number.
    EXPECT_EQ (log.changed, std::vector<SxLight*> { &firstLight() });
    EXPECT_EQ (firstLight().shadowHeight, (float) height->slider->getValue());
    EXPECT_GT (firstLight().shadowHeight, 10.0f);
    EXPECT_EQ (firstLight().shadowHeight, std::round (firstLight().shadowHeight));

    // A colour chosen at a chip is stored in the light and reported.
    auto* lightRow = findChildNamed<SxColorChipSelectionSlider> (*box, "lightColorSlider");
    ASSERT_NE (lightRow, nullptr);
    log.clear();
    // Calls the row's handler directly, as though the chip had delivered a colour, so no colour
    // picker has to be opened.
    lightRow->colorPicked (lightRow->picker, 0x204060ffu);
    EXPECT_EQ (firstLight().lightColor, 0x204060ffu);
    EXPECT_EQ (log.changed, std::vector<SxLight*> { &firstLight() });

    // A picture to look at: the bulbs with the open call-out.
    juce::FileOutputStream out (juce::File (VANTROKE_BINARY_DIR).getChildFile ("light-tool.png"));
    // A JUCE file stream opens an existing file at its end. Going to the start and truncating
    // replaces the picture of an earlier run instead of adding to it.
    out.setPosition (0);
    out.truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (componentShot (*window.app), out));

    // Escape closes it; it is deleted once its dismissal has returned.
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    // The key press starts the dismissal but the box is deleted later, so messages have to run
    // until it can no longer be found.
    EXPECT_TRUE (pumpUntil ([this]
                            { return openCallout() == nullptr; }));
    // The tool must not hold on to the box or its layout after they are gone, and a modal
    // component left open would keep input from the rest of the window.
    EXPECT_EQ (tool->calloutBox.getComponent(), nullptr);
    EXPECT_EQ (tool->calloutLayout, nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (LightToolTest, CalloutOpensAboveTheBulbWhenItWouldLeaveTheWindow)
{
    struct Case
    {
        float bulbY;
        bool above;
    };

    // The window is 600 high and the rows 165: below while anchor + 10 + 165 <= 600, the
    // anchor lying 25 pixels under the bulb; otherwise above, pointing at anchor - 60.
    for (const auto& c : { Case { 300.5f, false }, Case { 401.5f, true }, Case { 455.0f, true } })
    {
        auto& light = firstLight();
        // Sets the direction straight from a view point, with no mouse gesture. Even 455 is 205.5
        // pixels below the centre, within the 212.1 that the ellipse allows, so the bulb stays at
        // the height given.
        tool->setLightFromViewPosition (&light, { 299.5f, c.bulbY, 1.0f, 0.0f, 0.0f, 0.0f });
        tool->showLightCallout (&light);
        auto* box = openCallout();
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (window.app->getLocalBounds().contains (box->getBounds())) << c.bulbY;

        const int anchorY = (int) (c.bulbY + 25.0f);

        if (c.above)
        {
            // For the second case the tip is at 426 - 60 = 366, so the box starts above that and
            // its bottom edge lies from 366 to 391, the margin taking in its arrow and border.
            EXPECT_LT (box->getY(), anchorY - 60) << c.bulbY;
            EXPECT_GE (box->getBottom(), anchorY - 60) << c.bulbY;
            EXPECT_LE (box->getBottom(), anchorY - 60 + 25) << c.bulbY;
        }
        else
        {
            EXPECT_GE (box->getY(), anchorY + 10) << c.bulbY;
        }

        window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
        // The next case looks the box up by name, so the old one has to be gone first or it could
        // be found instead.
        ASSERT_TRUE (pumpUntil ([this]
                                { return openCallout() == nullptr; }));
    }
}

TEST_F (LightToolTest, ResetLeavesOneSelectedDefaultLight)
{
    // Values and a selection unlike the default's, spread over three lights, so that a reset which
    // merely kept one of them would show up below.
    addLight (0.1f, 0.3f).shadowRadius = 3.0f;
    addLight (0.2f, 0.9f);
    firstLight().selected = false;
    shading.lights[2]->selected = true;

    SxComponent strip ("toolStrip");
    window.app->addAndMakeVisible (strip);
    strip.setBounds (660, 560, 200, 27);
    tool->addResetButton (&strip);
    auto* reset = findChildNamed<SxImageButton> (strip, "resetLightButton");
    ASSERT_NE (reset, nullptr);
    // The button is centred in the strip's height: (27 - 21) / 2 = 3.
    EXPECT_EQ (reset->getBounds(), juce::Rectangle<int> (0, 3, 38, 21));
    EXPECT_EQ (reset->getTooltip(), "Reset to one default light.");

    window.clickWithPointer (window.positionOf (*reset, { 19, 10 }));
    pumpMessages();

    ASSERT_EQ (shading.lights.size(), 1);
    const auto& light = firstLight();
    EXPECT_TRUE (light.selected);
    EXPECT_FLOAT_EQ (light.lightDirection.azimuth, -0.375f);
    EXPECT_FLOAT_EQ (light.lightDirection.elevation, 0.5f);
    EXPECT_EQ (light.lightColor, 0xFFFFFF7Fu);
    EXPECT_EQ (light.shadowRadius, 10.0f);
    // The log was empty before the click, as adding lights directly reports nothing. The light is
    // read from the list afterwards, since the reset may have replaced the one that was there.
    EXPECT_EQ (log.changed, std::vector<SxLight*> { shading.lights[0] });
    window.app->removeChildComponent (&strip);
}

TEST_F (LightToolTest, ControlsTakeTheFormOfTheirLayout)
{
    struct Case
    {
        bool embedded;
        int layoutHeight;
        bool lightRow, shadowRows, softnessRow;
        int calloutHeight;
        juce::StringArray rows; // top to bottom
        juce::String lightChipTip;
    };

    const juce::String shortTip ("Change light color."), tallTip ("Changes light temperature and colorcast.");
    // The first four cases use the call-out, whose height follows the rows shown: 30 less without
    // the light row, 40 less without softness. With the shadow rows off, softness goes as well
    // even though its own switch is on. The last two are embedded in a given layout; there the
    // switches do not count, and the layout's height decides between two paired rows and four
    // single ones.
    const Case cases[] = {
        { false, 0, true, true, true, 165, { "lightColorSlider", "shadowColorStrengthSlider", "shadowHeightSlider", "shadowRadiusSlider" }, shortTip },
        { false, 0, false, true, true, 135, { "shadowColorStrengthSlider", "shadowHeightSlider", "shadowRadiusSlider" }, shortTip },
        { false, 0, true, false, true, 65, { "lightColorSlider" }, shortTip },
        { false, 0, true, true, false, 125, { "lightColorSlider", "shadowColorStrengthSlider", "shadowHeightSlider" }, shortTip },
        { true, 300, true, true, true, 0, { "lightColorSlider", "shadowHeightSlider" }, shortTip },
        { true, 500, false, false, false, 0, { "lightColorSlider", "shadowColorStrengthSlider", "shadowHeightSlider", "shadowRadiusSlider" }, tallTip },
    };

    for (const auto& c : cases)
    {
        tool->showLightRow = c.lightRow;
        tool->showShadowRows = c.shadowRows;
        tool->showSoftnessRow = c.softnessRow;
        // Lives until the end of the case, so the tool has to let go of it before then.
        std::unique_ptr<SxLayoutComponent> embedded;

        if (c.embedded)
        {
            embedded = std::make_unique<SxLayoutComponent> (1, 0);
            embedded->setSize (256, c.layoutHeight);
            tool->setOptionsLayout (embedded.get());
            tool->buildLightControls (&firstLight());
        }
        else
        {
            tool->showLightCallout (&firstLight());
            EXPECT_EQ (tool->calloutLayout->getHeight(), c.calloutHeight);
        }

        // Rows by their tops; a pair shares one top.
        auto& layout = *tool->calloutLayout;
        std::vector<std::pair<int, juce::String>> tops;

        // Looked up by the shared slider type because the rows are of different classes; rows that
        // a case leaves out are skipped.
        for (const auto* name : { "lightColorSlider", "shadowColorStrengthSlider", "shadowHeightSlider", "shadowRadiusSlider" })
            if (auto* row = findChildNamed<SxSlider> (layout, name))
                tops.emplace_back (layout.getLocalPoint (row, juce::Point<int>()).y, name);

        // The sort has to be stable: two sliders with the same top keep the order of the name
        // list, so the expected names are the first of each pair.
        std::stable_sort (tops.begin(), tops.end(), [] (auto& a, auto& b)
                          { return a.first < b.first; });
        juce::StringArray firstOfEachRow;

        // Takes a name whenever the top differs from the one before, which turns the four embedded
        // sliders of the low layout into two rows.
        for (size_t i = 0; i < tops.size(); ++i)
            if (i == 0 || tops[i].first != tops[i - 1].first)
                firstOfEachRow.add (tops[i].second);

        EXPECT_EQ (firstOfEachRow, c.rows) << c.embedded << c.layoutHeight << c.lightRow << c.shadowRows << c.softnessRow;
        // A call-out gives each slider a row of its own, so the counts agree; the embedded form
        // has all four sliders in both heights.
        EXPECT_EQ ((int) tool->lightSliders.size(), c.embedded ? 4 : c.rows.size());

        if (auto* lightRow = findChildNamed<SxColorChipSelectionSlider> (layout, "lightColorSlider"))
        {
            EXPECT_EQ (lightRow->picker->getTooltip(), c.lightChipTip);
        }

        if (auto* softness = findChildNamed<SxLabelSlider> (layout, "shadowRadiusSlider"))
        {
            EXPECT_EQ (softness->slider->getMaximum(), 25.0);
            EXPECT_EQ (softness->slider->getInterval(), 1.0);
        }

        if (c.embedded)
        {
            // Passing null removes the controls while their layout still exists. The flag and the
            // pointer are then reset, since the layout is deleted at the end of this case and the
            // next one may open a call-out.
            tool->buildLightControls (nullptr);
            EXPECT_TRUE (tool->lightSliders.empty());
            tool->embeddedLayout = false;
            tool->calloutLayout = nullptr;
        }
        else
        {
            window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
            ASSERT_TRUE (pumpUntil ([this]
                                    { return openCallout() == nullptr; }));
        }
    }
}

//==============================================================================
/** A picture view of our own that lists the touches the test says are down: the only way to
    have two, since the window system gives one mouse source.
*/
class TouchDocument : public SxAppDocumentAccess
{
public:
    juce::Component& getDocumentComponent() override { return view; }
    float getZoom() const override { return 1.0f; }
    void setMouseInterceptCallback (GenericAppDocumentMouseInterceptCallback*) override {}
    GenericAppDocumentMouseInterceptCallback* getMouseInterceptCallback() const override { return nullptr; }
    uint32_t getImagePixelAtViewPoint (float, float) const override { return 0; }
    // The same place and zoom as in the fixture above, so bulbCentre gives the right places for
    // this view too.
    juce::Point<float> viewToImagePosition (float x, float y) const override { return { x - 100.0f, y - 100.0f }; }
    // The number of fingers comes from this list and not from the event handed to the tool, so a
    // test updates it before it calls a handler.
    std::vector<juce::MouseEvent> getActiveMouseEvents() const override { return touches; }

    SxStrokePoint imageToViewPoint (const SxStrokePoint& p) const noexcept override
    {
        // Copies the whole point and shifts just x and y, so its other values pass through
        // unchanged.
        auto out = p;
        out.x += 100.0f;
        out.y += 100.0f;
        return out;
    }

    SxStrokePoint viewToImagePoint (const SxStrokePoint& p) const noexcept override
    {
        auto out = p;
        out.x -= 100.0f;
        out.y -= 100.0f;
        return out;
    }

    juce::Point<int> getShownImageSize() const override { return { 400, 300 }; }
    void scrollBy (int, int) override {}
    void setZoom (float, bool) override {}
    void fitInWindow (bool) override {}
    void animateZoomTo (float, juce::Point<float>, bool) override {}

    /** A touch at a view point, as the view hands it on. */
    juce::MouseEvent touchAt (juce::Point<double> p)
    {
        const auto pos = p.toFloat();
        // Each touch has the same mouse source and its press position equals its present one, so a
        // moved touch carries no drag distance. The tool has to remember where the press was. The
        // event points to this object's view, which must outlive it.
        return { juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, juce::Time::getCurrentTime(), pos, juce::Time::getCurrentTime(), 1, false };
    }

    /** Says which touches are down (mouse events can be copied, not assigned). */
    void setTouches (std::initializer_list<juce::MouseEvent> down)
    {
        touches.clear();

        for (const auto& e : down)
            touches.push_back (e);
    }

    juce::Component view;
    std::vector<juce::MouseEvent> touches;
};

TEST (LightToolTwoTouch, ASecondTouchSuspendsTheBulbUntilAllAreUp)
{
    SxShading shading;
    LightLog log;
    // Needs no window or icons, because the handlers are called directly and nothing is painted.
    SxLightTool tool ("lightTool", {}, {}, {}, &log, &shading);
    TouchDocument view;
    tool.document = &view;
    auto& light = *shading.lights.getFirst();
    const auto bulb = bulbCentre (light.lightDirection.azimuth, light.lightDirection.elevation);

    // First finger on the bulb, a second one joins and both move; the second lifts, then the first.
    const auto first = view.touchAt (bulb);
    // The list is set before the handler is called, with the new finger already in it.
    view.setTouches ({ first });
    tool.mouseDown (first);
    EXPECT_EQ (tool.pressAction, SxLightTool::pressDragBulb);

    const auto second = view.touchAt ({ 400.0, 300.0 });
    view.setTouches ({ first, second });
    tool.mouseDown (second);
    EXPECT_TRUE (tool.twoTouchActive);
    // A move of (60, 40) is far beyond the 5 pixel limit, so the light would change if this still
    // counted as dragging the bulb.
    tool.mouseDrag (view.touchAt (bulb + juce::Point<double> (60.0, 40.0)));

    view.setTouches ({ first });
    tool.mouseUp (second);
    // One finger is still down, and the gesture stays suspended rather than turning back into a
    // drag.
    EXPECT_TRUE (tool.twoTouchActive);

    view.setTouches ({});
    // The last release ends the gesture with neither of the usual results: the light keeps its
    // direction although the finger moved, and the bulbs are not hidden as after a tap.
    tool.mouseUp (view.touchAt (bulb + juce::Point<double> (60.0, 40.0)));
    EXPECT_FALSE (tool.twoTouchActive);
    EXPECT_EQ (tool.pressAction, SxLightTool::pressNothing);
    EXPECT_FALSE (tool.lightsHidden);
    EXPECT_FLOAT_EQ (light.lightDirection.azimuth, -0.375f);
    EXPECT_FLOAT_EQ (light.lightDirection.elevation, 0.5f);
    EXPECT_TRUE (log.changed.empty());

    // One finger again: a tap beside the bulbs hides them.
    const auto tap = view.touchAt ({ 450.0, 350.0 });
    // Shows that no state is left over: the next single touch works as a plain tap again.
    view.setTouches ({ tap });
    tool.mouseDown (tap);
    view.setTouches ({});
    tool.mouseUp (tap);
    EXPECT_TRUE (tool.lightsHidden);
}
TEST (LightToolTwoTouch, AReleaseRepaintsTheWholeView)
{
    // Driven through the tool's own handlers, so messages may run between press and release.
    GuiTestWindow window (700, 600);
    SxShading shading;
    LightLog log;
    SxLightTool tool ("lightTool", {}, {}, {}, &log, &shading);
    TouchDocument view;
    tool.document = &view;
    // The view has to be in a real window here, as a component that is not on screen gets no
    // repaints.
    window.addAndMakeVisible (view.view);
    view.view.setBounds (0, 0, 644, 600);

    // A corner far from the bulb: only a repaint of the whole view reaches it.
    PaintWatcher watcher;
    view.view.addAndMakeVisible (watcher);
    watcher.setBounds (view.view.getLocalBounds());
    // Inside the 644 x 600 view, but hundreds of pixels from the bulb near (158, 143), so
    // repainting around the bulb would not reach it.
    watcher.watched = { 600, 560 };

    auto& light = *shading.lights.getFirst();
    const auto bulb = bulbCentre (light.lightDirection.azimuth, light.lightDirection.elevation);
    const auto press = view.touchAt (bulb);
    view.setTouches ({ press });
    tool.mouseDown (press);
    // Four pixels are below the limit, so the light does not change and the repaint cannot be owed
    // to a changed light.
    const auto moved = view.touchAt (bulb + juce::Point<double> (4.0, 0.0));
    view.setTouches ({ moved });
    tool.mouseDrag (moved);
    // Lets the repaints from the press and the drag finish before the flag is cleared, so that
    // what is seen afterwards comes from the release.
    pumpMessages (100);

    watcher.repainted = false;
    view.setTouches ({});
    tool.mouseUp (moved);
    EXPECT_TRUE (pumpUntil ([&]
                            { return watcher.repainted; }));
    EXPECT_FLOAT_EQ (light.lightDirection.azimuth, -0.375f);
    EXPECT_FLOAT_EQ (light.lightDirection.elevation, 0.5f);
    EXPECT_TRUE (log.changed.empty());
    view.view.removeChildComponent (&watcher);
}
} // namespace
