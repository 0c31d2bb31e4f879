// The selective-mask wizard's three tips pages: a small landscape with, on each page, what
// one step of the wizard does to it (keep marks in green, drop marks in red, the finished
// selection tinted blue), drawn from paths and gradients only.

#include "FunStuffPictures.h"

#include "../TexNoise.h"

#include <stdexcept>

namespace
{
using namespace juce;

const Rectangle<float> scene { 40.0f, 40.0f, 600.0f, 330.0f };

/** The outline of the far hills and the land below them. */
Path farHills()
{
    Path far;
    far.startNewSubPath (scene.getX(), 290.0f);
    far.cubicTo (180.0f, 190.0f, 330.0f, 230.0f, 460.0f, 250.0f);
    far.cubicTo (540.0f, 262.0f, 600.0f, 230.0f, scene.getRight(), 240.0f);
    far.lineTo (scene.getBottomRight());
    far.lineTo (scene.getBottomLeft());
    far.closeSubPath();
    return far;
}

/** Sky, sun, two hills and a tree: the picture every page works on. */
void drawScene (Graphics& g)
{
    const juce::Graphics::ScopedSaveState state (g);
    Path frame;
    frame.addRoundedRectangle (scene, 14.0f);
    g.reduceClipRegion (frame);

    g.setGradientFill (juce::ColourGradient (Colour (120, 170, 225), scene.getX(), scene.getY(), Colour (222, 236, 246), scene.getX(), scene.getBottom(), false));
    g.fillRect (scene);
    g.setColour (Colour (250, 214, 120));
    g.fillEllipse (470.0f, 80.0f, 80.0f, 80.0f);

    const auto far = farHills();
    g.setColour (Colour (104, 150, 96));
    g.fillPath (far);

    Path near;
    near.startNewSubPath (scene.getX(), 340.0f);
    near.cubicTo (220.0f, 280.0f, 420.0f, 320.0f, scene.getRight(), 300.0f);
    near.lineTo (scene.getBottomRight());
    near.lineTo (scene.getBottomLeft());
    near.closeSubPath();
    g.setColour (Colour (70, 118, 66));
    g.fillPath (near);

    g.setColour (Colour (96, 70, 48));
    g.fillRect (196.0f, 200.0f, 14.0f, 80.0f);
    g.setColour (Colour (46, 96, 52));
    g.fillEllipse (160.0f, 130.0f, 86.0f, 96.0f);
}

/** A translucent brush mark along a wave through the middle of the scene. */
void drawMark (Graphics& g, Colour colour, float y)
{
    Path wave;
    wave.startNewSubPath (110.0f, y);
    wave.cubicTo (200.0f, y - 50.0f, 280.0f, y + 40.0f, 360.0f, y - 10.0f);
    wave.cubicTo (420.0f, y - 45.0f, 480.0f, y + 20.0f, 540.0f, y - 5.0f);
    g.setColour (colour.withAlpha (0.5f));
    g.strokePath (wave, PathStrokeType (34.0f, PathStrokeType::curved, PathStrokeType::rounded));
}

/** A round badge at the lower right with a symbol path stroked white. */
void drawBadge (Graphics& g, Colour colour, const Path& symbol)
{
    const Rectangle<float> disc { 560.0f, 380.0f, 80.0f, 80.0f };
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (disc.translated (3.0f, 4.0f));
    g.setColour (colour);
    g.fillEllipse (disc);
    g.setColour (juce::Colours::white);
    g.strokePath (symbol, PathStrokeType (9.0f, PathStrokeType::curved, PathStrokeType::rounded));
}

/** The brush (a handle and a tip) or the eraser (a slanted block) at the lower left. */
void drawToolIcon (Graphics& g, bool eraser)
{
    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (-0.7f, 100.0f, 420.0f));

    if (eraser)
    {
        g.setColour (Colour (236, 120, 130));
        g.fillRoundedRectangle (60.0f, 395.0f, 60.0f, 46.0f, 6.0f);
        g.setColour (Colour (240, 240, 240));
        g.fillRoundedRectangle (118.0f, 395.0f, 34.0f, 46.0f, 6.0f);
        return;
    }

    g.setColour (Colour (150, 104, 62));
    g.fillRoundedRectangle (40.0f, 410.0f, 90.0f, 16.0f, 7.0f);
    g.setColour (Colour (190, 190, 200));
    g.fillRect (128.0f, 406.0f, 18.0f, 24.0f);
    Path tip;
    tip.startNewSubPath (146.0f, 404.0f);
    tip.quadraticTo (190.0f, 418.0f, 146.0f, 432.0f);
    tip.closeSubPath();
    g.setColour (Colour (40, 170, 70));
    g.fillPath (tip);
}

Image page (int w, int h, int number)
{
    Image image (Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        Graphics g (image);
        g.setGradientFill (juce::ColourGradient (Colour (58, 58, 62), 0.0f, 0.0f, Colour (34, 34, 38), 0.0f, (float) h, false));
        g.fillAll();
        drawScene (g);

        Path symbol;

        if (number == 1)
        {
            drawMark (g, Colour (0, 255, 0), 250.0f);
            drawToolIcon (g, false);
            symbol.startNewSubPath (600.0f, 396.0f);
            symbol.lineTo (600.0f, 444.0f);
            symbol.startNewSubPath (576.0f, 420.0f);
            symbol.lineTo (624.0f, 420.0f);
            drawBadge (g, Colour (40, 170, 70), symbol);
        }
        else if (number == 2)
        {
            drawMark (g, Colour (0, 255, 0), 250.0f);
            drawMark (g, Colour (255, 0, 0), 120.0f);
            drawToolIcon (g, true);
            symbol.startNewSubPath (576.0f, 420.0f);
            symbol.lineTo (624.0f, 420.0f);
            drawBadge (g, Colour (205, 60, 60), symbol);
        }
        else
        {
            // The kept area tinted blue; the tick says the mask is ready to apply.
            const juce::Graphics::ScopedSaveState state (g);
            g.setColour (Colour (0, 0, 255).withAlpha (0.55f));
            g.fillPath (farHills());
            symbol.startNewSubPath (578.0f, 420.0f);
            symbol.lineTo (594.0f, 436.0f);
            symbol.lineTo (622.0f, 404.0f);
            drawBadge (g, Colour (50, 110, 220), symbol);
        }
    }

    addGrain (image, 9100u + (uint32_t) number, 160.0f, 3.0f);
    return image;
}
} // namespace

juce::Image drawMaskTipsPage (const FunStuffRecipe& r)
{
    if (! r.name.startsWith ("SelectiveMask_WizardPage_0"))
        throw std::runtime_error ("no tips page " + r.name.toStdString());

    return page (r.width, r.height, r.name.getLastCharacters (1).getIntValue());
}
