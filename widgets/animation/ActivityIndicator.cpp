/*
 * Decodes two ring images once, then turns the thin one by giving the component a new rotation on
 * each timer tick, while painting just stretches the chosen ring over the bounds.
 */
#include "widgets/animation/ActivityIndicator.h"

#include "widgets/base/SxKitImages.h"

ActivityIndicator::ActivityIndicator()
{
    const auto decode = [] (const SxUiImageName& name)
    {
        const void* data = nullptr;
        int size = 0;
        return findKitImageData (name.name, data, size) ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
    };

    thinRing = decode (uiImageActivityRingThin);
    thickRing = decode (uiImageActivityRingThick);
}

ActivityIndicator::~ActivityIndicator()
{
    stopTimer();
}

void ActivityIndicator::start()
{
    step = 0;
    startTimer (50);
}

void ActivityIndicator::stop()
{
    stopTimer();
}

void ActivityIndicator::setAlternateStyle (bool alternate)
{
    alternateStyle = alternate;
}

void ActivityIndicator::paint (juce::Graphics& g)
{
    g.drawImageWithin (alternateStyle ? thickRing : thinRing, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::stretchToFit, false);
}

void ActivityIndicator::timerCallback()
{
    if (alternateStyle)
        return;

    // getX and getY ignore the transform, so the centre stays put however far the ring has turned.
    // The angle is computed afresh from the step, so no error builds up: step 4 gives 4 x 22.5 =
    // 90 degrees, and step 15 is followed by 0.
    const float cx = (float) getX() + (float) getWidth() / 2.0f, cy = (float) getY() + (float) getHeight() / 2.0f;
    setTransform (juce::AffineTransform::translation (-cx, -cy).rotated ((float) step * 0.3926991f).translated (cx, cy));
    step = (step + 1) % 16;
}
